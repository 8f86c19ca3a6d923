// The whole message path under fuzzing. One input is a run of receives, each
// a length byte (taken mod 5: 0 to 4 bytes, 0 being what a closed client
// gives) followed by that many bytes. Every receive is copied into a zeroed
// 5-byte buffer, exactly as the poll leaves it, and handed to the poll's own
// dispatch over the real scene state, with replies captured. After every
// message the scene is compared with what that one message may change:
//   - the rest arrays change only through a layout (a set-mode message), and
//     every layout lays down the same nets as the start-up reset;
//   - a set-value moves at most one coordinate, and only one that the
//     selection names inside the net of the current mode;
//   - a status query in the surface or lattice mode stores the selection as
//     decoded and replies only when it names a coordinate of the net;
//   - every reply is exactly three ASCII digits, at most one per message,
//     and only a status query gets one;
//   - a quit message reaches quitProgram and nothing after it runs.
// Reads outside the record are AddressSanitizer's to catch.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/control_server.h"
#include "control/message_format.h"
#include "scene/scene_state.h"
#include "quit_landing.h"

namespace {

// The record as the program loads it, before anything has touched it.
const SceneState sceneAtLoad = scene;

// The nets as the start-up reset lays them down.
Point3 surfaceLayout[SurfacePointCount];
Point3 latticeLayout[LatticePointCount];
// The rest arrays as the last layout left them.
Point3 surfaceRestSnapshot[SurfacePointCount];
Point3 latticeRestSnapshot[LatticePointCount];

struct ReplyCapture {
    int calls;
    int length;
    char bytes[8];
};
ReplyCapture replies;

const unsigned char* currentMessage = nullptr;

void captureReply(const char* bytes, int length)
{
    ++replies.calls;
    replies.length = length;
    std::memset(replies.bytes, 0, sizeof(replies.bytes));
    if (length > 0) {
        std::memcpy(replies.bytes, bytes, static_cast<std::size_t>(length < 8 ? length : 8));
    }
}

// Which field a byte offset of the record falls in, for the report.
const char* fieldAt(std::size_t offset)
{
    struct Field {
        const char* name;
        std::size_t begin;
        std::size_t size;
    };
    const Field fields[] = {
        {"mode", offsetof(SceneState, mode), sizeof(int)},
        {"solid", offsetof(SceneState, solid), sizeof(int)},
        {"showTorus", offsetof(SceneState, showTorus), sizeof(int)},
        {"showControls", offsetof(SceneState, showControls), sizeof(int)},
        {"elevationDeg", offsetof(SceneState, elevationDeg), sizeof(float)},
        {"azimuthDeg", offsetof(SceneState, azimuthDeg), sizeof(float)},
        {"amount", offsetof(SceneState, amount), sizeof(float)},
        {"centre", offsetof(SceneState, centre), sizeof(float)},
        {"centreSelected", offsetof(SceneState, centreSelected), sizeof(int)},
        {"selPoint", offsetof(SceneState, selPoint), sizeof(int)},
        {"selCoord", offsetof(SceneState, selCoord), sizeof(int)},
        {"surfaceRest", offsetof(SceneState, surfaceRest), sizeof(scene.surfaceRest)},
        {"surfaceCurrent", offsetof(SceneState, surfaceCurrent), sizeof(scene.surfaceCurrent)},
        {"latticeRest", offsetof(SceneState, latticeRest), sizeof(scene.latticeRest)},
        {"latticeCurrent", offsetof(SceneState, latticeCurrent), sizeof(scene.latticeCurrent)},
    };
    for (const Field& field : fields) {
        if (offset >= field.begin && offset < field.begin + field.size) {
            return field.name;
        }
    }
    return "padding";
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "control link invariant broken: %s\n", what);
    if (currentMessage != nullptr) {
        std::fprintf(stderr, "message bytes: %02x %02x %02x %02x %02x\n", currentMessage[0],
                     currentMessage[1], currentMessage[2], currentMessage[3], currentMessage[4]);
    }
    std::abort();
}

// Written out here rather than taken from the code under test: a space is 0,
// every other byte a signed 8-bit number minus '0'.
int digitOf(unsigned char byte)
{
    return byte == ' ' ? 0 : static_cast<int>(static_cast<std::int8_t>(byte)) - '0';
}

