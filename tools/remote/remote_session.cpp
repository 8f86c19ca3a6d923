/*
 * Carries out one parsed line at a time: runLine either does the work on this side, as for marks,
 * pauses and pictures, or encodes a message, sends it and waits for the reply that the model says
 * is due. The session's model stands for the viewer's state, so it is advanced after each send,
 * and marked unknown when a reply that had to come does not. While a film is being made, lines and
 * sweep steps that send something also leave a frame, taken once the viewer has drawn it. A step
 * that fails reports itself through fail, and its false is passed up to the caller.
 */
#include "tools/remote/remote_session.h"

#include <chrono>
#include <thread>

#include "protocol/watch_lines.h"
#include "platform/window_capture.h"
#include "platform/file_write.h"
#include "tools/client/drawn_wait.h"
#include "tools/client/hub_picture.h"
#include "tools/client/message_encode.h"
#include "tools/client/png_file.h"
#include "tools/client/shape_request.h"

namespace {

using Clock = std::chrono::steady_clock;

// The viewer's window title.
const char* const ViewerTitle = "Plasticarium";

// Taken from the steady clock, so setting the system's time does not disturb a film. The zero
// point is arbitrary: only differences between two values mean anything.
double nowMs()
{
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// Returns false every time, so that a caller can report and give up in one statement. Lines of a
// script are named by number, typed ones by their text alone.
bool fail(RemoteSession* session, const ScriptLine& line, const std::string& why)
{
    reportBadLine(session, session->atPrompt ? line.text + ": " + why
                                             : badLineText(line.number, line.text, why));
    return false;
}

// Bytes that came although nothing was due: the model would be wrong if they
// were taken for the next reply, so they are shown and dropped.
void dropUnexpected(RemoteSession* session)
{
    ViewerLink* link = &session->link;
    // A wait of 0 takes just what has already arrived; the loop goes on until nothing more is
    // ready, and the bytes gather in link->pending.
    while (linkReceive(link, 0) == LinkGotBytes) {
    }
    if (link->pending.empty())
        return;
    // With the state unknown, nothing can be called unexpected: the bytes stay in pending and are
    // not thrown away.
    if (session->model.known) {
        std::fprintf(session->err, "unexpected bytes from the viewer: %s\n",
                     watchEscape(link->pending).c_str());
        std::fflush(session->err);
        link->pending.clear();
    }
}

// Leaves the model alone. After a send that worked the caller has to advance it with followMessage
// or followCommand, or later messages and replies are worked out from an old state.
bool sendMessage(RemoteSession* session, const ScriptLine& line, const std::string& message)
{
    if (!linkSend(&session->link, message))
        return fail(session, line, "the connection to the viewer is gone");
    return true;
}

// The window as the viewer has drawn every message sent so far.
bool drawnPicture(RemoteSession* session, const ScriptLine& line, RgbPicture* picture)
{
    std::string why;
    bool proven = true;
    // A message that has been sent need not be on the screen yet; captured without this wait, the
    // picture could show the window as it was before the last line.
    if (!waitUntilDrawn(&session->link, &session->model, session->replyTimeoutMs, &proven, &why)) {
        return fail(session, line, why);
    }
    if (!captureWindow(ViewerTitle, picture, &why)) {
        return fail(session, line,
                    "cannot read the viewer's window: " + why +
                        " (the picture is read from this machine's display, where the viewer's "
                        "window must be shown)");
    }
    return true;
}

// filmOffer tells through added whether it took the picture, which does not matter here. On
// failure the film is abandoned and filming cleared, so later lines offer no more frames and
// endFilm has nothing left to finish.
bool offerFrame(RemoteSession* session, const ScriptLine& line, const RgbPicture& picture)
{
    bool added = false;
    std::string why;
    if (!filmOffer(&session->film, picture, nowMs(), &added, &why)) {
        session->filming = false;
        filmAbandon(&session->film);
        return fail(session, line, why);
    }
    return true;
}

// A frame of what the line sent, once the viewer has drawn it.
bool filmFrame(RemoteSession* session, const ScriptLine& line)
{
    // Succeeds without a film, so callers need not ask whether one is being made.
    if (!session->filming)
        return true;
    RgbPicture picture;
    return drawnPicture(session, line, &picture) && offerFrame(session, line, picture);
}

// A pause; while a film is being made, each change the window reports
// meanwhile (another client's, through a hub) is offered as a frame.
bool pause(RemoteSession* session, const ScriptLine& line, int milliseconds)
{
    if (milliseconds <= 0)
        return true;
    // With no film to feed, or no reports from the window, there is nothing to do but sleep.
    if (!session->filming || !session->watching) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return true;
    }
    // The deadline is fixed once, so the time spent on frames counts as part of the pause: of 500
    // ms, with a frame finished at 200 ms, the next wait gets 300.
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const int left = millisecondsUntil(deadline);
        if (left <= 0)
            return true;
        const WindowWait waited = waitWindowChange(&session->watch, left, -1);
        // A window that is gone does not fail the pause: the watch is closed, and the rest of the
        // time is slept out so that the script keeps its timing.
        if (waited == WindowGone) {
            closeWindowWatch(&session->watch);
            session->watching = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(millisecondsUntil(deadline)));
            return true;
        }
        if (waited == WindowChanged) {
            RgbPicture picture;
            std::string why;
            // A capture that fails is passed over, since the next change brings another chance. A
            // refused frame ends the pause with false, because offerFrame has then given up the
            // film.
            if (captureWindow(ViewerTitle, &picture, &why) && !offerFrame(session, line, picture))
                return false;
        }
    }
}

