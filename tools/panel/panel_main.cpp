// plasticarium-panel: a window beside the viewer with a control for every
// message of its control link, the viewer's one client for its whole run.
//
// The loop: one pass of the toolkit's events, then the link (connect, read
// replies, send what the pace allows), then a frame if anything changed,
// else a wait in poll on the X connection and the socket until input, a
// reply or the next timer. Every mouse and key callback draws a frame of
// its own, since ImGui reads the button state once per frame and a press
// and a release that came together would cancel out.

#include <GL/freeglut.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <imgui.h>
#include <imgui_impl_glut.h>
#include <imgui_impl_opengl2.h>

#include "platform/panel_events.h"
#include "platform/path_join.h"
#include "platform/process_launch.h"
#include "platform/process_setup.h"
#include "platform/program_log.h"
#include "platform/user_folders.h"
#include "platform/window_frame.h"
#include "platform/window_front.h"
#include "protocol/session_ports.h"
#include "tools/client/viewer_link.h"
#include "tools/panel/panel_connection.h"
#include "tools/panel/panel_files.h"
#include "tools/panel/panel_keys.h"
#include "tools/panel/panel_launch.h"
#include "tools/panel/panel_link.h"
#include "tools/panel/panel_options.h"
#include "tools/panel/panel_outbox.h"
#include "tools/panel/panel_pictures.h"
#include "tools/panel/panel_places.h"
#include "tools/panel/panel_ui.h"

