#include "control/status_queries.h"

#include <cstdlib>

#include "control/message_format.h"
#include "scene/scene_state.h"

// Inverses of the set-value mappings, so a reply is the code of the value.
constexpr double TaperAmountScale = 999.0;
constexpr double TaperCentreScale = 249.75;
constexpr double BendAmountScale = 1998.0;
constexpr double BendCentreDivisor = 0.004004004004;
constexpr double CentreOffset = 2.0;
constexpr double NetCodeScale = 100.0;
constexpr double NetRestCode = 499.0;

// Reports the parameter the query selects: the centre while the amount was
// being edited, the amount otherwise, then switches the selection.
static void answerParameterQuery(double amountScale, double centreCode)
{
    const double quantity =
        scene.centreSelected == 0 ? centreCode : static_cast<double>(scene.amount) * amountScale;
    sendReply(quantity);
    scene.centreSelected = (scene.centreSelected + 1) % 2;
}

// Selects the point and coordinate named by the three digits and reports the
// coordinate's displacement. A selection outside the net is kept as decoded
// but answered with nothing.
static void answerNetQuery(const unsigned char* bytes, Point3* current, Point3* rest,
                           int pointCount)
{
    int* digits = decodeDigits(3, bytes + 1);
    scene.selPoint = 10 * digits[0] + digits[1];
    scene.selCoord = digits[2];
    std::free(digits);

    const float* now = netCoordinate(current, pointCount, scene.selPoint, scene.selCoord);
    const float* atRest = netCoordinate(rest, pointCount, scene.selPoint, scene.selCoord);
    if (now == nullptr || atRest == nullptr) {
        return;
    }
    sendReply((static_cast<double>(*now) - static_cast<double>(*atRest)) * NetCodeScale +
              NetRestCode);
}

void answerStatusQuery(const unsigned char* bytes)
{
    const double centre = static_cast<double>(scene.centre);
    switch (scene.mode) {
    case ModeTaper:
        answerParameterQuery(TaperAmountScale, (centre + CentreOffset) * TaperCentreScale);
        break;
    case ModeBend:
        answerParameterQuery(BendAmountScale, (centre + CentreOffset) / BendCentreDivisor);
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
