#pragma once
// The panel's whole state in one record, PanelState, handed to every
// function that acts on it: the viewer's state as the panel follows it, the
// messages waiting to go, the replies due and what each one is for, the
// connection's phase and what the window says about it, the record of what
// was sent, the script playing, and what the window keeps of its own. Types
// only: each part's functions live in the file that owns that part
// (panel_model -> panel_outbox -> panel_player -> panel_link ->
// panel_controls -> panel_files -> panel_keys -> panel_ui), so the unit
// tests drive it exactly as the window does.

#include <cstddef>
#include <cstdio>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "platform/window_changes.h"
#include "protocol/protocol.h"
#include "tools/client/film_recorder.h"
#include "tools/client/script.h"
#include "tools/client/session_follow.h"
#include "tools/client/session_record.h"
#include "tools/client/viewer_link.h"
#include "tools/client/viewer_model.h"
#include "tools/panel/panel_presets.h"

enum LinkPhase {
    PhaseConnecting,  // nothing listens yet (or the last try failed): trying again
    PhaseHandshake,   // connected; the start state and two queries are out
    PhaseReady,       // the viewer answered: the controls work
    PhaseUnheard,     // connected, but no answer: another client holds the viewer
    PhaseLost,        // the viewer went away; trying to connect again
};

// What a reply that is due will mean, so that it lands where it belongs.
enum ReplyPurpose {
    ReplyForHandshake,  // the start state's centre, then its amount
    ReplyForParameter,  // taper/bend: the code of the parameter now edited
    ReplyForPoint,      // surface/ffd: the code of the coordinate now selected
    ReplyForRaw,        // a script's raw bytes: whatever comes is shown
};

struct DueReply {
    ReplyPurpose purpose = ReplyForParameter;
    int mode = 0;
    int parameter = 0;  // ReplyForParameter: 0 amount, 1 centre
    int point = 0;
    int coord = 0;
    double sentMs = 0;
    // The count of mode changes queued before it: a reply from before a
    // reset must not land after it.
    int epoch = 0;
    bool fromScript = false;  // a script's own query: its reply goes in the log
    bool optional = false;    // the state is unknown: it may not come
    std::string asked;        // the command, as a script line
};

// Which latest-value-wins slot a message fills while a slider is dragged.
enum Coalesce { CoalesceNone, CoalesceElevation, CoalesceAzimuth, CoalesceValue };

struct Outgoing {
    ScriptCommand command;
    // Pacing queries that change nothing are not part of what was done, so
    // a recording leaves them out.
    bool record = true;
    // The first message of a group that goes out together (a value and the
    // queries that confirm it); the pace applies between groups.
    bool groupStart = true;
    Coalesce coalesce = CoalesceNone;
    bool hasReply = false;
    DueReply reply;
};

struct RecordedCommand {
    double atMs = 0;
    ScriptCommand command;
};

// A script being played through the panel's connection.
struct ScriptPlayer {
    bool playing = false;
    std::vector<ScriptLine> lines;
    size_t next = 0;
    double resumeAtMs = 0;  // a wait or a sweep step holds the next line until then
    // The codes of the sweep in progress, and the next to send.
    std::vector<int> sweep;
    size_t sweepNext = 0;
    std::string name;
};

// Which slider the arrow keys move.
enum PanelFocus { FocusValue, FocusElevation, FocusAzimuth };

// Where a named control was drawn in the last frame, in window pixels, so
// that a test can find it as a person finds it on screen.
struct ControlPlace {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
    std::string text;  // what it shows: a slider's label, on/off, a message
};

// A question the window asks before it acts, answered with y or n.
enum PanelQuestion { QuestionNone, QuestionQuit, QuestionOverwrite };

// What the window keeps of its own besides what it shows of the viewer.
struct PanelUi {
    PanelFocus focus = FocusValue;
    std::string scriptFile;
    PanelQuestion question = QuestionNone;
    // The file Play read last, which Save never writes over, and the one
    // this panel wrote last, which it may write again without asking.
    std::string playedFile;
    std::string savedFile;
    // The file in the user's data folder, whose folder Save makes.
    std::string defaultFile;
    // Where Save picture writes (made when missing).
    std::string picturesFolder;
    // Where Save session writes (made when missing; "" when no data folder
    // is known).
    std::string sessionsFolder;
    // Record animation (f): the film being made into the pictures folder,
    // and the window's change reports it takes its frames from.
    FilmRecorder film;
    bool recording = false;
    WindowWatch filmWatch;
    bool filmWatching = false;
    // The Presets menu, read at the start, and why some could not be read.
    std::vector<Preset> presets;
    std::vector<std::string> presetProblems;
    bool presetsOpen = false;
    // The bad lines of the last script that was refused.
    std::vector<std::string> problems;
    std::string notice;
    // The lattice layer whose tab was last opened for the selected point,
    // so that a selection moved there by key opens its tab once.
    int shownLayer = -1;
    // The controls as drawn in the last frame, and the file a driving test
    // reads them from ("" when none), with what it holds now.
    std::vector<ControlPlace> places;
    std::string placesFile;
    std::string placesWritten;
    // The button presses and releases and the key presses and releases
    // (modifier keys left out) handled so far, each counted once a whole
    // frame has been drawn after the one that handled it: the test that
    // sent them waits for the count before it looks.
    unsigned long inputsTaken = 0;
    // Where this panel's messages go: its standard output and error, or the
    // log file it writes to when it has none ("" then: no log), which the
    // programs it starts then write logs beside.
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    std::string logFile;
    // This panel started the session (--launch): Quit viewer may end it
    // whole, and Start viewer starts a new one.
    bool launched = false;
    // The key of the session --launch started or joined, read from its key
    // file: shown to the hub to own the session, never on screen or in a log.
    std::string sessionKey;
    // The size a viewer started from here opens at (--size).
    int viewerWidth = 0;
    int viewerHeight = 0;
    bool closeAfterQuit = false;
    bool startWanted = false;
    // Frames still to draw after input: ImGui settles hover and active
    // looks a frame after the input that changed them.
    int framesToDraw = 0;
    bool running = true;
};

