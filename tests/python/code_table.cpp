// Prints the viewer's own table of codes, from the viewer's message
// handling itself: for every parameter and every code 0 ... 999 the value
// stored (its bits) and the reply a query gives for it, for every
// coordinate of both nets too, and what each set-mode digit resets. The
// Python library prints the same table (check_code_table.py compares them),
// so the two cannot drift apart.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "control/command_handling.h"
#include "control/message_format.h"
#include "control/status_queries.h"
#include "scene/scene_state.h"

namespace {

std::string lastReply;

void captureReply(const char* bytes, int length)
{
    lastReply.assign(bytes, static_cast<std::size_t>(length));
}

// Handles four message bytes as the poll does: decoded, then a query or a command.
void handle(char kind, int first, int second, int third)
{
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(kind), static_cast<unsigned char>('0' + first),
        static_cast<unsigned char>('0' + second), static_cast<unsigned char>('0' + third)};
    if (kind == 'S') {
        answerStatusQuery(bytes);
        return;
    }
    int* digits = decodeDigits(4, bytes);
    const CommandMessage message = {digits[0], digits[1], digits[2], digits[3]};
    std::free(digits);
    applyCommand(message);
}

void send(char kind, int code)
{
    handle(kind, code / 100, code / 10 % 10, code % 10);
}

std::string query(int point = 0, int coord = 0)
{
    lastReply = "-";
    handle('S', point / 10, point % 10, coord);
    return lastReply;
}

std::uint32_t bitsOf(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void printLine(const char* name, int code, float stored, const std::string& reply)
{
    std::printf("%s %d %08x %s\n", name, code, static_cast<unsigned>(bitsOf(stored)),
                reply.c_str());
}

// The amount and the centre of taper and bend: a query after a mode change
// selects the centre, the next the amount; each reports what it selects.
void printParameters(const char* amountName, const char* centreName, char mode, int code)
{
    send('0', (mode - '0') * 100);
    send('6', code);
    query();
    printLine(amountName, code, scene.amount, query());

    send('0', (mode - '0') * 100);
    query();
    send('6', code);
    query();
    printLine(centreName, code, scene.centre, query());
}

void printNet(const char* name, char mode, Point3* current, int pointCount, int code)
{
    for (int point = 0; point < pointCount; ++point) {
        for (int coord = 0; coord < CoordinateCount; ++coord) {
            send('0', (mode - '0') * 100);
            query(point, coord);
            send('6', code);
            const std::string reply = query(point, coord);
            std::printf("%s %d %d ", name, point, coord);
            printLine("", code, *netCoordinate(current, pointCount, point, coord), reply);
        }
    }
}

void printReset(int digit)
{
    scene.elevationDeg = 123.0f;
    scene.azimuthDeg = 321.0f;
    scene.showControls = 0;
    scene.selPoint = 7;
    scene.selCoord = 2;
    scene.centreSelected = 1;
    scene.solid = 1;
    scene.showTorus = 0;
    scene.amount = 0.25f;
    scene.centre = 0.5f;
    scene.surfaceCurrent[5].y = 1.0f;
    scene.latticeCurrent[5].y = 1.0f;
    send('0', digit * 100);
    std::printf("reset %d %g %g %d %d %d %d %d %d %d %d %d\n", digit,
                static_cast<double>(scene.elevationDeg), static_cast<double>(scene.azimuthDeg),
                scene.showControls, scene.selPoint, scene.selCoord, scene.centreSelected,
                scene.solid, scene.showTorus ? 0 : 1, scene.amount == 0.0f && scene.centre == 0.0f,
                scene.surfaceCurrent[5].y == scene.surfaceRest[5].y,
                scene.latticeCurrent[5].y == scene.latticeRest[5].y);
}

}  // namespace

int main()
{
    replySender = captureReply;
    resetSceneFully();
    for (int code = 0; code <= HighestValidCode; ++code) {
        send('3', code);
        printLine("elevation", code, scene.elevationDeg, "-");
        send('4', code);
        printLine("azimuth", code, scene.azimuthDeg, "-");
        printParameters("taper_amount", "taper_centre", '0', code);
        send('0', 100);
        send('6', code);
        printLine("twist_angle", code, scene.amount, query());
        printParameters("bend_rate", "bend_centre", '2', code);
        printNet("surface", '3', scene.surfaceCurrent, SurfacePointCount, code);
        printNet("lattice", '4', scene.latticeCurrent, LatticePointCount, code);
    }
    for (int digit = 0; digit <= 9; ++digit) {
        printReset(digit);
    }
    return 0;
}
