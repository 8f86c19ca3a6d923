/*
 * Draws the panel's one window with ImGui, building every widget anew each frame from PanelState,
 * and turns clicks and drags into calls on the functions that act on that state. setUpPanelLook
 * loads the fonts and the style that the sizes here are worked out from, so it belongs before the
 * first frame; drawPanel then draws one frame from top to bottom. The sliders, and the checkboxes
 * that show the viewer's state, work on local copies, so the model changes only through the
 * function called when a widget reports a change. As it goes, each section also notes where its
 * controls lie, in a list that drawPanel empties at the start of the frame.
 */
#include "tools/panel/panel_ui.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <imgui.h>

#include "platform/font_file.h"
#include "protocol/protocol.h"
#include "tools/panel/panel_controls.h"
#include "tools/panel/panel_files.h"
#include "tools/panel/panel_history.h"
#include "tools/panel/panel_keys.h"
#include "tools/panel/panel_model.h"
#include "tools/panel/panel_options.h"
#include "tools/panel/panel_outbox.h"
#include "tools/panel/panel_pictures.h"
#include "tools/panel/panel_player.h"
#include "tools/panel/panel_session.h"
#include "tools/client/script_command.h"

namespace {

// Each colour keeps one meaning across the window: Accent marks what is selected, focused or a
// heading, Moved a net point away from rest, and Bad an error or a question that waits for an
// answer. Good and Waiting colour only the status word.
const ImVec4 Accent(0.30f, 0.62f, 0.95f, 1.0f);
const ImVec4 Muted(0.62f, 0.65f, 0.70f, 1.0f);
const ImVec4 Good(0.40f, 0.85f, 0.45f, 1.0f);
const ImVec4 Waiting(0.95f, 0.75f, 0.30f, 1.0f);
const ImVec4 Bad(1.0f, 0.42f, 0.38f, 1.0f);
const ImVec4 Moved(0.85f, 0.62f, 0.20f, 1.0f);

// Notes and the key list, a size below the controls': the second font
// loaded, when the font file was there.
ImFont* smallFont()
{
    // The index relies on setUpPanelLook adding the small font second. With the built-in font
    // there is one entry and this returns null, so callers push and pop a font only when they got
    // one, and notes are then drawn at the controls' size.
    ImFontAtlas* fonts = ImGui::GetIO().Fonts;
    return fonts->Fonts.Size > 1 ? fonts->Fonts[1] : nullptr;
}

// Notes where the last item lies under `name`, with what it says.
void place(PanelState* state, const std::string& name, const std::string& text = "")
{
    // ImGui keeps only the last item's rectangle, so this must come straight after the widget it
    // names, before another is drawn. Names need not be unique: log lines, problems and presets
    // each add several entries under one name, told apart by their text.
    ImVec2 min = ImGui::GetItemRectMin();
    ImVec2 max = ImGui::GetItemRectMax();
    ControlPlace at;
    at.name = name;
    at.x = static_cast<int>(min.x);
    at.y = static_cast<int>(min.y);
    at.width = static_cast<int>(max.x - min.x);
    at.height = static_cast<int>(max.y - min.y);
    at.text = text;
    state->ui.places.push_back(at);
}

void heading(const char* text)
{
    ImGui::Spacing();
    ImGui::PushStyleColor(ImGuiCol_Text, Accent);
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
    ImGui::Separator();
}

// The text goes through "%s", so a percent sign in a file name or a reply is shown and not read as
// a conversion. Popping the colour and the font adds no item, so a place() after this call still
// finds the text.
void muted(const char* text)
{
    ImFont* small = smallFont();
    if (small)
        ImGui::PushFont(small);
    ImGui::PushStyleColor(ImGuiCol_Text, Muted);
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
    if (small)
        ImGui::PopFont();
}

// The next button in `colour`, a little lighter while hovered or held, so
// that a marked button stays marked under the pointer; popButtonColour
// ends it.
void pushButtonColour(const ImVec4& colour)
{
    // Each channel is capped at 1 and the alpha is left alone. Accent's blue of 0.95 plus 0.08
    // would be 1.03 and becomes 1.0, while its red goes from 0.30 to 0.38.
    const auto lighter = [&colour](float by) {
        return ImVec4(std::min(colour.x + by, 1.0f), std::min(colour.y + by, 1.0f),
                      std::min(colour.z + by, 1.0f), colour.w);
    };
    ImGui::PushStyleColor(ImGuiCol_Button, colour);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, lighter(0.08f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, lighter(0.16f));
}

// The count matches the three colours pushButtonColour pushes; a colour added there must be added
// here too, or ImGui's style stack is left unbalanced.
void popButtonColour()
{
    ImGui::PopStyleColor(3);
}

// A button drawn as pressed while `on`.
bool toggleButton(const char* label, bool on, float width)
{
    if (on)
        pushButtonColour(Accent);
    bool pressed = ImGui::Button(label, ImVec2(width, 0));
    if (on)
        popButtonColour();
    return pressed;
}

// A full-width slider over the codes 0 ... 999 that shows `label` (the
// value and its code) on itself; the one the arrow keys move is framed.
// True with *code changed while dragged.
bool codeSlider(PanelState* state, const char* name, const std::string& label, int* code,
                bool focused, PanelSlider slider)
{
    // SliderInt takes its text as a printf format, so each percent sign in the label is doubled:
    // "50%" becomes "50%%" and is shown as "50%" again.
    std::string format;
    for (char c : label) {
        format += c;
        if (c == '%')
            format += '%';
    }
    if (focused) {
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.5f);
        ImGui::PushStyleColor(ImGuiCol_Border, Accent);
    }
    ImGui::SetNextItemWidth(-1);
    // The "##" hides the name and leaves it as the widget's ID. The label changes with every step
    // of a drag, so an ID made from it would change too, and ImGui would lose hold of the slider
    // in mid-drag.
    char id[64];
    std::snprintf(id, sizeof id, "##%s", name);
    // The label holds the code already: a format with no conversion shows
    // just the label.
    bool moved = ImGui::SliderInt(id, code, LowestValidCode, HighestValidCode, format.c_str(),
                                  ImGuiSliderFlags_AlwaysClamp);
    // This tests the same parameter as the push above, so the style stacks stay balanced whatever
    // the slider did in between.
    if (focused) {
        ImGui::PopStyleColor();
        ImGui::PopStyleVar();
    }
    // A right click puts the slider at rest; letting go ends one undo step.
    if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) {
        // resetSlider acts on the state itself, while *code still holds the value from before.
        // Clearing `moved` keeps the caller from sending that old code straight after the reset.
        resetSlider(state, slider);
        moved = false;
    }
    if (ImGui::IsItemDeactivated())
        endChangeRun(state);
    // The label was made before the slider ran, so during a drag it tells the value this frame
    // showed; the new one follows in the next frame.
    place(state, name, label);
    return moved;
}