// A picture asked of the hub (F12 while following it): asked on the watch
// (`picture ID SENT`) once the messages queued before the press have gone,
// named, as a local one, by the moment and the mode of the press.
struct HubPictureAsk {
    // Its line has gone on the watch, asking for the picture once the hub
    // has taken `sent` messages of this panel's link.
    bool asked = false;
    long sent = 0;
    std::time_t when = 0;
    int mode = 0;
    // When the panel stops waiting for the answer.
    double giveUpMs = 0;
};

// Through the session hub: the hub's watch port tells every message of
// every client, so the panel follows the session, not only its own link.
struct HubSession {
    // Where the watch is looked for (0: a direct link, none is).
    int watchPort = 0;
    // The watch answered as a hub's and tells this session.
    bool watching = false;
    // What the watch has told: the forwarded state, the clients, which is
    // this panel's link, the owner.
    SessionFollower follower;
    ViewerLink link;  // the watch's socket
    // The claim to own the session, waiting to go on the watch, and the
    // client it was made for (-1: none since the owner's place came free).
    std::string claimOut;
    int claimedAs = -1;
    // The pictures asked of the hub and not yet answered, oldest first.
    std::deque<HubPictureAsk> pictures;
    // Its connect is under way, and when the panel gives up on it.
    bool connectPending = false;
    double connectGiveUpMs = 0;
    // Save session: the state the watch told at the join, then every
    // message the viewer took since, from whichever client, as a script
    // (tools/client/session_record.h); kept to SessionSaveLimit bytes.
    SessionRecord saveRecord;
    std::string saveText;
    bool saveFull = false;
};

// The most Save session keeps: hours of the busiest session.
constexpr std::size_t SessionSaveLimit = 16 << 20;

struct PanelState {
    // The viewer's state as the panel follows it: every message it sent
    // (or, through a hub, every message of every client), by the viewer's
    // own rules, held as the codes that set it.
    ViewerModel model;
    LinkPhase phase = PhaseConnecting;
    double phaseSinceMs = 0;
    double nextConnectMs = 0;
    // A connect is under way, and when the panel gives up on its address.
    bool connectPending = false;
    double connectGiveUpMs = 0;
    std::string host = "127.0.0.1";
    int port = DefaultPort;

    std::deque<Outgoing> outbox;
    std::deque<DueReply> due;
    int modeEpoch = 0;
    double lastGroupMs = -1e9;
    int lastGroupLength = 0;
    // One viewer frame, as measured from two replies to back-to-back
    // queries; it paces what has no reply to wait for.
    double frameMs = 20;
    double firstHandshakeReplyMs = -1;

    // The recording: the state it began from (it begins by setting all of
    // it), what was sent since, and whether its pauses keep real time
    // rather than being capped at MaxRecordedWaitMs.
    ViewerModel recordFrom;
    double recordFromMs = 0;  // negative: from the next tick
    std::vector<RecordedCommand> recorded;
    bool recordRealTime = false;
    ScriptPlayer player;
    // Undo and redo: the states before the panel's own changes, and the
    // slider whose drag is the step in progress.
    std::vector<ViewerModel> undoStates;
    std::vector<ViewerModel> redoStates;
    Coalesce undoRun = CoalesceNone;
    // A mode change sends the camera back as it was (the viewer resets it).
    bool keepCamera = true;
    // A value went to the taper or bend centre since the last mode change:
    // code 499 then means the centre -0.002, not the rest value 0.
    bool centreTouched = false;
    // The socket to the viewer (or to the hub in front of it).
    ViewerLink link;
    HubSession session;

    // What the window shows: the state of the link, the last error, and a
    // log of the replies and the scripts' marks.
    std::string status;
    std::string error;
    std::vector<std::string> log;
    // The viewer's last reply and what it answered, the clock time it came
    // at ("14:03:12"), and what it was about with the state then: the line
    // shows only while that part of the state is as it was.
    std::string lastReply;
    std::string lastReplyAt;
    DueReply lastReplyFor;
    ViewerModel lastReplyModel;
    // Set whenever something the window shows has changed.
    bool changed = true;

    PanelUi ui;
};

// How long the panel waits for a due reply before it says so, and for the
// first answer before it says another client holds the viewer.
constexpr double ReplyTimeoutMs = 5000;
constexpr double HandshakeTimeoutMs = 8000;
constexpr double ConnectRetryMs = 500;
// How long one address may leave a connect unanswered (a host behind a
// firewall that drops packets) before the next is tried.
constexpr double ConnectPatienceMs = 3000;
// A recording's longest pause unless it keeps real time: a minute spent
// thinking is no part of what a replay should show.
constexpr double MaxRecordedWaitMs = 2000;