bool runSweep(RemoteSession* session, const ScriptLine& line)
{
    for (int code : sweepCodes(line.command)) {
        const std::string step = encodeSweepStep(line.command, code);
        if (!sendMessage(session, line, step))
            return false;
        // Followed step by step, so that a sweep cut short by a failure leaves the model at the
        // last step sent. The frame comes before the pause, and stepMs is added to the time the
        // frame takes.
        followMessage(&session->model, step);
        if (!filmFrame(session, line) || !pause(session, line, line.command.stepMs))
            return false;
    }
    return true;
}

// Through a hub the hub takes the picture, beside the viewer, once it has
// forwarded everything this link sent and seen it drawn.
bool takeHubPicture(RemoteSession* session, const ScriptLine& line)
{
    std::string png;
    std::string why;
    // The hub is told how many whole messages this link has sent, so that it can tell when all are
    // forwarded: three times MessageLength in bytes gives 3.
    const long sent = session->link.sentBytes / static_cast<long>(MessageLength);
    if (!askHubPicture(session->hubHost, session->hubWatchPort, session->hubClient, sent,
                       HubPictureTimeoutMs, &png, &why))
        return fail(session, line, why);
    int width = 0;
    int height = 0;
    // Looked at before anything is written, so a damaged answer does not replace a file at the
    // target path. The size is also what the report below prints.
    if (!pngSize(png, &width, &height))
        return fail(session, line, "the hub's picture is no whole PNG file");
    if (!writeWholeFile(line.command.path, png, NewFileShared, &why))
        return fail(session, line, why);
    std::fprintf(session->err, "picture %s: %d x %d\n", line.command.path.c_str(), width, height);
    std::fflush(session->err);
    return true;
}

bool takePicture(RemoteSession* session, const ScriptLine& line)
{
    // captureWindow reads this machine's display, while behind a hub the viewer may run on
    // another.
    if (session->throughHub)
        return takeHubPicture(session, line);
    RgbPicture picture;
    if (!drawnPicture(session, line, &picture))
        return false;
    std::string why;
    if (!writePngFile(line.command.path, picture, &why))
        return fail(session, line, why);
    std::fprintf(session->err, "picture %s: %d x %d\n", line.command.path.c_str(), picture.width,
                 picture.height);
    std::fflush(session->err);
    return true;
}

