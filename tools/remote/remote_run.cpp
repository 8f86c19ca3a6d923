/*
 * Takes one run from its arguments to its exit status: the commands are gathered from a file, the
 * arguments or the input, checked as a whole, and only then is the viewer's link opened. With a
 * watch port, the state of the hub's session is fetched first and followed up to this link's own
 * join, so the script is checked twice and the session starts from the hub's model. From there the
 * prompt loop or the script loop hands lines to runLine, and both end through endFilm when nothing
 * has failed. The RemoteSession built here holds the link, the model and the streams those calls
 * share.
 */
#include "tools/remote/remote_run.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tools/remote/remote_options.h"
#include "tools/client/script.h"
#include "tools/remote/prompt_input.h"
#include "platform/error_hints.h"
#include "platform/socket_layer.h"
#include "platform/socket_names.h"
#include "tools/remote/remote_join.h"
#include "tools/remote/remote_session.h"

namespace {

constexpr int ExitDone = 0;
// Also the status of a script whose line failed for some other reason, such as a picture that
// could not be written: runScript does not tell the causes apart.
constexpr int ExitLinkFailed = 1;
constexpr int ExitBadScript = 2;

// Handed to sayStillWaiting through the untyped data pointer of ConnectProgress. Both pointers are
// borrowed and the struct lives on connectSession's stack, so it is valid during the linkConnect
// call alone.
struct ConnectWait {
    FILE* err;
    const RemoteOptions* options;
};

// Said once, a second into a connect that has not happened yet.
void sayStillWaiting(void* data, const ConnectProgress& progress)
{
    const ConnectWait* wait = static_cast<const ConnectWait*>(data);
    const RemoteOptions& options = *wait->options;
    if (progress.nameNotFound) {
        std::fprintf(
            wait->err,
            "plasticarium-remote: the name %s is not found yet; trying again for up to %g s ...\n",
            options.host.c_str(), options.connectTimeoutSeconds);
    } else {
        std::fprintf(wait->err,
                     "plasticarium-remote: waiting for the viewer at %s:%d (up to %g s) ...\n",
                     options.host.c_str(), options.port, options.connectTimeoutSeconds);
    }
    // err may be a buffered stream of the caller's; unflushed, the note could appear after the
    // wait it announces.
    std::fflush(wait->err);
}

// Opens the link, or writes the reason and, if there is one, a hint to err. The session's reply
// timeout is set on success alone, so nothing may wait for a reply before this has returned true.
bool connectSession(RemoteSession* session, const RemoteOptions& options)
{
    std::string why = "no attempt made";
    ConnectWait wait{session->err, &options};
    ConnectProgress progress;
    progress.stillWaiting = sayStillWaiting;
    progress.data = &wait;
    if (!linkConnect(&session->link, options.host.c_str(), options.port,
                     options.connectTimeoutSeconds, &why, &progress)) {
        // No viewer can be running at a name that leads nowhere: the hint
        // speaks of the name, not of the viewer.
        if (progress.nameNotFound) {
            std::fprintf(session->err, "plasticarium-remote: could not look up the host %s: %s\n",
                         options.host.c_str(), why.c_str());
        } else {
            std::fprintf(
                session->err, "plasticarium-remote: could not connect to %s:%d within %g s: %s\n",
                options.host.c_str(), options.port, options.connectTimeoutSeconds, why.c_str());
        }
        HintPlace place;
        place.host = options.host;
        place.port = options.port;
        // On a port other than the default a hub may be what listens, so the hint names both.
        place.peer = options.port == DefaultPort ? "the viewer" : "the viewer or its hub";
        const std::string hint = socketErrorHint(session->link.connecting.error, place);
        if (!hint.empty())
            std::fprintf(session->err, "%s\n", hint.c_str());
        return false;
    }
    // The added 0.5 makes the cast round to the nearest millisecond instead of cutting: 0.0126 s
    // gives 12.6 + 0.5 = 13.1, so 13.
    session->replyTimeoutMs = static_cast<int>(options.replyTimeoutSeconds * 1000.0 + 0.5);
    return true;
}

// The state is unknown after receiveDue has missed a due reply. Otherwise the text shows the mode
// and, in modes 0 and 2 alone, which of centre and amount is selected.
std::string promptText(const ViewerModel& model)
{
    if (!model.known)
        return "remote [state unknown]> ";
    std::string text = "remote [" + modeName(model.mode);
    if (model.mode == 0 || model.mode == 2)
        text += model.centreSelected ? ", centre" : ", amount";
    return text + "]> ";
}

// Reads, checks and runs a line at a time until the input ends, the link is lost or the session
// has ended. A bad or failed line is reported and the loop goes on.
int runPrompt(RemoteSession* session, FILE* in)
{
    std::fprintf(session->err, "connected; type help for the commands, quit to end the viewer, "
                               "end-of-file to leave it running\n");
    session->atPrompt = true;
    PromptInput input;
    std::vector<std::string> names = commandNames();
    // help is answered in this loop and never reaches checkLine, so it has to be added to the
    // known words by hand.
    names.push_back("help");
    promptOpen(&input, in, session->err, names);
    std::string line;
    int status = ExitDone;
    for (int number = 1;; ++number) {
        if (!promptRead(&input, promptText(session->model), &line))
            break;
        std::vector<ScriptLine> typed;
        addScriptLine(&typed, number, line);
        // A blank line or a comment adds nothing to typed; the uses of typed[0] below depend on
        // this test.
        if (typed.empty())
            continue;
        if (typed[0].text == "help") {
            std::fprintf(session->err, "%s", remoteCommandSummary());
            continue;
        }
        // At the prompt a line has no number to name: it was just typed.
        const std::string word = typed[0].text.substr(0, typed[0].text.find_first_of(" \t"));
        // The first word ends at a blank or, without one, at the end of the text, since substr
        // takes npos as "the rest". It is looked up before checkLine so that the report can draw
        // on the list of names.
        if (std::find(names.begin(), names.end(), word) == names.end()) {
            reportBadLine(session, unknownCommandText(word, names));
            continue;
        }
        std::string why;
        // checkFilming works on a copy: the session's own flag changes when runLine really starts
        // or ends a film, not when a line is merely checked.
        bool filming = session->filming;
        if (!checkLine(session->model, &typed[0], &why) ||
            !checkFilming(typed[0].command, &filming, &why)) {
            reportBadLine(session, typed[0].text + ": " + why);
            continue;
        }
        // The result is dropped on purpose: the failure has been reported already, and a failed
        // picture, say, need not end the prompt. A lost link is caught by the test that follows.
        runLine(session, typed[0]);
        if (session->link.lost) {
            status = ExitLinkFailed;
            break;
        }
        // A quit that the hub refused has had this flag cleared again by awaitSessionEnd, so the
        // prompt carries on after it.
        if (session->model.ended)
            break;
    }
    promptClose(&input);
    // Finishes a film still open at the end of the input. It needs one more picture drawn by the
    // viewer, so it is not tried once the link is lost; after a quit the film is already done and
    // this does nothing.
    if (status == ExitDone && !endFilm(session))
        status = ExitLinkFailed;
    if (status == ExitDone)
        std::fprintf(session->err, "\n");
    return status;
}

// Checks the script against the state it will meet; the problems go to err.
bool scriptFits(const ViewerModel& model, bool joined, std::vector<ScriptLine>* script, FILE* err)
{
    // Without a joined hub the model passed in is ignored and a default ViewerModel is used. The
    // check also fills in the command of each line, which the count of marks and runLine read
    // later.
    std::vector<std::string> problems;
    if (checkScript(joined ? model : ViewerModel(), script, &problems))
        return true;
    for (const std::string& problem : problems)
        std::fprintf(err, "%s\n", problem.c_str());
    if (joined)
        std::fprintf(err, "(checked against %s)\n", sessionSummary(model).c_str());
    return false;
}

// Stops at the first line that fails: the lines after it are not sent and endFilm is not reached.
int runScript(RemoteSession* session, const std::vector<ScriptLine>& script)
{
    for (const ScriptLine& line : script) {
        if (!runLine(session, line))
            return ExitLinkFailed;
    }
    return endFilm(session) ? ExitDone : ExitLinkFailed;
}

}  // namespace

