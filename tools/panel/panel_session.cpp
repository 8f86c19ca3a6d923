/*
 * Keeps the panel's state in step with a session that several clients share through a hub.
 * sessionWatchOpened starts the follower, sessionBytes cuts what arrives into lines, and
 * sessionLine passes each to the follower, logs what others did and rebuilds state->model from the
 * result. The same lines feed the saved record and decide when the panel claims the owner's place.
 * Pictures go through a queue of their own: sessionAskPicture adds one, sessionPictureLines asks
 * for it once the outbox is empty, and it leaves the queue by an answer or by failing.
 */
#include "tools/panel/panel_session.h"

#include <algorithm>
#include <ctime>

#include "protocol/protocol.h"
#include "protocol/session_ports.h"
#include "protocol/watch_lines.h"
#include "tools/client/hub_picture.h"
#include "tools/client/script_command.h"
#include "tools/client/session_record.h"
#include "tools/client/viewer_model.h"
#include "tools/panel/panel_outbox.h"
#include "tools/panel/panel_pictures.h"

namespace {

void adoptSession(PanelState* state, double nowMs)
{
    if (!followerJoined(state->session.follower) || state->phase == PhaseReady)
        return;
    sessionRebuildModel(state);
    state->error.clear();
    setLinkPhase(state, PhaseReady, nowMs);
    state->status =
        "following the session at the hub " + state->host + ":" + std::to_string(state->port);
    // Only while nothing is recorded: once messages are there, a later join must not move the
    // state the recording begins from.
    if (state->recorded.empty()) {
        state->recordFrom = state->model;
        state->recordFromMs = nowMs;
    }
}

std::string clientName(int client)
{
    return "client " + std::to_string(client);
}

// What another client's message does to what the panel keeps of its own.
void othersMessage(PanelState* state, const WatchLine& line)
{
    if (line.bytes.empty())
        return;
    const int kind = protocolDecodeByte(static_cast<unsigned char>(line.bytes[0]));
    // The forwarded state rather than state->model, which also holds this panel's commands still
    // waiting in the outbox.
    const ViewerModel& before = state->session.follower.forwarded;
    if (kind == SetModeKind) {
        state->centreTouched = false;
        // The replies this panel waits for belong to a state that is gone.
        state->modeEpoch += 1;
    } else if (kind == SetValueKind && (before.mode == ModeTaper || before.mode == ModeBend) &&
               before.centreSelected) {
        state->centreTouched = true;
    }
}

// A panel that holds the session's key takes the owner's place whenever it
// is free.
void claimIfFree(PanelState* state)
{
    HubSession* session = &state->session;
    const SessionFollower& follower = session->follower;
    // sessionLine comes here again and again, so claimedAs keeps the panel from repeating its
    // claim under the same number. It is reset when the hub reports no owner and when a new watch
    // opens.
    if (state->ui.sessionKey.empty() || !followerJoined(follower) || follower.owner >= 0 ||
        session->claimedAs == follower.me)
        return;
    session->claimOut += watchClaimLine(follower.me, state->ui.sessionKey);
    session->claimedAs = follower.me;
}

// Save session's record: the state once the watch has told it whole, then
// every message the viewer took, whoever sent it.
void keepForSave(PanelState* state, const WatchLine& line, double nowMs)
{
    HubSession* session = &state->session;
    if (line.kind == WatchReady) {
        // Filling saveText is what opens the record: as long as it is empty, messages are not
        // kept.
        session->saveText =
            recordBegin(&session->saveRecord, session->follower.forwarded, nowMs,
                        "A Plasticarium session at the hub " + state->host + ":" +
                            std::to_string(state->port) + ", saved by plasticarium-panel");
        session->saveFull = false;
        return;
    }
    if (line.kind != WatchSend || session->saveText.empty() || session->saveFull)
        return;
    session->saveText += recordMessage(&session->saveRecord, line.bytes, nowMs);
    // Tested after the append, so the text can pass the limit by the last message and the note
    // added below.
    if (session->saveText.size() >= SessionSaveLimit) {
        session->saveFull = true;
        session->saveText += "# the panel kept no more of the session\n";
        // The shift turns bytes into MB: 8388608 >> 20 is 8.
        addLog(state, "Save session keeps no more of the session: " +
                          std::to_string(SessionSaveLimit >> 20) + " MB of it are kept");
    }
}

// As many as the hub keeps waiting for one watcher.
constexpr size_t MostPicturesWaiting = 4;

// Every picture still waiting fails, for `why`; false when none waited.
bool failPictures(PanelState* state, const std::string& why)
{
    std::deque<HubPictureAsk>* pictures = &state->session.pictures;
    if (pictures->empty())
        return false;
    const size_t count = pictures->size();
    pictures->clear();
    state->error =
        std::string(count == 1 ? "cannot save a picture: " : "cannot save the pictures asked: ") +
        why;
    state->changed = true;
    return true;
}

// The hub's answer to the oldest picture asked, when it is one.
void pictureAnswer(PanelState* state, const WatchLine& line)
{
    HubSession* session = &state->session;
    if (session->pictures.empty() || line.number != session->follower.me || line.values.empty())
        return;
    const HubPictureAsk ask = session->pictures.front();
    // Only the oldest picture can be answered. An answer whose count differs from the one asked
    // with, such as a late one for a picture already given up, is dropped and leaves the queue as
    // it is.
    if (!ask.asked || line.values[0] != ask.sent)
        return;
    session->pictures.pop_front();
    if (line.kind == WatchPicture) {
        savePictureFile(state, line.bytes, ask.when, ask.mode);
        return;
    }
    state->error = "cannot save a picture: the hub could not take it: " + line.text;
    state->changed = true;
}

bool isQuit(const std::string& message)
{
    // The cast matters where char is signed: a byte above 127 would otherwise compare as a
    // negative number.
    return !message.empty() && static_cast<unsigned char>(message[0]) == QuitByte;
}

}  // namespace

