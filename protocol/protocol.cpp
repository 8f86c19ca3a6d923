/*
 * Translates between the control link's bytes, the three-digit codes they carry and the quantities
 * those codes stand for. Going out, a kind and a code become four characters; coming in, bytes are
 * decoded one at a time and joined into a code, which is scaled by the parameter it is meant for.
 * Replies run the other way, and their quantities pass through protocolReplyCode, which truncates
 * and clamps. The functions keep no state between calls, so the mode and selection are handed in
 * by the caller.
 */
#include "protocol/protocol.h"

#include <cstdint>

namespace {

// Each span divided by 999, kept with exactly these digits: the stored values
// at the ends of the range, and so every reply, depend on them.
constexpr double TaperAmountFactor = 0.001001001001001;  // 0 ... 1
// Code 0 gives -2 and code 999 gives 2 once the offset is taken off and the result is rounded to
// single precision.
constexpr double CentreFactor = 0.004004004004;          // -2 ... 2, after the offset
constexpr double BendRateFactor = 0.0005005005005;       // 0 ... 0.5
constexpr double TwistAngleFactor = 0.00157236869549;    // 0 ... pi/2
constexpr double CentreOffset = 2.0;

// The reply side: not the exact inverses of the factors above but the
// viewer's own numbers, which is why a value reads back as V or V - 1.
constexpr double TaperAmountScale = 999.0;
// 999 / 4, the code range over the span of the centre: a centre at 0 gives 2 x 249.75 = 499.5,
// sent as 499.
constexpr double TaperCentreScale = 249.75;
constexpr double BendRateScale = 1998.0;
constexpr double NetCodeScale = 100.0;

// Adds each digit to '0' unchecked, so a value outside 0 to 9 yields some other character; callers
// reduce their numbers first or pass a single digit.
std::string withDigits(unsigned char first, int hundreds, int tens, int units)
{
    return std::string{static_cast<char>(first), static_cast<char>('0' + hundreds),
                       static_cast<char>('0' + tens), static_cast<char>('0' + units)};
}

// A plain range test does not depend on the locale and takes negative char values, which
// std::isdigit does not.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

int protocolDecodeByte(unsigned char byte)
{
    // Without this case a space, byte 32, would decode to -16.
    if (byte == ' ') {
        return 0;
    }
    // Through int8_t, never plain char, so bytes 0x80 to 0xFF decode the same
    // on every platform: -176 to -49.
    return static_cast<int>(static_cast<std::int8_t>(byte)) - '0';
}

int protocolCodeOfDigits(int hundreds, int tens, int units)
{
    // The parts need not be digits: 'A' decodes to 17, and as the hundreds it alone adds 1700.
    return 100 * hundreds + 10 * tens + units;
}

unsigned char protocolKindByte(int kind)
{
    return static_cast<unsigned char>('0' + kind);
}

std::string protocolCodedMessage(int kind, int code)
{
    // The remainder drops anything above the hundreds: kind 6 with code 57 gives "6057", and code
    // 1234 would go out as 234.
    return withDigits(protocolKindByte(kind), code / 100 % 10, code / 10 % 10, code % 10);
}

std::string protocolModeMessage(int mode)
{
    // The mode takes the hundreds place, so mode 2 gives "0200".
    return withDigits(protocolKindByte(SetModeKind), mode, 0, 0);
}

std::string protocolQueryMessage()
{
    return withDigits(StatusQueryByte, 0, 0, 0);
}

std::string protocolSelectMessage(int point, int coord)
{
    // Point 37 with coordinate 2 gives "S372", which protocolQuerySelection takes apart again. The
    // coordinate is not reduced to one digit here.
    return withDigits(StatusQueryByte, point / 10 % 10, point % 10, coord);
}

std::string protocolQuitMessage()
{
    return withDigits(QuitByte, 0, 0, 0);
}

// A NUL decodes to -48, so a query cut short after 'S' gives point -528 and coordinate -48, which
// protocolQueryAnswered turns down in the surface and lattice modes.
void protocolQuerySelection(const unsigned char* bytes, int* point, int* coord)
{
    *point = 10 * protocolDecodeByte(bytes[0]) + protocolDecodeByte(bytes[1]);
    *coord = protocolDecodeByte(bytes[2]);
}

bool protocolQueryAnswered(int mode, int point, int coord)
{
    // The lower bounds matter as much as the upper ones, since decoded bytes can be negative.
    const bool coordOk = coord >= 0 && coord < CoordinateCount;
    switch (mode) {
    case ModeTaper:
    case ModeBend:
        return true;
    case ModeSurface:
        return coordOk && point >= 0 && point < SurfacePointCount;
    case ModeFfd:
        return coordOk && point >= 0 && point < LatticePointCount;
    default:
        return false;
    }
}

int protocolReplyCode(double quantity)
{
    // Clamp before converting: a quantity beyond the int range must not reach
    // the conversion. NaN falls through to 0.
    if (quantity >= 999.0) {
        return HighestValidCode;
    }
    if (quantity > 0.0) {
        // The conversion drops the fraction without rounding, so 998.99 is sent as 998.
        return static_cast<int>(quantity);
    }
    return LowestValidCode;
}

std::string protocolReplyText(int code)
{
    // The leading space only fills the place of the first byte and is cut off again, leaving three
    // digits: 42 gives "042".
    return withDigits(' ', code / 100 % 10, code / 10 % 10, code % 10).substr(1);
}

bool protocolParseReply(const std::string& text, int* code)
{
    // The length is tested first so that no missing character is read. Text after the third digit
    // is ignored, and on failure *code keeps its old value.
    if (text.size() < ReplyLength || !isDigit(text[0]) || !isDigit(text[1]) || !isDigit(text[2])) {
        return false;
    }
    *code = protocolCodeOfDigits(text[0] - '0', text[1] - '0', text[2] - '0');
    return true;
}

const char* protocolParameterName(int parameter)
{
    // Indexed by ProtocolParameter, so the order must follow that enum; a parameter added there
    // without a name here would yield a null pointer.
    static const char* const names[ProtocolParameterCount] = {
        "elevation", "azimuth",     "taper amount",         "taper centre",         "twist angle",
        "bend rate", "bend centre", "surface displacement", "lattice displacement",
    };
    if (parameter < 0 || parameter >= ProtocolParameterCount) {
        return "none";
    }
    return names[parameter];
}

int protocolEditedParameter(int mode, int centreSelected)
{
    switch (mode) {
    case ModeTaper:
        return centreSelected == 0 ? TaperAmountParameter : TaperCentreParameter;
    case ModeTwist:
        return TwistAngleParameter;
    case ModeBend:
        return centreSelected == 0 ? BendRateParameter : BendCentreParameter;
    case ModeSurface:
        return SurfaceDisplacementParameter;
    case ModeFfd:
        return LatticeDisplacementParameter;
    default:
        return NoParameter;
    }
}

// The code is not clamped, so one outside 0 to 999 gives a value outside the parameter's span. An
// unknown parameter gives 0.
float protocolValueOfCode(int parameter, int code)
{
    switch (parameter) {
    case ElevationParameter:
    case AzimuthParameter:
        return static_cast<float>(code);
    case TaperAmountParameter:
        return static_cast<float>(code * TaperAmountFactor);
    case TaperCentreParameter:
    case BendCentreParameter:
        return static_cast<float>(code * CentreFactor - CentreOffset);
    case TwistAngleParameter:
        return static_cast<float>(code * TwistAngleFactor);
    case BendRateParameter:
        return static_cast<float>(code * BendRateFactor);
    case SurfaceDisplacementParameter:
    case LatticeDisplacementParameter:
        return protocolNetCoordinate(0.0f, code);
    default:
        return 0.0f;
    }
}

int protocolCodeOfValue(int parameter, float value)
{
    const double v = static_cast<double>(value);
    switch (parameter) {
    case ElevationParameter:
    case AzimuthParameter:
        return protocolReplyCode(v);
    case TaperAmountParameter:
        return protocolReplyCode(v * TaperAmountScale);
    case TaperCentreParameter:
        return protocolReplyCode((v + CentreOffset) * TaperCentreScale);
    case TwistAngleParameter:
        // Twist and bend centre divide by the decoding factor, while taper amount, taper centre
        // and bend rate multiply by a scale of their own. Merging the two forms could change a
        // truncated code by one.
        return protocolReplyCode(v / TwistAngleFactor);
    case BendRateParameter:
        return protocolReplyCode(v * BendRateScale);
    case BendCentreParameter:
        return protocolReplyCode((v + CentreOffset) / CentreFactor);
    case SurfaceDisplacementParameter:
    case LatticeDisplacementParameter:
        return protocolNetCode(0.0f, value);
    default:
        return LowestValidCode;
    }
}

float protocolNetCoordinate(float rest, int code)
{
    // Code 599 is 100 steps above rest and so adds 1.00; code 399 takes 1.00 away.
    const int steps = code - NetRestCode;
    return static_cast<float>(static_cast<double>(rest) + steps * NetStep);
}

int protocolNetCode(float rest, float current)
{
    // With rest 0, code 500 stores 0.01, which in single precision lies just below 0.01; the
    // quantity falls just short of 500 and reads back as 499.
    return protocolReplyCode(
        (static_cast<double>(current) - static_cast<double>(rest)) * NetCodeScale + NetRestCode);
}

int protocolToggled(int flag)
{
    // Any non-zero flag turns to 0, so the result is 0 or 1 whatever came in.
    return flag == 0 ? 1 : 0;
}

ModeReset protocolModeReset(int mode)
{
    ModeReset reset = {};
    // A mode outside 0 to 4 sets all three flags below: mode 7 clears the parameters and rests
    // both nets, while mode 3 rests the surface alone.
    const bool named = mode >= ModeTaper && mode <= ModeFfd;
    reset.clearsParameters = !named || mode == ModeTaper || mode == ModeTwist || mode == ModeBend;
    reset.restsSurface = !named || mode == ModeSurface;
    reset.restsLattice = !named || mode == ModeFfd;
    reset.amount = 0.0f;
    reset.centre = 0.0f;
    reset.elevationDeg = 0.0f;
    reset.azimuthDeg = 0.0f;
    reset.showControls = 1;
    reset.selPoint = 0;
    reset.selCoord = 0;
    // With 0 here, protocolEditedParameter picks the amount, not the centre, after a change to
    // taper or bend.
    reset.centreSelected = 0;
    return reset;
}