// The attribute lets the compiler check the arguments against the format. It stands on a
// declaration of its own because GCC does not take it after the parameter list of a definition.
std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string printed(const char* format, ...)
{
    // Longer text is cut to 159 characters and still ends in a null, as vsnprintf never writes
    // past the size it is given. This suits short labels, not paths or messages.
    char text[160];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

void drawStatus(PanelState* statePointer)
{
    PanelState& state = *statePointer;
    // These starting values are what PhaseConnecting shows, so its case below only breaks. The
    // other phases replace the word, and the colour where waiting is not what they mean.
    ImVec4 colour = Waiting;
    const char* word = "connecting";
    switch (state.phase) {
    case PhaseReady:
        // Being connected is not enough for green: once the model is unknown the sliders can't be
        // trusted to match the viewer, so the word and the colour say so although the phase is
        // still ready.
        colour = state.model.known ? Good : Waiting;
        word = state.model.known ? "connected" : "state unknown";
        break;
    case PhaseHandshake:
        word = "waiting for an answer";
        break;
    case PhaseUnheard:
        colour = Bad;
        word = "not heard";
        break;
    case PhaseLost:
        colour = Bad;
        word = "disconnected";
        break;
    case PhaseConnecting:
        break;
    }
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::Bullet();
    ImGui::TextUnformatted(word);
    ImGui::PopStyleColor();
    place(statePointer, "status", word);
    // The address fits beside the word; a longer message gets lines of its
    // own, so that it does not wrap in a narrow column.
    ImGui::PushStyleColor(ImGuiCol_Text, Muted);
    if (state.phase == PhaseReady) {
        ImGui::SameLine();
        ImGui::TextUnformatted((state.host + ":" + std::to_string(state.port)).c_str());
    }
    ImGui::PopStyleColor();
    // Quit stays where it is whatever the status says.
    const char* quitLabel = "Quit viewer (q)";
    // The width is worked out before the button is drawn so that its right edge meets the edge of
    // the content: the text plus the frame padding on both sides. A small button drops only the
    // vertical padding, so the horizontal part still counts.
    const float quitWidth = ImGui::CalcTextSize(quitLabel).x + 2 * ImGui::GetStyle().FramePadding.x;
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - quitWidth);
    // While a question is open the button is disabled, so a click can't put the quit question in
    // place of an overwrite question not yet answered. The click itself ends nothing: it only
    // raises the question, which drawScripts shows.
    ImGui::BeginDisabled(!panelReady(state) || state.ui.question != QuestionNone);
    if (ImGui::SmallButton(quitLabel))
        statePointer->ui.question = QuestionQuit;
    place(statePointer, "quit");
    ImGui::EndDisabled();
    if (state.phase != PhaseReady) {
        ImGui::PushStyleColor(ImGuiCol_Text, Muted);
        ImGui::TextWrapped("%s", state.status.c_str());
        ImGui::PopStyleColor();
        place(statePointer, "status-message", state.status);
    }
    if (!state.error.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, Bad);
        ImGui::TextWrapped("%s", state.error.c_str());
        ImGui::PopStyleColor();
        place(statePointer, "error", state.error);
    }
    // The reply line has its room from the start, so nothing below it moves
    // when the first reply comes.
    ImFont* small = smallFont();
    // This must follow the font muted() uses. With controls at 20 pixels the small font is 16.4, a
    // line with its spacing of 5 takes 21.4, and the two lines reserved take 42.8. Text that wraps
    // beyond them is cut off, as the child does not scroll.
    const float lineHeight = small ? small->FontSize + ImGui::GetStyle().ItemSpacing.y
                                   : ImGui::GetTextLineHeightWithSpacing();
    ImGui::BeginChild("reply-line", ImVec2(-1, 2 * lineHeight), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    // A reply that the state has moved on from would contradict a slider:
    // the line clears until the next one.
    if (lastReplyCurrent(state)) {
        muted(state.lastReplyAt.c_str());
        place(statePointer, "reply-time", state.lastReplyAt);
        ImGui::SameLine();
        muted(state.lastReply.c_str());
        place(statePointer, "reply", state.lastReply);
    } else {
        muted("the viewer's replies show here");
        place(statePointer, "reply", "");
    }
    ImGui::EndChild();
    if (state.phase == PhaseReady && !state.model.known)
        muted("Raw bytes went out: the panel no longer knows the viewer's state. Choose a mode.");
    // Only a panel that launched the session offers this, and only while it has no connection. The
    // click leaves a flag and starts nothing while the frame is being drawn.
    if (state.ui.launched && (state.phase == PhaseLost || state.phase == PhaseConnecting)) {
        if (ImGui::Button("Start viewer (g)"))
            statePointer->ui.startWanted = true;
        place(statePointer, "start-viewer");
    }
}

