#pragma once
// protocol.h: what the viewer and every client share about the control link.
// The viewer decodes with it, the clients encode and mirror with it; nothing
// here depends on anything but the C++ standard library.
//
// Constants
//   DefaultPort              the TCP port the viewer listens on
//   MessageLength            bytes in every message, client to viewer (4)
//   ReplyLength              ASCII digits in every reply, viewer to client (3)
//   SetModeKind ... SetValueKind
//                            decoded first byte of the seven commands (0 ... 6)
//   StatusQueryByte          first byte of the status query ('S'), also QueryKind
//   QuitByte                 first byte of the quit message ('Q')
//   ModeTaper ... ModeFfd    display modes, the digit a set-mode message carries
//   SurfacePointCount, LatticePointCount, CoordinateCount
//                            the points of the two control nets, x y z each
//   LowestValidCode, HighestValidCode
//                            the codes decimal digits can carry (0 ... 999)
//   NetRestCode              the code of a control point on its rest position
//   NetStep                  units a control point moves per code step
//   StartMode, StartSolid, StartShowTorus, StartShowControls
//                            the viewer's state when its loop begins
//
// Bytes
//   protocolDecodeByte(b)          value of one message byte: ' ' is 0, else b - '0' (signed)
//   protocolCodeOfDigits(a, b, c)  the value V = 100 a + 10 b + c of three decoded bytes
//   protocolKindByte(kind)         the first byte that carries a command kind 0 ... 6
//   protocolCodedMessage(kind, c)  the four bytes of a command with code c (digits 000 ... 999)
//   protocolModeMessage(mode)      the four bytes of a set-mode message for a mode digit 0 ... 9
//   protocolQueryMessage()         "S000": a status query in the taper and bend modes
//   protocolSelectMessage(p, c)    the status query that selects point p, coordinate c
//   protocolQuitMessage()          "Q000"
//   protocolQuerySelection(bytes, &p, &c)
//                                  the point and coordinate the viewer reads from a query
//   protocolQueryAnswered(mode, p, c)
//                                  whether the viewer replies to a query in this state
//
// Replies
//   protocolReplyCode(q)           a reply quantity as the code sent: truncated, clamped 0 ... 999
//   protocolReplyText(code)        the three digits of a code 0 ... 999
//   protocolParseReply(text, &c)   a reply's three digits back to its code
//
// Codes and values
//   ProtocolParameter              each quantity a code stands for (elevation ... lattice
//   displacement) protocolParameterName(p)       its name as people read it ("taper amount")
//   protocolEditedParameter(mode, centreSelected)
//                                  the parameter a set-value message moves in that state
//   protocolValueOfCode(p, code)   the value the viewer stores for a code
//   protocolCodeOfValue(p, value)  the code a value reads back as, by the viewer's reply rule
//   protocolNetCoordinate(rest, code)
//                                  a control-net coordinate set by a code, from its rest value
//   protocolNetCode(rest, current) the code a control-net coordinate reads back as
//   protocolToggled(flag)          a toggle's flag after the toggle
//
// Mode changes
//   ModeReset                      what a set-mode message resets, and to what
//   protocolModeReset(mode)        that reset for a mode digit (any int)
//
// Issues:
//   - Twist, elevation and azimuth are never queried by the viewer; their
//     protocolCodeOfValue follows the same truncating rule all the same, so a
//     client can show a code for every value it holds.
//   - Codes from bytes that are not decimal digits lie far outside 0 ... 999;
//     protocolValueOfCode takes them as the viewer does, unchecked.

#include <string>

constexpr unsigned short DefaultPort = 55555;
constexpr int MessageLength = 4;
constexpr int ReplyLength = 3;

// Command kinds: the first byte decoded by protocolDecodeByte. Any other
// decoded value is a message the viewer ignores.
enum MessageKind : int {
    SetModeKind = 0,
    ToggleSolidKind = 1,
    ToggleObjectKind = 2,
    SetElevationKind = 3,
    SetAzimuthKind = 4,
    ToggleControlsKind = 5,
    SetValueKind = 6,
};

// 'S' and 'Q' are recognised on the raw first byte, before any decoding; the
// lower-case letters are not.
constexpr unsigned char StatusQueryByte = 'S';
constexpr unsigned char QueryKind = StatusQueryByte;
constexpr unsigned char QuitByte = 'Q';

