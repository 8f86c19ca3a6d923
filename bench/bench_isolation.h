#pragma once
// Port 55555 is fixed, so the benchmark runs in a network namespace of its
// own whenever the system allows one: it starts itself again under unshare
// with the loopback interface up. Where that is refused it stays on the
// host's network, and refuses to run while the port is taken.

// Re-executes the program inside a private network namespace unless it
// already runs in one (or allowNamespace is false); returns only when it
// stays where it is.
void enterPrivateNetwork(int argc, char** argv, bool allowNamespace);

// True once the program runs in the namespace it made for itself.
bool inPrivateNetwork();

// Ends the run with a clear message when the port is not free;
// namespaceAllowed tells whether a namespace was refused or not asked for.
void requireFreePort(unsigned short port, bool namespaceAllowed);