// Draws the modes in a row of three and a row of two, with undo and redo filling the second row.
// Nothing is marked while the model is unknown, and a click on the mode already marked calls
// chooseMode all the same.
void drawModes(PanelState* state)
{
    static const char* const labels[] = {"1 Taper", "2 Twist", "3 Bend", "4 Surface",
                                         "5 Free-form"};
    static const char* const names[] = {"mode-taper", "mode-twist", "mode-bend", "mode-surface",
                                        "mode-ffd"};
    float width = ImGui::GetContentRegionAvail().x;
    float spacing = ImGui::GetStyle().ItemSpacing.x;
    float third = (width - 2 * spacing) / 3;
    // The second row: the two net modes, then undo and redo.
    float rest = width - 3 * spacing;
    // The second row's shares, 0.34, 0.30 and twice 0.18, add up to 1, so both rows end at the
    // same edge. With a width of 424 and a spacing of 8, each third is 136; the second row has 400
    // to share, giving 136, 120, 72 and 72. Changing one share means changing another.
    const float widths[] = {third, third, third, rest * 0.34f, rest * 0.30f};
    for (int mode = 0; mode < 5; ++mode) {
        // Modes 0 and 3 start a row; each of the others joins the button before it.
        if (mode != 0 && mode != 3)
            ImGui::SameLine();
        bool on = state->model.known && state->model.mode == mode;
        if (toggleButton(labels[mode], on, widths[mode]))
            chooseMode(state, mode);
        place(state, names[mode], on ? "on" : "off");
    }
    ImGui::SameLine();
    ImGui::BeginDisabled(state->undoStates.empty());
    if (ImGui::Button("Undo", ImVec2(rest * 0.18f, 0)))
        undoChange(state);
    // The count is read after the button has run, so it tells the steps left after a click, not
    // those the button was enabled for.
    place(state, "undo", std::to_string(state->undoStates.size()));
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(state->redoStates.empty());
    if (ImGui::Button("Redo", ImVec2(rest * 0.18f, 0)))
        redoChange(state);
    place(state, "redo", std::to_string(state->redoStates.size()));
    ImGui::EndDisabled();
}

void drawToggles(PanelState* state)
{
    ImGui::Spacing();
    // The checkboxes flip these copies, and the toggle functions change the state. They take no
    // target value, so they must be called only when a box reports a click. The cube box shows the
    // reverse of the model's `torus`.
    bool solid = state->model.solid != 0;
    bool cube = state->model.torus == 0;
    bool controls = state->model.controls != 0;
    if (ImGui::Checkbox("solid (w)", &solid))
        toggleSolid(state);
    place(state, "solid", solid ? "on" : "off");
    ImGui::SameLine();
    if (ImGui::Checkbox("cube (o)", &cube))
        toggleObject(state);
    place(state, "object", cube ? "on" : "off");
    ImGui::SameLine();
    if (ImGui::Checkbox("overlay (c)", &controls))
        toggleControls(state);
    place(state, "controls", controls ? "on" : "off");
}

