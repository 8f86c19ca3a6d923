#include "control/status_queries.h"

#include <cstdlib>

#include "control/message_format.h"
#include "scene/scene_state.h"

// Reports the parameter the query selects: the centre while the amount was
// being edited, the amount otherwise, then switches the selection.
static void answerParameterQuery()
{
    const int selected = scene.centreSelected == 0 ? 1 : 0;
    const int parameter = protocolEditedParameter(scene.mode, selected);
    const float value = selected == 1 ? scene.centre : scene.amount;
    sendReply(protocolCodeOfValue(parameter, value));
    scene.centreSelected = (scene.centreSelected + 1) % 2;
}

// Selects the point and coordinate named by the three digits and reports the
// coordinate's displacement. A selection outside the net is kept as decoded
// but answered with nothing.
static void answerNetQuery(const unsigned char* bytes, Point3* current, Point3* rest,
                           int pointCount)
{
    // Decoded into a buffer of its own, as every message is (the allocation
    // census counts it); protocolQuerySelection is the same rule for clients.
    int* digits = decodeDigits(3, bytes + 1);
    scene.selPoint = 10 * digits[0] + digits[1];
    scene.selCoord = digits[2];
    std::free(digits);

    const float* now = netCoordinate(current, pointCount, scene.selPoint, scene.selCoord);
    const float* atRest = netCoordinate(rest, pointCount, scene.selPoint, scene.selCoord);
    if (now == nullptr || atRest == nullptr) {
        return;
    }
    sendReply(protocolNetCode(*atRest, *now));
}

void answerStatusQuery(const unsigned char* bytes)
{
    switch (scene.mode) {
    case ModeTaper:
    case ModeBend:
        answerParameterQuery();
        break;
    case ModeSurface:
        answerNetQuery(bytes, scene.surfaceCurrent, scene.surfaceRest, SurfacePointCount);
        break;
    case ModeFfd:
        answerNetQuery(bytes, scene.latticeCurrent, scene.latticeRest, LatticePointCount);
        break;
    default:
        // Twist and modes outside 0 to 4 have nothing to report.
        break;
    }
}