namespace {

const char* const PanelTitle = "Plasticarium panel";
constexpr int PanelWidth = 408;
constexpr int PanelHeight = 744;
// Right of the viewer's window at the top-left corner: past its frame when
// the window is open, else past its size with room for a frame.
constexpr int RoomForFrame = 16;
constexpr int GapBesideFrame = 8;
constexpr int PanelY = 0;
const char* const ViewerTitle = "Plasticarium";
constexpr float FontPixels = 16;
// ImGui settles hover and active looks a frame after the input that
// changed them.
constexpr int FramesAfterInput = 2;
// What --launch starts, from the panel's own folder.
const char* const ViewerProgram = "plasticarium";
const char* const HubProgram = "plasticarium-hub";
// How long a hub just started may take to take its ports.
constexpr std::chrono::seconds HubStartPatience{10};

// The panel's one record. The toolkit's callbacks take no argument, so it
// lives here, and every callback hands it down.
PanelState panel;

void drawFrame()
{
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplGLUT_NewFrame();
    drawPanel(&panel);
    ImGui::Render();
    ImGuiIO& io = ImGui::GetIO();
    glViewport(0, 0, static_cast<GLsizei>(io.DisplaySize.x),
               static_cast<GLsizei>(io.DisplaySize.y));
    glClearColor(0.11f, 0.12f, 0.14f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    glutSwapBuffers();
    panel.changed = false;
    if (panel.ui.framesToDraw > 0)
        panel.ui.framesToDraw -= 1;
    writePlaces(&panel);
}

void afterInput()
{
    drawFrame();
    panel.ui.framesToDraw = FramesAfterInput;
}

// A click or a key, counted from the frame after the one that acted on it:
// in that one, the controls drawn before the one it hit still showed the
// state before it.
void afterCountedInput()
{
    afterInput();
    panel.ui.inputsTaken += 1;
}

bool isModifier(int special)
{
    switch (special) {
    case GLUT_KEY_SHIFT_L:
    case GLUT_KEY_SHIFT_R:
    case GLUT_KEY_CTRL_L:
    case GLUT_KEY_CTRL_R:
    case GLUT_KEY_ALT_L:
    case GLUT_KEY_ALT_R:
        return true;
    default:
        return false;
    }
}

void onDisplay()
{
    drawFrame();
}

void onReshape(int width, int height)
{
    ImGui_ImplGLUT_ReshapeFunc(width, height);
    panel.ui.framesToDraw = FramesAfterInput;
}

void onMouse(int button, int buttonState, int x, int y)
{
    ImGui_ImplGLUT_MouseFunc(button, buttonState, x, y);
    afterCountedInput();
}

void onMotion(int x, int y)
{
    ImGui_ImplGLUT_MotionFunc(x, y);
    afterInput();
}

void onWheel(int wheel, int direction, int x, int y)
{
    ImGui_ImplGLUT_MouseWheelFunc(wheel, direction, x, y);
    afterInput();
}

// Panel keys act unless a text field has the keyboard.
void panelKey(int key)
{
    if (!ImGui::GetIO().WantTextInput)
        handlePanelKey(&panel, key);
}

void onKeyboard(unsigned char key, int x, int y)
{
    bool typing = ImGui::GetIO().WantTextInput;
    ImGui_ImplGLUT_KeyboardFunc(key, x, y);
    if (!typing)
        panelKey(key);
    afterCountedInput();
}

void onKeyboardUp(unsigned char key, int x, int y)
{
    ImGui_ImplGLUT_KeyboardUpFunc(key, x, y);
    afterCountedInput();
}

int panelKeyOf(int special)
{
    switch (special) {
    case GLUT_KEY_LEFT:
        return KeyLeft;
    case GLUT_KEY_RIGHT:
        return KeyRight;
    case GLUT_KEY_UP:
        return KeyUp;
    case GLUT_KEY_DOWN:
        return KeyDown;
    case GLUT_KEY_PAGE_UP:
        return KeyPageUp;
    case GLUT_KEY_PAGE_DOWN:
        return KeyPageDown;
    case GLUT_KEY_F12:
        return KeyF12;
    default:
        return 0;
    }
}

void onSpecial(int key, int x, int y)
{
    bool typing = ImGui::GetIO().WantTextInput;
    ImGui_ImplGLUT_SpecialFunc(key, x, y);
    if (!typing && panelKeyOf(key))
        panelKey(panelKeyOf(key));
    if (isModifier(key))
        afterInput();
    else
        afterCountedInput();
}

void onSpecialUp(int key, int x, int y)
{
    ImGui_ImplGLUT_SpecialUpFunc(key, x, y);
    if (isModifier(key))
        afterInput();
    else
        afterCountedInput();
}

void onClose()
{
    panel.ui.running = false;
}

// A program of the session, from the panel's folder. Its messages go where
// the panel's go: to a log of its own beside the panel's when the panel
// writes to one, and the log view names it.
bool startProgram(const std::string& folder, const char* name,
                  const std::vector<std::string>& arguments)
{
    std::string why;
    std::string log;
    if (!panel.ui.logFile.empty()) {
        log = prepareLog(name, &why);
        if (log.empty()) {
            panel.error = std::string("could not start ") + name + ": its log: " + why;
            std::fprintf(panel.ui.err, "plasticarium-panel: %s\n", panel.error.c_str());
            return false;
        }
    }
    const std::string path = joinPath(folder, name);
    if (!launchProgram(path, arguments, folder, log, &why)) {
        panel.error = std::string("could not start ") + name + ": " + why;
        std::fprintf(panel.ui.err, "plasticarium-panel: %s\n", panel.error.c_str());
        return false;
    }
    std::fprintf(panel.ui.out, "plasticarium-panel: started %s\n", path.c_str());
    std::fflush(panel.ui.out);
    if (!log.empty())
        addLog(&panel, std::string(name) + " writes to " + log);
    return true;
}

// The first line of the session's watch, "" when none answers within a
// moment.
std::string sessionGreeting()
{
    ViewerLink watch;
    std::string why;
    std::string line;
    if (linkConnect(&watch, panel.host.c_str(), SessionWatchPort, 0, &why)) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
        while (watch.pending.find('\n') == std::string::npos &&
               linkReceive(&watch, millisecondsUntil(deadline)) == LinkGotBytes) {
        }
        line = watch.pending.substr(0, watch.pending.find('\n'));
    }
    linkClose(&watch);
    return line;
}

bool clientPortAnswers()
{
    ViewerLink probe;
    std::string why;
    const bool answers = linkConnect(&probe, panel.host.c_str(), SessionPort, 0, &why);
    linkClose(&probe);
    return answers;
}

std::string readKeyFile(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return keyOfFile(text);
}

void say(const std::string& line)
{
    std::fprintf(panel.ui.out, "plasticarium-panel: %s\n", line.c_str());
    std::fflush(panel.ui.out);
}

// The hub first, on the session's ports; once its key file is there (it has
// its ports then), the viewer behind it. A hub that cannot start leaves no
// viewer waiting for a client that never comes.
void startSession(const std::string& keyFile)
{
    const std::string folder = executableFolder();
    if (folder.empty()) {
        panel.error = "could not start the viewer: this program's folder is unknown";
        return;
    }
    // What a session that ended without its hub's tidying left.
    std::remove(keyFile.c_str());
    std::error_code failed;
    const std::filesystem::path keyFolder = std::filesystem::path(keyFile).parent_path();
    std::filesystem::create_directories(keyFolder, failed);
    std::filesystem::permissions(keyFolder, std::filesystem::perms::owner_all, failed);
    // The session's record, in a new file of the sessions folder; a folder
    // that cannot be made costs the record, not the session.
    std::string why;
    std::string record =
        panel.ui.sessionsFolder.empty()
            ? std::string()
            : newSessionFile(panel.ui.sessionsFolder, std::time(nullptr), "", &why);
    if (record.empty())
        say("the session is not recorded: " +
            (why.empty() ? std::string("no data folder is known") : why));
    else
        say("the session is recorded into " + record + " (written when the session ends)");
    if (!startProgram(folder, HubProgram, launchedHubArguments(keyFile, record)))
        return;
    const auto deadline = std::chrono::steady_clock::now() + HubStartPatience;
    while ((panel.ui.sessionKey = readKeyFile(keyFile)).empty() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (panel.ui.sessionKey.empty()) {
        panel.error = "the session's hub did not start (its console says why); the viewer was "
                      "not started";
        std::fprintf(panel.ui.err, "plasticarium-panel: %s\n", panel.error.c_str());
        return;
    }
    startProgram(folder, ViewerProgram,
                 launchedViewerArguments(panel.ui.viewerWidth, panel.ui.viewerHeight));
}

// A session already running is joined, with its key when this user's
// launch left one; anything else on the session's ports is named. Returns
// what it found.
SessionFound launchSession()
{
    panel.ui.launched = true;
    const std::string keyFile =
        sessionKeyFile(userRuntimeFolder().c_str(), userDataHome().c_str(), std::getenv("HOME"));
    const std::string greeting = sessionGreeting();
    const SessionFound found = sessionFoundBy(greeting, greeting.empty() && clientPortAnswers());
    switch (found) {
    case LaunchedSession:
        panel.ui.sessionKey = readKeyFile(keyFile);
        say("joining the session that runs on port " + std::to_string(SessionPort) +
            (panel.ui.sessionKey.empty() ? " (as a guest: its key is not this user's)" : ""));
        break;
    case OtherHub:
        panel.error = "port " + std::to_string(SessionWatchPort) +
                      " is taken by the watch of a hub started by hand (" + greeting +
                      "): end that one, or join it with plasticarium-panel --port " +
                      std::to_string(HubPort);
        std::fprintf(panel.ui.err, "plasticarium-panel: %s\n", panel.error.c_str());
        break;
    case ViewerAlone:
        panel.error = "port " + std::to_string(SessionPort) +
                      " is taken, by a viewer started alone or another program: the panel is its "
                      "client now; end it and launch again for a shared session";
        std::fprintf(panel.ui.err, "plasticarium-panel: %s\n", panel.error.c_str());
        break;
    case NoSession:
        startSession(keyFile);
        break;
    }
    return found;
}

// Where the panel's window goes: right of the viewer's frame when its window
// is open and no --size says otherwise, else right of a window of that size.
int panelX(const PanelOptions& options)
{
    WindowFrame frame;
    std::string why;
    if (!options.sizeGiven && findWindowFrame(ViewerTitle, &frame, &why))
        return frame.right + GapBesideFrame;
    return options.viewerWidth + RoomForFrame;
}

}  // namespace

int main(int argc, char** argv)
{
    // A Windows panel started from Explorer, a shortcut or the Start menu has
    // no standard output. Its answer to the command line is then shown
    // (platform/process_setup.h); the messages of its run go to its log,
    // which the log view names.
    const bool unseen = !hasStandardOutput();
    // The command line is checked before glutInit opens the display, so a
    // bad option or --help needs none.
    PanelOptions options;
    std::string why;
    if (!parsePanelOptions(argc, argv, &options, &why)) {
        const std::string said = "plasticarium-panel: " + why + " (see --help)\n";
        if (unseen)
            showWithoutOutput("Plasticarium panel", said);
        else
            std::fputs(said.c_str(), stderr);
        return 2;
    }
    if (options.help) {
        if (unseen)
            showWithoutOutput("Plasticarium panel", panelHelpText());
        else
            std::fputs(panelHelpText().c_str(), stdout);
        return 0;
    }
    std::string logFile;
    std::string logWhy;
    std::FILE* log = unseen ? openLog("plasticarium-panel", &logFile, &logWhy) : nullptr;
    if (unseen && !log)
        logWhy = "the panel's messages are lost: " + logWhy;
    // Its console unbuffered on Windows and no DISPLAY there, as the viewer's.
    prepareProcess();
    panelInit(&panel, options.host, options.port, panelNowMs());
    if (log) {
        panel.ui.out = log;
        panel.ui.err = log;
        panel.ui.logFile = logFile;
    }
    if (!panel.ui.logFile.empty())
        addLog(&panel, "the panel writes to " + panel.ui.logFile);
    else if (!logWhy.empty())
        panel.error = logWhy;
    // Before the display is opened: a name's lookup may take long, nothing
    // may stall the window later, and a host with no address needs no display
    // to be told.
    if (!resolveViewer(&panel, &why)) {
        std::fprintf(panel.ui.err, "plasticarium-panel: cannot look up %s: %s\n",
                     options.host.c_str(), why.c_str());
        return 1;
    }
    glutInit(&argc, argv);
    panel.ui.defaultFile = defaultScriptFile(userDataHome().c_str(), std::getenv("HOME"));
    panel.ui.scriptFile = options.scriptFile.empty() ? panel.ui.defaultFile : options.scriptFile;
    const std::string presets = presetsFolder(executableFolder());
    if (!presets.empty())
        panel.ui.presets = listPresets(presets, &panel.ui.presetProblems);
    for (const std::string& problem : panel.ui.presetProblems)
        std::fprintf(panel.ui.err, "plasticarium-panel: preset left out: %s\n", problem.c_str());
    panel.ui.sessionsFolder = sessionsFolder(userDataHome().c_str(), std::getenv("HOME"));
    panel.ui.picturesFolder =
        picturesFolder(options.picturesFolder, userPicturesFolder(), std::getenv("HOME"));
    panel.ui.framesToDraw = FramesAfterInput;
    if (const char* file = std::getenv("PLASTICARIUM_PANEL_PLACES"))
        panel.ui.placesFile = file;
    panel.ui.viewerWidth = options.viewerWidth;
    panel.ui.viewerHeight = options.viewerHeight;
    if (options.launch) {
        // The viewer opens its window where the panel opens its own.
        if (!options.display.empty())
            setEnvironmentVariable("DISPLAY", options.display);
        // A second launch of the user whose session it is: the session's
        // panel, open already, comes to the front rather than a second one
        // opening over it. Another user's launch joins with a panel of its
        // own, as a guest.
        if (launchSession() == LaunchedSession && !panel.ui.sessionKey.empty() &&
            bringWindowToFront(PanelTitle)) {
            say("the session's panel is open already: brought to the front");
            return 0;
        }
    }

    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    if (!options.geometryGiven) {
        glutInitWindowPosition(panelX(options), PanelY);
        glutInitWindowSize(PanelWidth, PanelHeight);
    }
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    glutCreateWindow(PanelTitle);
    glutIgnoreKeyRepeat(0);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    setUpPanelLook(FontPixels);
    ImGui_ImplGLUT_Init();
    ImGui_ImplOpenGL2_Init();
    glutDisplayFunc(onDisplay);
    glutReshapeFunc(onReshape);
    glutMouseFunc(onMouse);
    glutMotionFunc(onMotion);
    glutPassiveMotionFunc(onMotion);
    glutMouseWheelFunc(onWheel);
    glutKeyboardFunc(onKeyboard);
    glutKeyboardUpFunc(onKeyboardUp);
    glutSpecialFunc(onSpecial);
    glutSpecialUpFunc(onSpecialUp);
    glutCloseFunc(onClose);
    ImGui::GetIO().DisplaySize = ImVec2(PanelWidth, PanelHeight);

    drawFrame();
    std::fprintf(panel.ui.out, "plasticarium-panel: window 0x%lx ready\n", currentWindowId());
    std::fflush(panel.ui.out);

    while (panel.ui.running) {
        glutMainLoopEvent();
        if (!panel.ui.running)
            break;
        serviceConnection(&panel);
        recordingPass(&panel, panelNowMs());
        // Quit all: once the viewer and the hub have closed the link.
        if (panel.ui.closeAfterQuit && panel.phase == PhaseLost)
            break;
        if (panel.ui.startWanted) {
            panel.ui.startWanted = false;
            panel.error.clear();
            launchSession();
            panel.changed = true;
        }
        if (panel.changed || panel.ui.framesToDraw > 0) {
            drawFrame();
            continue;
        }
        double now = panelNowMs();
        double wake = nextWakeMs(panel, now);
        int timeout = wake < 0 ? -1 : static_cast<int>(wake - now) + 1;
        if (panel.ui.recording && (timeout < 0 || timeout > FilmPassMs))
            timeout = FilmPassMs;
        waitForEvents(panel.link.socket, panel.session.link.socket, pendingConnect(panel), timeout);
    }
    // An orderly close: the viewer runs on, as it does when any client leaves.
    // The window and its context are gone by now, so the OpenGL side of
    // ImGui is left to the process's end.
    closeConnection(&panel);
    ImGui_ImplGLUT_Shutdown();
    ImGui::DestroyContext();
    return 0;
}