// Both camera codes are whole degrees, so the label prints one number twice: 45 reads "45° (code
// 045)". The degree sign is written as its two UTF-8 bytes, and the space after it also ends the
// hex escape, which would otherwise take in a hex digit that followed.
void drawCamera(PanelState* state)
{
    const PanelUi& ui = state->ui;
    int elevation = state->model.elevation;
    if (codeSlider(state, "elevation",
                   printed("elevation %d\xc2\xb0 (code %03d)", elevation, elevation), &elevation,
                   ui.focus == FocusElevation, SliderElevation))
        setElevation(state, elevation);
    int azimuth = state->model.azimuth;
    if (codeSlider(state, "azimuth", printed("model turn %d\xc2\xb0 (code %03d)", azimuth, azimuth),
                   &azimuth, ui.focus == FocusAzimuth, SliderAzimuth))
        setAzimuth(state, azimuth);
    // This box writes its field directly: the setting is the panel's own and not a part of the
    // viewer's model, so there is no function to call.
    ImGui::Checkbox("keep camera on mode change (k)", &state->keepCamera);
    place(state, "keep-camera", state->keepCamera ? "on" : "off");
    ImGui::SameLine();
    if (ImGui::SmallButton("Reset view (h)"))
        resetView(state);
    place(state, "reset-view");
}

// Draws one slider of the taper, twist or bend mode: `parameter` is 0 for the amount and 1 for the
// centre. Twist is drawn with 0 only, which is why its label below asks for that name outright.
void drawParameter(PanelState* state, int parameter)
{
    const PanelUi& ui = state->ui;
    int mode = state->model.mode;
    int code = parameterCode(*state, parameter);
    double value = parameterValue(mode, parameter, code);
    // No code sets the centre to exactly 0: at rest it is 0, and the viewer
    // replies 499 for it.
    const bool centreAtRest = parameter == 1 && code == NetRestCode && !state->centreTouched;
    std::string label =
        mode == ModeTwist
            ? printed("%s %.1f\xc2\xb0 (code %03d)", parameterName(mode, 0), value, code)
        : centreAtRest
            ? printed("%s 0.000 (rest, code %03d)", parameterName(mode, parameter), code)
            : printed("%s %.3f (code %03d)", parameterName(mode, parameter), value, code);
    // Either slider can be dragged at any time, but only the one being edited may carry the
    // arrow-key frame, so focus on the value is not enough by itself.
    bool edited = editedParameter(*state) == parameter;
    // The name is both the slider's ID and the name its place is noted under. It stays "amount"
    // even where the label says rate or angle, so whatever looks for the control needs no
    // knowledge of the mode.
    const char* name = parameter ? "centre" : "amount";
    if (codeSlider(state, name, label, &code, ui.focus == FocusValue && edited,
                   parameter ? SliderCentre : SliderAmount))
        setParameter(state, parameter, code);
}

// Any mode but twist and bend falls to the "Taper" heading, so this relies on drawPanel calling it
// only for the modes from taper to bend. Twist has a single parameter and leaves before the centre
// and the choice between the two.
void drawDeformation(PanelState* state)
{
    int mode = state->model.mode;
    heading(mode == ModeTwist ? "Twist" : mode == ModeBend ? "Bend" : "Taper");
    drawParameter(state, 0);
    if (mode == ModeTwist)
        return;
    drawParameter(state, 1);
    int edited = editedParameter(*state);
    ImGui::AlignTextToFramePadding();
    ImGui::PushStyleColor(ImGuiCol_Text, Muted);
    ImGui::TextUnformatted("editing:");
    ImGui::PopStyleColor();
    ImGui::SameLine();
    // A radio button reports a click even when it is already chosen, and switchParameter takes no
    // target. Without the second test, a click on the chosen one would switch away from it.
    if (ImGui::RadioButton(mode == ModeBend ? "rate" : "amount", edited == 0) && edited != 0)
        switchParameter(state);
    place(state, "edit-amount");
    ImGui::SameLine();
    if (ImGui::RadioButton("centre (a switches)", edited == 1) && edited != 1)
        switchParameter(state);
    place(state, "edit-centre");
    if (!state->centreTouched && state->model.centre == NetRestCode)
        muted("the centre at rest is 0; the viewer replies code 499 for it, as no code "
              "sets exactly 0 (499 sets -0.002)");
}