int watchPortFor(int port)
{
    return sessionWatchPortFor(port);
}

bool sessionFollowing(const PanelState& state)
{
    return state.session.watching;
}

void sessionWatchOpened(PanelState* state, const std::string& localName, double nowMs)
{
    HubSession* session = &state->session;
    session->watching = true;
    followerStart(&session->follower, localName);
    // What an earlier watch left behind goes: its record, a claim not yet sent and the number
    // claimed under, so that the panel can claim again under the number it has in this session.
    session->saveText.clear();
    session->saveFull = false;
    session->claimOut.clear();
    session->claimedAs = -1;
    failPictures(state, "the panel joined the session again before the hub answered");
    state->status = "connected to the hub at " + state->host + ":" + std::to_string(state->port) +
                    "; reading the session's state";
    state->phaseSinceMs = nowMs;
    state->changed = true;
}

void sessionBytes(PanelState* state, const std::string& bytes, double nowMs)
{
    SessionFollower* follower = &state->session.follower;
    followerTake(follower, bytes);
    std::string line;
    // The bytes may hold several lines or only part of one; watching is tested before each line is
    // taken.
    while (state->session.watching && followerNextLine(follower, &line))
        sessionLine(state, line, nowMs);
}

void sessionLine(PanelState* state, const std::string& text, double nowMs)
{
    HubSession* session = &state->session;
    if (!session->watching)
        return;
    SessionFollower* follower = &session->follower;
    const int me = follower->me;
    const WatchLine peek = parseWatchLine(text);
    // Before the follower takes it: the state before the message counts.
    if (peek.kind == WatchSend && peek.number != me)
        othersMessage(state, peek);
    const WatchLine line = followerLine(follower, text);
    keepForSave(state, line, nowMs);
    // follower->me is read again here rather than taken from the copy above, as followerLine may
    // have changed it.
    const bool others = line.number != follower->me;
    switch (line.kind) {
    case WatchBroken:
        addLog(state, "the hub's watch said something the panel cannot read: " + line.problem);
        return;
    case WatchJoin:
        if (others && follower->ready)
            addLog(state, clientName(line.number) + " joined from " + line.text);
        break;
    case WatchSend:
        if (others)
            addLog(state, clientName(line.number) + " sent " + watchEscape(line.bytes));
        break;
    case WatchReply:
        if (others)
            addLog(state, clientName(line.number) + " got " + watchEscape(line.bytes));
        return;
    case WatchRefuse:
        addLog(state, (others ? clientName(line.number) + "'s " : std::string("this panel's ")) +
                          watchEscape(line.bytes) + " was refused by the hub");
        // The session goes on after a refused quit, so the window must no longer close as if the
        // quit had worked.
        if (!others && isQuit(line.bytes)) {
            state->error = "the hub refused this panel's quit: only the session's owner may end "
                           "the session, and this panel is a guest";
            state->ui.closeAfterQuit = false;
        }
        break;
    case WatchOwner:
        // The place is free again, so claimIfFree below may claim once more, even under the same
        // number.
        if (line.number < 0)
            session->claimedAs = -1;
        if (follower->ready)
            addLog(state, line.number < 0 ? std::string("the session has no owner now")
                          : line.number == follower->me
                              ? std::string("this panel owns the session")
                              : clientName(line.number) + " owns the session");
        break;
    case WatchLeave:
        if (others)
            addLog(state, clientName(line.number) + " left");
        return;
    case WatchPicture:
    case WatchPictureFailed:
        pictureAnswer(state, line);
        return;
    default:
        break;
    }
    // Tried at each line that gets this far, since the follower may count as joined only after
    // several of them. Once the phase is PhaseReady adoptSession does nothing, and the rebuild
    // below keeps the model current.
    adoptSession(state, nowMs);
    if (followerJoined(*follower))
        sessionRebuildModel(state);
    claimIfFree(state);
    state->changed = true;
}