// Display modes. A set-mode message stores its digit unchecked, so a viewer
// may hold any int; one outside 0 to 4 draws nothing, answers nothing and
// takes no value.
enum DeformMode : int {
    ModeTaper = 0,
    ModeTwist = 1,
    ModeBend = 2,
    ModeSurface = 3,
    ModeFfd = 4,
};

constexpr int SurfacePointCount = 16;  // 4 x 4 control net of the patch
constexpr int LatticePointCount = 64;  // 4 x 4 x 4 free-form lattice
constexpr int CoordinateCount = 3;     // x, y, z

constexpr int LowestValidCode = 0;
constexpr int HighestValidCode = 999;

// A control point set to NetRestCode sits exactly on its rest position; every
// step away moves it by NetStep, so 0 ... 999 span rest - 4.99 ... rest + 5.00.
// A query of an untouched point replies with it, and so does a query of a
// centre at 0 (its quantity lies between 499 and 500).
constexpr int NetRestCode = 499;
constexpr double NetStep = 0.01;

constexpr int StartMode = ModeTaper;
constexpr int StartSolid = 0;
constexpr int StartShowTorus = 1;
constexpr int StartShowControls = 1;

int protocolDecodeByte(unsigned char byte);
int protocolCodeOfDigits(int hundreds, int tens, int units);

unsigned char protocolKindByte(int kind);
// For a code 0 ... 999; the toggles carry 000.
std::string protocolCodedMessage(int kind, int code);
std::string protocolModeMessage(int mode);
std::string protocolQueryMessage();
// The point takes two digits (0 ... 99), the coordinate one (0 x, 1 y, 2 z).
std::string protocolSelectMessage(int point, int coord);
std::string protocolQuitMessage();

// `bytes`: the three bytes after 'S', NUL where a short read left them out.
// The point is 10 x first + second decoded byte, the coordinate the third.
void protocolQuerySelection(const unsigned char* bytes, int* point, int* coord);

// Taper and bend always reply; surface and ffd reply when the point and
// coordinate name one of their net; twist and any other mode never do.
bool protocolQueryAnswered(int mode, int point, int coord);

// NaN gives 0; quantities beyond the int range are clamped first.
int protocolReplyCode(double quantity);
std::string protocolReplyText(int code);
// False unless `text` starts with three decimal digits.
bool protocolParseReply(const std::string& text, int* code);

enum ProtocolParameter : int {
    ElevationParameter,            // camera elevation, degrees: the code itself
    AzimuthParameter,              // model azimuth, degrees: the code itself
    TaperAmountParameter,          // 0 ... 1
    TaperCentreParameter,          // -2 ... 2
    TwistAngleParameter,           // 0 ... pi/2, radians
    BendRateParameter,             // 0 ... 0.5
    BendCentreParameter,           // -2 ... 2
    SurfaceDisplacementParameter,  // -4.99 ... 5.00 from rest
    LatticeDisplacementParameter,  // -4.99 ... 5.00 from rest
    ProtocolParameterCount,
    NoParameter = -1,  // a mode where a set-value message does nothing
};

const char* protocolParameterName(int parameter);

// Taper and bend edit their amount while centreSelected is 0, their centre
// otherwise; twist its angle; surface and ffd the selected coordinate.
int protocolEditedParameter(int mode, int centreSelected);

// Double arithmetic, stored once in single precision, exactly as the viewer
// stores it. For a displacement this is the coordinate of a point whose rest
// value is 0; protocolNetCoordinate gives it for any rest value.
float protocolValueOfCode(int parameter, int code);

// The inverse by the viewer's reply rule: a value set with a code V from 0 to
// 999 reads back as V or V - 1, since values are single precision and the
// reply truncates.
int protocolCodeOfValue(int parameter, float value);

float protocolNetCoordinate(float rest, int code);
int protocolNetCode(float rest, float current);

int protocolToggled(int flag);

// A set-mode message stores its digit as the mode, then resets. Modes 0 to 2
// clear the parameters, 3 lays the surface net back on its rest layout, 4 the
// lattice; any other value does all three. Every mode puts the view angles,
// the overlay, the selection and the edited parameter back; solid and the
// torus/cube choice are never reset.
struct ModeReset {
    bool clearsParameters;
    bool restsSurface;
    bool restsLattice;
    float amount;  // when clearsParameters
    float centre;  // when clearsParameters
    float elevationDeg;
    float azimuthDeg;
    int showControls;
    int selPoint;
    int selCoord;
    int centreSelected;
};

ModeReset protocolModeReset(int mode);