// One 4 x 4 layer of the mode's net as buttons; `indexOf(row, column)` names
// the point at each place.
template <typename IndexOf> void drawPointGrid(PanelState* state, IndexOf indexOf)
{
    // Four buttons and three gaps fill the row: a width of 424 with a spacing of 8 leaves 100 for
    // each button.
    float width = ImGui::GetContentRegionAvail().x;
    float spacing = ImGui::GetStyle().ItemSpacing.x;
    float size = (width - 3 * spacing) / 4;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            int point = indexOf(row, column);
            if (column > 0)
                ImGui::SameLine();
            // Both answers are kept for the whole button, because selectPoint may change the
            // selection between the push and the pop. Asking the model again at the pop could
            // leave the colour stack unbalanced.
            bool selected = state->model.selPoint == point;
            bool moved = pointMoved(state->model, state->model.mode, point);
            if (selected || moved)
                pushButtonColour(selected ? Accent : Moved);
            char label[16];
            std::snprintf(label, sizeof label, "%d", point);
            // A click keeps the coordinate and changes only the point; the coordinate buttons in
            // drawNet do the opposite through the same function.
            if (ImGui::Button(label, ImVec2(size, 24)))
                selectPoint(state, point, state->model.selCoord);
            if (selected || moved)
                popButtonColour();
            place(state, "point-" + std::to_string(point));
        }
    }
}

void drawNet(PanelState* state)
{
    PanelUi& ui = state->ui;
    int mode = state->model.mode;
    bool surface = mode == ModeSurface;
    heading(surface ? "Surface patch: 4 x 4 control net"
                    : "Free-form: 4 x 4 x 4 lattice, x to the right, y up");
    // The surface grid puts the point's first index across and its second down: the top left
    // button is point 0, the top right 12 and the bottom left 3. The lattice is too deep for one
    // grid, so each of its layers gets a tab.
    if (surface) {
        muted("as seen from the start camera: x to the right, far edge on top");
        // Point 4i + j lies at x = (i - 1.5) * 2, z = (j - 1.5) * 2.
        drawPointGrid(state, [](int row, int column) { return 4 * column + row; });
    } else {
        static const char* const layers[] = {"back  z -2", "z -2/3", "z +2/3", "front  z +2"};
        // Each layer holds 16 points in a row of indices, so point 37 lies in layer 37 / 16 = 2.
        int selectedLayer = state->model.selPoint / 16;
        if (ImGui::BeginTabBar("layers")) {
            for (int layer = 0; layer < 4; ++layer) {
                // The tab of the selected point opens by itself when the
                // selection moves there by key.
                ImGuiTabItemFlags flags = 0;
                // The tab is forced open only until it has been shown once for this layer. Forcing
                // it in every frame would undo a click on another tab at once, and the other
                // layers could not be looked at without moving the selection.
                if (selectedLayer != ui.shownLayer && layer == selectedLayer)
                    flags = ImGuiTabItemFlags_SetSelected;
                bool open = ImGui::BeginTabItem(layers[layer], nullptr, flags);
                // The tab is noted before its contents are drawn, while it is still the last item,
                // and whether or not it is open, so that a closed tab can be found too.
                place(state, "layer-" + std::to_string(layer));
                if (open) {
                    // The layer counts as shown only once its tab is really open, so a request
                    // that takes a frame to have effect is made again until it does.
                    if (layer == selectedLayer)
                        ui.shownLayer = layer;
                    // Point 16a + 4j + k lies at x from k, y from j, z from a.
                    drawPointGrid(state, [layer](int row, int column) {
                        // Rows are drawn downwards while y goes up, hence 3 - row. In layer 2 the
                        // top row's second button is 32 + 12 + 1 = 45, and point 37 = 32 + 4 + 1
                        // lies in the third row, second column.
                        return 16 * layer + 4 * (3 - row) + column;
                    });
                    ImGui::EndTabItem();
                }
            }
            ImGui::EndTabBar();
        }
    }
    muted("blue: the selected point; amber: a point moved from rest");
    ImGui::AlignTextToFramePadding();
    ImGui::PushStyleColor(ImGuiCol_Text, Muted);
    ImGui::TextUnformatted("coordinate:");
    ImGui::PopStyleColor();
    static const char* const coords[] = {"x", "y", "z"};
    for (int coord = 0; coord < 3; ++coord) {
        ImGui::SameLine();
        if (ImGui::RadioButton(coords[coord], state->model.selCoord == coord))
            selectPoint(state, state->model.selPoint, coord);
        place(state, std::string("coord-") + coords[coord]);
    }
    ImGui::SameLine();
    if (ImGui::SmallButton("Reset net (n)"))
        resetNet(state);
    place(state, "reset-net");
    // This is read after the grid, the coordinate buttons and the reset have run, so the slider
    // belongs to the point and coordinate selected now, not to those from the start of the frame.
    int code = displacementCode(*state);
    // The sign is always printed, so a point on the negative side stands out, and the remainder
    // keeps the index within the three names.
    std::string label = printed("point %d %s %+.2f (code %03d)", state->model.selPoint,
                                coords[state->model.selCoord % 3], displacementValue(code), code);
    if (codeSlider(state, "displacement", label, &code, ui.focus == FocusValue, SliderDisplacement))
        setDisplacement(state, code);
}