bool namesCoordinate(int point, int coord, int pointCount)
{
    return point >= 0 && point < pointCount && coord >= 0 && coord < CoordinateCount;
}

// Lets one coordinate of a net differ from what is expected: the one a
// set-value on a valid selection moves.
void allowCoordinate(Point3* expectedNet, const Point3* actualNet, int point, int coord)
{
    Point3& want = expectedNet[point];
    const Point3& have = actualNet[point];
    if (coord == 0) {
        want.x = have.x;
    } else if (coord == 1) {
        want.y = have.y;
    } else {
        want.z = have.z;
    }
}

// What a set-mode message may leave: the mode as decoded, the selection back
// on point 0, x, the nets of the mode laid down afresh and the others as
// they were. Parameters, angles and the overlay flag are the reset's to set
// and are not judged here.
void expectLayout(SceneState& expected, int newMode)
{
    expected.mode = newMode;
    expected.selPoint = 0;
    expected.selCoord = 0;
    expected.amount = scene.amount;
    expected.centre = scene.centre;
    expected.elevationDeg = scene.elevationDeg;
    expected.azimuthDeg = scene.azimuthDeg;
    expected.showControls = scene.showControls;
    expected.centreSelected = scene.centreSelected;
    const bool paramsOnly = newMode == ModeTaper || newMode == ModeTwist || newMode == ModeBend;
    if (!paramsOnly && newMode != ModeFfd) {
        std::memcpy(expected.surfaceRest, surfaceLayout, sizeof(surfaceLayout));
        std::memcpy(expected.surfaceCurrent, surfaceLayout, sizeof(surfaceLayout));
    }
    if (!paramsOnly && newMode != ModeSurface) {
        std::memcpy(expected.latticeRest, latticeLayout, sizeof(latticeLayout));
        std::memcpy(expected.latticeCurrent, latticeLayout, sizeof(latticeLayout));
    }
}

// A set-value: the one parameter or coordinate it may move.
void expectSetValue(SceneState& expected, const SceneState& before)
{
    switch (before.mode) {
    case ModeTaper:
    case ModeBend:
        if (before.centreSelected == 0) {
            expected.amount = scene.amount;
        } else {
            expected.centre = scene.centre;
        }
        break;
    case ModeTwist:
        expected.amount = scene.amount;
        break;
    case ModeSurface:
        if (namesCoordinate(before.selPoint, before.selCoord, SurfacePointCount)) {
            allowCoordinate(expected.surfaceCurrent, scene.surfaceCurrent, before.selPoint,
                            before.selCoord);
        }
        break;
    case ModeFfd:
        if (namesCoordinate(before.selPoint, before.selCoord, LatticePointCount)) {
            allowCoordinate(expected.latticeCurrent, scene.latticeCurrent, before.selPoint,
                            before.selCoord);
        }
        break;
    default:
        break;
    }
}

// Works out what the message may change and whether it must be answered.
bool expectMessage(SceneState& expected, const SceneState& before, const unsigned char* bytes)
{
    const int d1 = digitOf(bytes[1]);
    const int d2 = digitOf(bytes[2]);
    const int d3 = digitOf(bytes[3]);
    if (bytes[0] == 'S') {
        switch (before.mode) {
        case ModeTaper:
        case ModeBend:
            expected.centreSelected = (before.centreSelected + 1) % 2;
            return true;
        case ModeSurface:
        case ModeFfd:
            expected.selPoint = 10 * d1 + d2;
            expected.selCoord = d3;
            return namesCoordinate(expected.selPoint, expected.selCoord,
                                   before.mode == ModeSurface ? SurfacePointCount
                                                              : LatticePointCount);
        default:
            return false;
        }
    }
    const int value = 100 * d1 + 10 * d2 + d3;
    switch (digitOf(bytes[0])) {
    case 0:
        expectLayout(expected, d1);
        break;
    case 1:
        expected.solid = before.solid == 0 ? 1 : 0;
        break;
    case 2:
        expected.showTorus = before.showTorus == 0 ? 1 : 0;
        break;
    case 3:
        expected.elevationDeg = static_cast<float>(value);
        break;
    case 4:
        expected.azimuthDeg = static_cast<float>(value);
        break;
    case 5:
        expected.showControls = before.showControls == 0 ? 1 : 0;
        break;
    case 6:
        expectSetValue(expected, before);
        break;
    default:
        break;
    }
    return false;
}

