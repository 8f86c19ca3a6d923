#include "tools/remote/remote_session.h"

#include <chrono>
#include <thread>

#include "protocol/watch_lines.h"
#include "tools/client/message_encode.h"

namespace {

using Clock = std::chrono::steady_clock;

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
    while (linkReceive(link, 0) == LinkGotBytes) {
    }
    if (link->pending.empty())
        return;
    if (session->model.known) {
        std::fprintf(session->err, "unexpected bytes from the viewer: %s\n",
                     watchEscape(link->pending).c_str());
        std::fflush(session->err);
        link->pending.clear();
    }
}

bool sendMessage(RemoteSession* session, const ScriptLine& line, const std::string& message)
{
    if (!linkSend(&session->link, message))
        return fail(session, line, "the connection to the viewer is gone");
    return true;
}

void pause(int milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool runSweep(RemoteSession* session, const ScriptLine& line)
{
    for (int code : sweepCodes(line.command)) {
        if (!sendMessage(session, line, encodeSweepStep(line.command, code)))
            return false;
        pause(line.command.stepMs);
    }
    return true;
}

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
        if (linkReceive(&session->link, left) == LinkGone)
            return true;
        session->link.pending.clear();
        if (left <= 0) {
            session->model.ended = false;
            return fail(session, line,
                        "the session did not end: its hub refuses a guest's quit (only the "
                        "session's owner may end it)");
        }
    }
}

}  // namespace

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

bool runLine(RemoteSession* session, const ScriptLine& line)
{
    const ScriptCommand& command = line.command;
    switch (command.kind) {
    case CommandMark:
        if (!session->progress) {
            std::fprintf(session->out, "mark %s\n", command.bytes.c_str());
        } else if (session->marks > 0) {
            std::fprintf(session->out, "stage %d of %d: %s\n", ++session->marksDone, session->marks,
                         command.bytes.c_str());
        } else {
            std::fprintf(session->out, "stage %d: %s\n", ++session->marksDone,
                         command.bytes.c_str());
        }
        std::fflush(session->out);
        return true;
    case CommandWait:
        pause(command.number);
        return true;
    case CommandSweep: {
        bool sent = runSweep(session, line);
        followCommand(&session->model, command);
        return sent;
    }
    default:
        break;
    }
    ReplyExpectation expectation = expectedReply(session->model, command);
    if (expectation != ReplyNone)
        dropUnexpected(session);
    // An absolute command the viewer already satisfies sends nothing.
    const std::string message = messageFor(session->model, command);
    if (!message.empty() && !sendMessage(session, line, message))
        return false;
    followCommand(&session->model, command);
    if (command.kind == CommandQuit && session->throughHub)
        return awaitSessionEnd(session, line);
    return receiveDue(session, line, expectation);
}