// Shown in place of the script buttons. A launched session has a third answer, so its question
// takes a line of its own to leave room for the buttons. Each button hands answerQuit the letter
// printed on it.
void drawQuitQuestion(PanelState* state)
{
    PanelUi* ui = &state->ui;
    ImGui::PushStyleColor(ImGuiCol_Text, Bad);
    ImGui::TextUnformatted(ui->launched ? "End the viewer, the hub and this panel?"
                                        : "End the viewer?");
    ImGui::PopStyleColor();
    if (!ui->launched)
        ImGui::SameLine();
    if (ImGui::Button(ui->launched ? "Yes, quit all (y)" : "Yes, quit (y)"))
        answerQuit(state, 'y');
    place(state, "quit-yes");
    if (ui->launched) {
        ImGui::SameLine();
        if (ImGui::Button("Keep the panel (k)"))
            answerQuit(state, 'k');
        place(state, "quit-keep-panel");
    }
    ImGui::SameLine();
    if (ImGui::Button("No (n)"))
        answerQuit(state, 'n');
    place(state, "quit-no");
}

void drawOverwriteQuestion(PanelState* state)
{
    ImGui::PushStyleColor(ImGuiCol_Text, Bad);
    std::string question = "Write over " + state->ui.scriptFile + "? It exists already.";
    ImGui::TextWrapped("%s", question.c_str());
    ImGui::PopStyleColor();
    place(state, "overwrite-question", question);
    if (ImGui::Button("Yes, write over it (y)"))
        answerOverwrite(state, true);
    place(state, "overwrite-yes");
    ImGui::SameLine();
    if (ImGui::Button("No (n)"))
        answerOverwrite(state, false);
    place(state, "overwrite-no");
}

// The presets by mode, each played as a script; the menu opens under the
// Presets button (or by key) and closes on a choice or a click elsewhere.
void drawPresetsMenu(PanelState* state)
{
    PanelUi* ui = &state->ui;
    // The flag is a request made once: it is cleared as soon as the popup is opened, and from then
    // on ImGui alone knows whether the menu is open. Left set, it would open the menu again after
    // every choice.
    if (ui->presetsOpen) {
        ImGui::OpenPopup("presets-menu");
        ui->presetsOpen = false;
    }
    if (!ImGui::BeginPopup("presets-menu"))
        return;
    // Its first frame lays the menu out unseen, before it knows its size
    // and so its place: where its items lie is told from the next one on.
    const bool laidOut = !ImGui::IsWindowAppearing();
    int shownMode = -1;
    for (size_t at = 0; at < ui->presets.size(); ++at) {
        const Preset& preset = ui->presets[at];
        // A heading is drawn whenever the mode differs from the one before, so the list must hold
        // each mode's presets together; mixed ones would repeat headings. Starting from -1 gives
        // the first preset a heading but no separator above it.
        if (preset.mode != shownMode) {
            if (shownMode >= 0)
                ImGui::Separator();
            ImGui::PushStyleColor(ImGuiCol_Text, Accent);
            ImGui::TextUnformatted(modeName(preset.mode).c_str());
            ImGui::PopStyleColor();
            shownMode = preset.mode;
        }
        // The loop goes on after a choice and still reads `preset` for the tooltip and the place,
        // so playPreset must not alter the list of presets.
        if (ImGui::MenuItem(preset.title.c_str()))
            playPreset(state, at);
        if (ImGui::IsItemHovered() && !preset.description.empty())
            ImGui::SetTooltip("%s", preset.description.c_str());
        if (laidOut)
            place(state, "preset", preset.title);
    }
    ImGui::EndPopup();
}