void checkScene(const SceneState& expected)
{
    const unsigned char* want = reinterpret_cast<const unsigned char*>(&expected);
    const unsigned char* have = reinterpret_cast<const unsigned char*>(&scene);
    if (std::memcmp(want, have, sizeof(SceneState)) != 0) {
        std::size_t i = 0;
        while (want[i] == have[i]) {
            ++i;
        }
        std::fprintf(stderr, "unexpected change in %s (byte %zu of the record)\n", fieldAt(i), i);
        fail("the message changed the scene beyond what it may change");
    }
    if (std::memcmp(scene.surfaceRest, surfaceRestSnapshot, sizeof(surfaceRestSnapshot)) != 0 ||
        std::memcmp(scene.latticeRest, latticeRestSnapshot, sizeof(latticeRestSnapshot)) != 0) {
        fail("a rest array changed without a layout");
    }
    if ((scene.solid | scene.showTorus | scene.showControls | scene.centreSelected) & ~1) {
        fail("a flag left 0 and 1");
    }
}

void checkReplies(bool answered)
{
    if (replies.calls > 1) {
        fail("more than one reply to one message");
    }
    if (replies.calls != (answered ? 1 : 0)) {
        fail(answered ? "a status query that must be answered got no reply"
                      : "a reply to a message that must not be answered");
    }
    if (replies.calls == 1) {
        if (replies.length != ReplyLength) {
            fail("a reply that is not three bytes long");
        }
        for (int i = 0; i < ReplyLength; ++i) {
            if (replies.bytes[i] < '0' || replies.bytes[i] > '9') {
                fail("a reply byte that is not an ASCII digit");
            }
        }
    }
}

// Hands one message to the dispatch; true when it ended in quitProgram.
bool deliverReachesQuit(const unsigned char* buffer)
{
    std::jmp_buf landing;
    quitLanding = &landing;
    if (setjmp(landing) != 0) {
        quitLanding = nullptr;
        return true;
    }
    handleControlMessage(buffer);
    quitLanding = nullptr;
    return false;
}

void startInput()
{
    scene = sceneAtLoad;
    resetSceneFully();
    std::memcpy(surfaceLayout, scene.surfaceRest, sizeof(surfaceLayout));
    std::memcpy(latticeLayout, scene.latticeRest, sizeof(latticeLayout));
    std::memcpy(surfaceRestSnapshot, scene.surfaceRest, sizeof(surfaceRestSnapshot));
    std::memcpy(latticeRestSnapshot, scene.latticeRest, sizeof(latticeRestSnapshot));
    replySender = captureReply;
    quitCalls = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    startInput();
    std::size_t at = 0;
    while (at < size) {
        std::size_t length = data[at++] % (MessageLength + 1);
        if (length > size - at) {
            length = size - at;
        }
        unsigned char buffer[MessageLength + 1] = {0, 0, 0, 0, 0};
        std::memcpy(buffer, data + at, length);
        at += length;

        const SceneState before = scene;
        SceneState expected = before;
        replies = {};
        currentMessage = buffer;
        const bool quit = deliverReachesQuit(buffer);
        if (quit != (buffer[0] == QuitByte) || quitCalls != (quit ? 1 : 0)) {
            fail(quit ? "quitProgram reached by a message that is not a quit"
                      : "a quit message did not reach quitProgram");
        }
        if (quit) {
            // The real program is gone here: nothing of the message ran.
            checkScene(before);
            checkReplies(false);
            break;
        }
        const bool answered = expectMessage(expected, before, buffer);
        if (digitOf(buffer[0]) == 0) {
            std::memcpy(surfaceRestSnapshot, scene.surfaceRest, sizeof(surfaceRestSnapshot));
            std::memcpy(latticeRestSnapshot, scene.latticeRest, sizeof(latticeRestSnapshot));
        }
        checkScene(expected);
        checkReplies(answered);
    }
    currentMessage = nullptr;
    replySender = sendReplyOnControlSocket;
    return 0;
}