int runRemote(int argc, char** argv, FILE* in, bool inIsTerminal, FILE* out, FILE* err)
{
    RemoteOptions options;
    std::string why;
    if (!parseOptions(argc, argv, &options, &why)) {
        std::fprintf(err, "plasticarium-remote: %s (see --help)\n", why.c_str());
        return ExitBadScript;
    }
    if (options.help) {
        std::fprintf(out, "%s", remoteHelpText().c_str());
        return ExitDone;
    }

    // The tests below set the precedence: -f, then command arguments, then the input, which is a
    // script unless it is a terminal. For a prompt the script stays empty.
    std::vector<ScriptLine> script;
    bool prompt = false;
    if (options.fromFile) {
        FILE* file = options.scriptFile == "-" ? in : std::fopen(options.scriptFile.c_str(), "r");
        if (!file) {
            std::fprintf(err, "plasticarium-remote: cannot read %s: %s\n",
                         options.scriptFile.c_str(), std::strerror(errno));
            return ExitBadScript;
        }
        readScript(file, &script);
        // With "-" the file is the caller's own stream, which must stay open.
        if (file != in)
            std::fclose(file);
    } else if (!options.commands.empty()) {
        for (size_t at = 0; at < options.commands.size(); ++at)
            addScriptLine(&script, static_cast<int>(at) + 1, options.commands[at]);
    } else if (inIsTerminal) {
        prompt = true;
    } else {
        readScript(in, &script);
    }
    // A hub in front of the viewer holds a session whose state its clients
    // made: the script is checked against that, once before connecting and
    // again at the join, for what others sent in between.
    HubJoin join;
    bool joined = false;
    // Needed for the hub before a session exists; rounded just as in connectSession.
    const int replyTimeoutMs = static_cast<int>(options.replyTimeoutSeconds * 1000.0 + 0.5);
    const int watchPort = remoteWatchPort(options);
    if (watchPort != 0) {
        const JoinOutcome outcome =
            openSessionWatch(options.host, watchPort, replyTimeoutMs, &join, &why);
        if (outcome == JoinFailed) {
            std::fprintf(err, "plasticarium-remote: the hub at %s:%d: %s\n", options.host.c_str(),
                         watchPort, why.c_str());
            return ExitLinkFailed;
        }
        // An outcome that is neither a failure nor a join leaves joined false, and the run goes on
        // as with a plain viewer.
        joined = outcome == JoinedHub;
    }
    // A bad script has to be found before connecting, because the viewer answers only its first
    // client and a useless link would take that place. A prompt has no lines yet; runPrompt checks
    // each as it is typed.
    if (!prompt && !scriptFits(followerModel(join.follower), joined, &script, err)) {
        linkClose(&join.watch);
        return ExitBadScript;
    }

    RemoteSession session;
    session.out = out;
    session.err = err;
    session.progress = options.progress;
    // The total in "stage 1 of 3". It reads command.kind, so it must come after scriptFits has
    // parsed the lines; at a prompt it is 0 and the total is left out.
    session.marks =
        static_cast<int>(std::count_if(script.begin(), script.end(), [](const ScriptLine& line) {
            return line.command.kind == CommandMark;
        }));
    if (prompt) {
        std::fprintf(err, "connecting to %s:%d ...\n", options.host.c_str(), options.port);
        std::fflush(err);
    }
    if (!connectSession(&session, options)) {
        linkClose(&join.watch);
        return ExitLinkFailed;
    }
    if (joined) {
        // The link's local name is what this client is looked for by, and it exists only once the
        // link is connected, so this cannot move above connectSession.
        if (!followUntilJoined(&join, socketLocalName(session.link.socket), replyTimeoutMs, &why)) {
            std::fprintf(err, "plasticarium-remote: the hub at %s:%d: %s\n", options.host.c_str(),
                         watchPort, why.c_str());
            linkClose(&session.link);
            return ExitLinkFailed;
        }
        if (!prompt && !scriptFits(followerModel(join.follower), joined, &script, err)) {
            linkClose(&session.link);
            return ExitBadScript;
        }
        // From here on the model is advanced by this client's own lines; what other clients send
        // after the join is not followed.
        session.model = followerModel(join.follower);
        session.throughHub = true;
        session.hubHost = options.host;
        session.hubWatchPort = watchPort;
        session.hubClient = join.follower.me;
        if (prompt) {
            std::fprintf(err, "joined %s, of the viewer at %s\n",
                         sessionSummary(session.model).c_str(), join.follower.viewerName.c_str());
        }
    }
    int status = prompt ? runPrompt(&session, in) : runScript(&session, script);
    // Through a hub, the client leaves once the hub has forwarded all it
    // sent, so that what runs after it finds the session as it left it.
    if (session.throughHub && !linkFinish(&session.link, session.replyTimeoutMs)) {
        // Nothing is lost: the hub forwards a departed client's messages
        // still. But what runs next may find the session before them.
        std::fprintf(err,
                     "plasticarium-remote: the hub at %s:%d had not forwarded all this sent "
                     "within %d ms (the viewer is slow to take them); it forwards the rest in "
                     "their turn\n",
                     options.host.c_str(), options.port, session.replyTimeoutMs);
    }
    // A hub that was slow to forward leaves the status as the lines made it.
    linkClose(&session.link);
    return status;
}