void drawScripts(PanelState* state)
{
    PanelUi* ui = &state->ui;
    // The heading carries the recording's real-time switch, no taller than
    // its words, so the buttons below fit two rows and nothing moves down.
    ImGui::Spacing();
    // The heading is written out here and not left to heading(), because two controls must share
    // its line before the separator closes it.
    ImGui::PushStyleColor(ImGuiCol_Text, Accent);
    ImGui::TextUnformatted("Record and replay");
    ImGui::PopStyleColor();
    ImGui::SameLine();
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, 0.0f));
    if (ImGui::SmallButton("Save shape (j)"))
        saveShape(state);
    ImGui::PopStyleVar();
    place(state, "save-shape");
    // Sets the box against the right edge: the width taken off is the words, the inner gap and the
    // square. The square is one font size wide only because the vertical padding is set to 0 for
    // it, so the two must change together.
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - ImGui::CalcTextSize("real-time (l)").x -
                    ImGui::GetFontSize() - ImGui::GetStyle().ItemInnerSpacing.x);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, 0.0f));
    ImGui::Checkbox("real-time (l)", &state->recordRealTime);
    ImGui::PopStyleVar();
    place(state, "real-time", state->recordRealTime ? "on" : "off");
    ImGui::Separator();
    // ImGui edits a fixed buffer, so the field shows at most 511 bytes of the name. The stored
    // name is replaced only when the text is edited, so drawing the field alone never shortens it.
    char path[512];
    std::snprintf(path, sizeof path, "%s", ui->scriptFile.c_str());
    // In a shared session, its whole record, every client's part, beside
    // the script's field: a row of its own would push the log away.
    const bool following = sessionFollowing(*state);
    const char* const saveSession = "Save session (d)";
    const float saveSessionWidth =
        ImGui::CalcTextSize(saveSession).x + 2 * ImGui::GetStyle().FramePadding.x;
    // A negative width tells ImGui how much to leave free on the right: room for the session
    // button and a gap while following, otherwise next to nothing.
    ImGui::SetNextItemWidth(following ? -(saveSessionWidth + ImGui::GetStyle().ItemSpacing.x) : -1);
    if (ImGui::InputText("##script", path, sizeof path))
        ui->scriptFile = path;
    place(state, "script-file", ui->scriptFile);
    if (following) {
        ImGui::SameLine();
        if (ImGui::Button(saveSession, ImVec2(saveSessionWidth, 0)))
            saveSessionFile(state);
        place(state, "save-session");
    }
    // An open question takes the place of the buttons below, so none of them can be clicked until
    // it has been answered.
    if (ui->question == QuestionQuit) {
        drawQuitQuestion(state);
    } else if (ui->question == QuestionOverwrite) {
        drawOverwriteQuestion(state);
    } else {
        float third = (ImGui::GetContentRegionAvail().x - 2 * ImGui::GetStyle().ItemSpacing.x) / 3;
        if (ImGui::Button("Save script (s)", ImVec2(third, 0)))
            saveScriptFile(state);
        place(state, "save");
        ImGui::SameLine();
        // Stop and Play share one spot and one noted name, so the control is found in the same
        // place whichever it is.
        if (state->player.playing) {
            if (ImGui::Button("Stop (Esc)", ImVec2(third, 0)))
                stopScript(state);
        } else if (ImGui::Button("Play script (p)", ImVec2(third, 0))) {
            playScriptFile(state);
        }
        place(state, "play");
        ImGui::SameLine();
        if (ImGui::Button("New rec. (r)", ImVec2(third, 0)))
            newRecording(state);
        place(state, "new-recording");
        // The animation's button is as wide as its words; the other two
        // share what is left.
        const ImGuiStyle& style = ImGui::GetStyle();
        // Measured from the longer idle wording and used for both labels, so the buttons beside it
        // don't shift when a recording starts or stops.
        const float recordWidth =
            ImGui::CalcTextSize("Record animation (f)").x + 2 * style.FramePadding.x;
        const float side =
            (ImGui::GetContentRegionAvail().x - recordWidth - 2 * style.ItemSpacing.x) / 2;
        if (ImGui::Button("Picture (F12)", ImVec2(side, 0)))
            takePicture(state);
        place(state, "save-picture");
        ImGui::SameLine();
        // Read once, before the click can change it, so the label and the noted text agree within
        // the frame.
        const bool recording = ui->recording;
        if (ImGui::Button(recording ? "Stop recording (f)" : "Record animation (f)",
                          ImVec2(recordWidth, 0)))
            toggleRecording(state);
        place(state, "record-animation",
              recording ? std::to_string(ui->film.frames) + " frames" : "off");
        ImGui::SameLine();
        ImGui::BeginDisabled(!panelReady(*state) || state->player.playing || ui->presets.empty());
        // The button sits in a disabled block and a row of its own, so it only leaves the request;
        // drawPresetsMenu, called below in the same frame, opens the popup.
        if (ImGui::Button("Presets (m)", ImVec2(side, 0)))
            ui->presetsOpen = true;
        place(state, "presets", std::to_string(ui->presets.size()));
        ImGui::EndDisabled();
    }
    drawPresetsMenu(state);
}

// The notice (what Save said, a line or two) is shown whole; the problems
// and the log fill what room is left above the key help, and are cut there
// rather than push it out of sight.
void drawLog(PanelState* state, float keepBelow)
{
    PanelUi* ui = &state->ui;
    if (!ui->notice.empty()) {
        muted(ui->notice.c_str());
        place(state, "notice", ui->notice);
    }
    // No room left under the notice: the log waits for the next frame
    // that has some.
    const float room = ImGui::GetContentRegionAvail().y - keepBelow;
    // The test also keeps a zero or negative height from BeginChild, which would take it as "the
    // rest of the window" or "up to this far from the end" and draw over the key help. The
    // problems and the log are then missing from the noted places as well.
    if (room < ImGui::GetTextLineHeight())
        return;
    ImGui::BeginChild("log", ImVec2(-1, room), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    // Problems come before the log and so get the room first. Lines cut off at the bottom are
    // noted all the same, with a place below the part that shows, so a noted line is not proof
    // that it can be seen.
    for (const std::string& problem : ui->problems) {
        ImGui::PushStyleColor(ImGuiCol_Text, Bad);
        ImGui::TextWrapped("%s", problem.c_str());
        ImGui::PopStyleColor();
        place(state, "problem", problem);
    }
    for (const std::string& line : state->log) {
        ImGui::TextWrapped("%s", line.c_str());
        place(state, "log", line);
    }
    ImGui::EndChild();
}

// The height of the key help as muted() draws it.
float keyHelpHeight()
{
    // The measurement needs the same font and the same wrap width as muted(); with either one
    // different, the room kept under the log would not fit the help.
    ImFont* small = smallFont();
    if (small)
        ImGui::PushFont(small);
    const float height =
        ImGui::CalcTextSize(panelKeySummary(), nullptr, false, ImGui::GetContentRegionAvail().x).y;
    if (small)
        ImGui::PopFont();
    return height;
}

}  // namespace