void sessionSent(PanelState* state, const std::string& message)
{
    // Raw bytes of a script may be any length; the hub forwards them as
    // whole messages.
    if (state->session.watching)
        followerSent(&state->session.follower, message);
}

void sessionWatchLost(PanelState* state, double nowMs)
{
    HubSession* session = &state->session;
    if (!session->watching)
        return;
    session->watching = false;
    // failPictures sets state->error, but that text stands only when the model had ended;
    // otherwise the error below replaces it and mentions the picture itself.
    const bool pictureLost =
        failPictures(state, "the hub's watch broke off before the picture came");
    if (!state->model.ended) {
        state->model.known = false;
        state->error = "the hub's watch broke off: the panel can no longer see what the others "
                       "do. Choose a mode to start again." +
                       std::string(pictureLost ? " (The picture asked of it did not come.)" : "");
    }
    (void)nowMs;
    state->changed = true;
}

void sessionRebuildModel(PanelState* state)
{
    ViewerModel model = followerModel(state->session.follower);
    // Waiting commands are replayed in queue order on top of the follower's state. If another
    // client sets a value to 3 while this panel's 7 for it is still in the outbox, the model goes
    // on showing 7, so the control does not jump back.
    for (const Outgoing& waiting : state->outbox)
        followCommand(&model, waiting.command);
    state->model = model;
    state->changed = true;
}

void sessionAskPicture(PanelState* state, double nowMs)
{
    // Set ahead of the checks, because the early returns change the error shown too.
    state->changed = true;
    HubSession* session = &state->session;
    if (!session->watching || !followerJoined(session->follower)) {
        state->error = "cannot save a picture: the panel has not yet joined the hub's session";
        return;
    }
    if (session->pictures.size() >= MostPicturesWaiting) {
        state->error = "cannot save a picture: " + std::to_string(MostPicturesWaiting) +
                       " are on their way from the hub already";
        return;
    }
    HubPictureAsk ask;
    // Time and mode are taken at the press, so they name the file by that moment even if the mode
    // changes before the answer. giveUpMs also runs from the press: the time the outbox needs to
    // empty counts against the timeout.
    ask.when = std::time(nullptr);
    ask.mode = state->model.mode;
    ask.giveUpMs = nowMs + HubPictureTimeoutMs;
    session->pictures.push_back(ask);
    state->error.clear();
    addLog(state, "asking the hub for a picture");
}

std::string sessionPictureLines(PanelState* state, long sentMessages)
{
    HubSession* session = &state->session;
    std::string lines;
    if (!state->outbox.empty() || !session->watching)
        return lines;
    // Pictures not yet asked for all get the same count in one call. Two presses made before the
    // outbox empties may both ask at 12, and their answers are then told apart by order alone.
    for (HubPictureAsk& ask : session->pictures) {
        if (ask.asked)
            continue;
        // The watch counts a client's messages in an int.
        ask.sent = std::min(sentMessages, 2147483647L);
        ask.asked = true;
        lines += watchPictureAskLine(session->follower.me, static_cast<int>(ask.sent));
    }
    return lines;
}

void sessionPictureTick(PanelState* state, double nowMs)
{
    const std::deque<HubPictureAsk>& pictures = state->session.pictures;
    // Each picture gets the same timeout and joins at the back, so the front one runs out first.
    // When it does, the whole queue fails with it, later pictures included.
    if (!pictures.empty() && nowMs >= pictures.front().giveUpMs)
        failPictures(state, "the hub did not answer within " +
                                std::to_string(HubPictureTimeoutMs / 1000) + " s");
}

double sessionPictureWakeMs(const PanelState& state)
{
    const std::deque<HubPictureAsk>& pictures = state.session.pictures;
    return pictures.empty() ? -1 : pictures.front().giveUpMs;
}