// Works from the model and the path alone: nothing is sent and the viewer is not asked, so the
// shape is as right as the model is.
bool writeShapeOf(RemoteSession* session, const ScriptLine& line)
{
    std::string summary;
    std::string why;
    if (!writeShape(session->model, line.command.path, &summary, &why))
        return fail(session, line, why);
    std::fprintf(session->err, "%s\n", summary.c_str());
    std::fflush(session->err);
    return true;
}

// Opens the film, tries to watch the window, then takes the first picture. A watch that cannot be
// had is no error, so its reason is not reported. A first picture that fails undoes the film,
// since filming has been set by then.
bool startFilm(RemoteSession* session, const ScriptLine& line)
{
    std::string why;
    if (!filmStart(&session->film, line.command.path, line.command.fps, &why))
        return fail(session, line, why);
    session->filming = true;
    // Without the window's reports (Windows, an X server without Damage) a
    // film has a frame after each line and each sweep step alone.
    session->watching = watchWindowChanges(ViewerTitle, &session->watch, &why);
    RgbPicture start;
    if (!drawnPicture(session, line, &start)) {
        session->filming = false;
        filmAbandon(&session->film);
        return false;
    }
    // The film opens on the window with everything sent before this line already drawn.
    filmBegin(&session->film, start);
    return true;
}

bool finishFilm(RemoteSession* session, const ScriptLine& line)
{
    // The closing frame must be taken while filming is still set; filmFrame does nothing once it
    // is cleared.
    if (!filmFrame(session, line))
        return false;
    // Cleared before filmFinish, so that a film that cannot be finished is not tried again by a
    // later endFilm.
    session->filming = false;
    if (session->watching) {
        closeWindowWatch(&session->watch);
        session->watching = false;
    }
    std::string why;
    if (!filmFinish(&session->film, nowMs(), &why))
        return fail(session, line, why);
    std::fprintf(session->err, "film %s: %d frame%s\n", session->film.target.c_str(),
                 session->film.frames, session->film.frames == 1 ? "" : "s");
    std::fflush(session->err);
    return true;
}

// Waits according to what is due. A missing reply is a failure for ReplyOne alone; ReplyMaybe
// accepts silence after the full timeout, and ReplyNone does not wait.
bool receiveDue(RemoteSession* session, const ScriptLine& line, ReplyExpectation expectation)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(session->replyTimeoutMs);
    std::string reply;
    switch (expectation) {
    case ReplyOne: {
        WaitOutcome outcome = linkAwaitReply(&session->link, session->replyTimeoutMs, &reply);
        if (outcome == GotReply) {
            printReply(session, reply);
            return true;
        }
        // A late reply would be mistaken for the next one: trust nothing more.
        session->model.known = false;
        if (outcome == ConnectionGone)
            return fail(session, line, "the viewer closed the connection before replying");
        char why[160];
        std::snprintf(why, sizeof why, "no reply within %g s (%s)",
                      session->replyTimeoutMs / 1000.0,
                      session->throughHub ? "another client of the hub may have changed the "
                                            "mode since this one joined"
                                          : "the viewer answers only its first client; is a "
                                            "session's hub in front of it?");
        return fail(session, line, why);
    }
    case ReplyMaybe:
        if (linkAwaitReply(&session->link, session->replyTimeoutMs, &reply) == GotReply)
            printReply(session, reply);
        return true;
    // All replies share one deadline, so the number of them does not stretch the wait: with 2000
    // ms and replies at 500 and 1200 ms, the last wait gets 800 ms. While the link holds, such a
    // line takes the whole timeout, as nothing marks the last reply.
    case ReplyCollect:
        while (linkAwaitReply(&session->link, millisecondsUntil(deadline), &reply) == GotReply)
            printReply(session, reply);
        // A piece of a reply left at the deadline is still something that
        // arrived: show it rather than hold it back.
        if (!session->link.pending.empty()) {
            printReply(session, session->link.pending);
            session->link.pending.clear();
        }
        return true;
    case ReplyNone:
        return true;
    }
    return true;
}