void setUpPanelLook(float pixels)
{
    ImGuiIO& io = ImGui::GetIO();
    // Without a file name ImGui neither reads nor writes its own settings file.
    io.IniFilename = nullptr;
    // With no blinking, a text field that is being edited looks the same in every frame until
    // there is input.
    io.ConfigInputTextCursorBlink = false;
    const std::string font = uiFontFile();
    if (!font.empty()) {
        // Pairs of first and last characters, ended by 0: Latin text with the degree sign the
        // labels use, then the four arrows. The array is static because the font atlas keeps the
        // pointer and reads it later, when it builds the glyphs.
        static const ImWchar ranges[] = {0x0020, 0x00FF, 0x2190, 0x2193, 0};
        // The order matters: the first font loaded is ImGui's default and draws the controls, and
        // the second is the one smallFont looks for.
        io.Fonts->AddFontFromFileTTF(font.c_str(), pixels, nullptr, ranges);
        io.Fonts->AddFontFromFileTTF(font.c_str(), pixels * 0.82f, nullptr, ranges);
    } else {
        io.Fonts->AddFontDefault();
    }
    // This sets the whole colour table, so it must come before the single colours changed below.
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowPadding = ImVec2(12, 10);
    style.FramePadding = ImVec2(8, 4);
    style.ItemSpacing = ImVec2(8, 5);
    style.FrameRounding = 4;
    style.GrabRounding = 4;
    style.TabRounding = 4;
    style.GrabMinSize = 14;
    style.WindowBorderSize = 0;
    style.Colors[ImGuiCol_WindowBg] = ImVec4(0.11f, 0.12f, 0.14f, 1.0f);
    // A hovered button lightens in grey, so that it never looks like the
    // selected one, which is drawn in the accent colour.
    style.Colors[ImGuiCol_ButtonHovered] = ImVec4(0.30f, 0.34f, 0.42f, 1.0f);
    style.Colors[ImGuiCol_ButtonActive] = ImVec4(0.38f, 0.43f, 0.53f, 1.0f);
    // A grab that lets the label under it show through.
    style.Colors[ImGuiCol_SliderGrab] = ImVec4(Accent.x, Accent.y, Accent.z, 0.55f);
    style.Colors[ImGuiCol_SliderGrabActive] = ImVec4(0.45f, 0.75f, 1.0f, 1.0f);
}

void drawPanel(PanelState* state)
{
    // Without this the list would grow with every frame and still name controls that are no longer
    // drawn.
    state->ui.places.clear();
    ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("Plasticarium panel", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollbar);
    drawStatus(state);
    // A playing script counts as not ready, so the controls can't be used to change the state in
    // the middle of it.
    bool ready = panelReady(*state) && !state->player.playing;
    ImGui::BeginDisabled(!ready);
    drawModes(state);
    // Inside the first block this adds a second condition. The mode buttons stay outside it, since
    // choosing a mode is the way back from an unknown state, while the rest would act on values
    // the panel no longer knows.
    ImGui::BeginDisabled(!state->model.known);
    drawToggles(state);
    drawCamera(state);
    // Read after drawModes, so the section drawn fits the model as a click on a mode has left it.
    // The range test below relies on twist lying between taper and bend; a mode outside both tests
    // draws no section.
    int mode = state->model.mode;
    if (mode == ModeSurface || mode == ModeFfd)
        drawNet(state);
    else if (mode >= ModeTaper && mode <= ModeBend)
        drawDeformation(state);
    ImGui::EndDisabled();
    ImGui::EndDisabled();
    // Drawn after both disabled blocks have ended, so Stop can still be clicked while a script
    // plays and a script can be saved without a connection.
    drawScripts(state);
    const ImGuiStyle& style = ImGui::GetStyle();
    // What is kept free is the help text, three gaps and the bottom padding: with the style set
    // above, 3 * 5 + 10 = 25 pixels more than the text. Anything added below the log must be
    // counted here.
    drawLog(state, keyHelpHeight() + 3 * style.ItemSpacing.y + style.WindowPadding.y);
    ImGui::Separator();
    muted(panelKeySummary());
    place(state, "key-help", panelKeySummary());
    ImGui::End();
}
