/*
 * Moves the benchmark into a network namespace by running the same executable again through
 * unshare, with an environment variable that keeps the second run from repeating the step. A
 * successful exec replaces the process, so enterPrivateNetwork belongs before any work that must
 * survive, and requireFreePort after it, to check the network really used.
 */
#include "bench/bench_isolation.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/bench_processes.h"
#include "platform/bench_socket.h"

namespace {

constexpr const char* IsolatedMark = "PLASTICARIUM_BENCH_NETNS";

// Root can make a bare network namespace; anyone else needs a user
// namespace around it.
const char* unshareFlags()
{
    return geteuid() == 0 ? "-n" : "-rn";
}

bool namespacesWork()
{
    if (!programOnPath("unshare") || !programOnPath("ip")) {
        return false;
    }
    int status = -1;
    // A trial run shows whether the system grants the namespace, which finding the tools on the
    // path cannot.
    runCommand({"unshare", unshareFlags(), "true"}, {}, &status);
    return status == 0;
}

}  // namespace

bool inPrivateNetwork()
{
    const char* mark = std::getenv(IsolatedMark);
    return mark != nullptr && std::string(mark) == "1";
}

void enterPrivateNetwork(int argc, char** argv, bool allowNamespace)
{
    if (!allowNamespace || inPrivateNetwork() || !namespacesWork()) {
        return;
    }
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        return;
    }
    self[length] = '\0';
    setenv(IsolatedMark, "1", 1);

    // In sh, "isolated" becomes $0 and self with the arguments becomes "$@", so the command line
    // is passed on. A new namespace starts with loopback down.
    std::vector<std::string> words = {
        "unshare", unshareFlags(), "sh", "-c", "ip link set lo up && exec \"$@\"", "isolated",
        self};
    for (int i = 1; i < argc; ++i) {
        words.push_back(argv[i]);
    }
    std::vector<char*> pointers;
    for (std::string& word : words) {
        // These point into words, which must not change from here on.
        pointers.push_back(&word[0]);
    }
    pointers.push_back(nullptr);
    execvp(pointers[0], pointers.data());
    // The exec failed: stay on the host's network.
    unsetenv(IsolatedMark);
}

void requireFreePort(unsigned short port, bool namespaceAllowed)
{
    if (benchPortIsFree(port)) {
        return;
    }
    std::string why = "port " + std::to_string(port) + " is taken";
    if (!inPrivateNetwork() && namespaceAllowed) {
        why += " and no private network namespace could be made (unshare -n);"
               " stop whatever listens there, or run where namespaces are allowed";
    } else if (!inPrivateNetwork()) {
        why += " on this network (--no-namespace); stop whatever listens there, or leave out"
               " --no-namespace";
    }
    benchFail(why);
}