// Through a hub a quit ends the session only when this client owns it: the
// hub closes the link once the viewer has ended, and refuses a guest's quit,
// which must not pass for done.
bool awaitSessionEnd(RemoteSession* session, const ScriptLine& line)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(session->replyTimeoutMs);
    for (;;) {
        const int left = millisecondsUntil(deadline);
        // Here a closed link is the success that is waited for. It is tested before the time left,
        // so a close that has already arrived still counts when the deadline has passed.
        if (linkReceive(&session->link, left) == LinkGone)
            return true;
        // Bytes that come meanwhile answer nothing that is due, and must not be left for a later
        // line to take as its reply.
        session->link.pending.clear();
        if (left <= 0) {
            // Takes back what followCommand noted for the quit; the session is still running, and
            // the prompt goes on by this flag.
            session->model.ended = false;
            return fail(session, line,
                        "the session did not end: its hub refuses a guest's quit (only the "
                        "session's owner may end it)");
        }
    }
}

}  // namespace

// With --progress the replies are still awaited by receiveDue, so the timing and the failures are
// the same; they are just not printed. The flush lets a program reading a pipe see each reply as
// it comes.
void printReply(RemoteSession* session, const std::string& reply)
{
    if (session->progress)
        return;
    std::fprintf(session->out, "%s\n", watchEscape(reply).c_str());
    std::fflush(session->out);
}

void reportBadLine(RemoteSession* session, const std::string& report)
{
    std::fprintf(session->err, "%s\n", report.c_str());
    std::fflush(session->err);
}

// Does nothing without a film, so a quit, the end of a prompt and the end of a script can each
// call it. No written line stands behind this ending, so one is made up for finishFilm to report
// against.
bool endFilm(RemoteSession* session)
{
    if (!session->filming)
        return true;
    ScriptLine ending;
    ending.text = "film end";
    ending.command.kind = CommandFilm;
    std::fprintf(session->err, "film %s ends with the script\n", session->film.target.c_str());
    return finishFilm(session, ending);
}

// Expects a line that has been parsed and checked. Kinds handled on this side return from within
// the switch; quit and the remaining kinds leave it for the message path below.
bool runLine(RemoteSession* session, const ScriptLine& line)
{
    const ScriptCommand& command = line.command;
    switch (command.kind) {
    case CommandMark:
        if (!session->progress) {
            std::fprintf(session->out, "mark %s\n", command.bytes.c_str());
        } else if (session->marks > 0) {
            // The count goes up before it is printed, so the first of three marks reads "stage 1
            // of 3".
            std::fprintf(session->out, "stage %d of %d: %s\n", ++session->marksDone, session->marks,
                         command.bytes.c_str());
        } else {
            std::fprintf(session->out, "stage %d: %s\n", ++session->marksDone,
                         command.bytes.c_str());
        }
        std::fflush(session->out);
        return true;
    case CommandWait:
        return pause(session, line, command.number);
    case CommandSweep:
        return runSweep(session, line);
    case CommandPicture:
        return takePicture(session, line);
    case CommandFilm:
        // A film command with a path starts a film; without one it ends the film being made.
        return command.path.empty() ? finishFilm(session, line) : startFilm(session, line);
    case CommandShape:
        return writeShapeOf(session, line);
    case CommandQuit:
        // The film ends with what the viewer showed last.
        if (!endFilm(session))
            return false;
        break;
    default:
        break;
    }
    // Reply and message both depend on the state before the command, so they are worked out ahead
    // of followCommand. Old bytes are dropped before the send, so that what arrives afterwards can
    // be taken as the reply.
    ReplyExpectation expectation = expectedReply(session->model, command);
    if (expectation != ReplyNone)
        dropUnexpected(session);
    // An absolute command the viewer already satisfies sends nothing.
    const std::string message = messageFor(session->model, command);
    if (!message.empty() && !sendMessage(session, line, message))
        return false;
    followCommand(&session->model, command);
    // A quit sent straight to a viewer skips this and goes on to receiveDue like other commands.
    if (command.kind == CommandQuit && session->throughHub)
        return awaitSessionEnd(session, line);
    if (!receiveDue(session, line, expectation))
        return false;
    // Without a message the window has not changed through this line, so no frame is due.
    return message.empty() || filmFrame(session, line);
}
