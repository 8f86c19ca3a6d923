#include "tools/remote/remote_session.h"

#include <chrono>
#include <thread>

#include "tools/remote/remote_encode.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int ReplyLength = 3;

enum WaitOutcome { GotReply, NoReplyInTime, ConnectionGone };

int millisecondsUntil(Clock::time_point deadline)
{
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool fail(RemoteSession* session, const ScriptLine& line, const std::string& why)
{
    reportBadLine(session->err, line.number, line.text, why);
    return false;
}

// Takes whatever the viewer has sent until a whole reply is there or the
// deadline passes; prints that one reply.
WaitOutcome awaitReply(RemoteSession* session, Clock::time_point deadline)
{
    while (session->pending.size() < ReplyLength) {
        char buffer[64];
        int received =
            clientReceive(session->socket, buffer, sizeof buffer, millisecondsUntil(deadline));
        if (received == ClientReceiveTimedOut)
            return NoReplyInTime;
        if (received <= 0) {
            session->connectionLost = true;
            return ConnectionGone;
        }
        session->pending.append(buffer, static_cast<size_t>(received));
    }
    printReply(session, session->pending.substr(0, ReplyLength));
    session->pending.erase(0, ReplyLength);
    return GotReply;
}

// Bytes that came although nothing was due: the model would be wrong if they
// were taken for the next reply, so they are shown and dropped.
void dropUnexpected(RemoteSession* session)
{
    char buffer[64];
    int received;
    while ((received = clientReceive(session->socket, buffer, sizeof buffer, 0)) > 0)
        session->pending.append(buffer, static_cast<size_t>(received));
    if (received == 0)
        session->connectionLost = true;
    if (session->pending.empty())
        return;
    if (session->model.known) {
        std::fprintf(session->err, "unexpected bytes from the viewer: %s\n",
                     escapeBytes(session->pending).c_str());
        std::fflush(session->err);
        session->pending.clear();
    }
}

bool sendMessage(RemoteSession* session, const ScriptLine& line, const std::string& message)
{
    if (session->connectionLost ||
        !clientSendAll(session->socket, message.data(), static_cast<int>(message.size()))) {
        session->connectionLost = true;
        return fail(session, line, "the connection to the viewer is gone");
    }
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
    switch (expectation) {
    case ReplyOne: {
        WaitOutcome outcome = awaitReply(session, deadline);
        if (outcome == GotReply)
            return true;
        // A late reply would be mistaken for the next one: trust nothing more.
        session->model.known = false;
        if (outcome == ConnectionGone)
            return fail(session, line, "the viewer closed the connection before replying");
        char why[160];
        std::snprintf(why, sizeof why,
                      "no reply within %g s (the viewer answers only its first client)",
                      session->replyTimeoutMs / 1000.0);
        return fail(session, line, why);
    }
    case ReplyMaybe:
        awaitReply(session, deadline);
        return true;
    case ReplyCollect:
        while (awaitReply(session, deadline) == GotReply) {
        }
        // A piece of a reply left at the deadline is still something that
        // arrived: show it rather than hold it back.
        if (!session->pending.empty()) {
            printReply(session, session->pending);
            session->pending.clear();
        }
        return true;
    case ReplyNone:
        return true;
    }
    return true;
}

}  // namespace

void printReply(RemoteSession* session, const std::string& reply)
{
    std::fprintf(session->out, "%s\n", escapeBytes(reply).c_str());
    std::fflush(session->out);
}

bool runLine(RemoteSession* session, const ScriptLine& line)
{
    const RemoteCommand& command = line.command;
    switch (command.kind) {
    case CommandMark:
        std::fprintf(session->out, "mark %s\n", command.bytes.c_str());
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
    if (!sendMessage(session, line, encodeMessage(command)))
        return false;
    followCommand(&session->model, command);
    return receiveDue(session, line, expectation);
}
