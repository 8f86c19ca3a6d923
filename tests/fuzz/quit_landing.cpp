#include "quit_landing.h"

#include <cstdio>
#include <cstdlib>

#include "app/shutdown.h"

std::jmp_buf* quitLanding = nullptr;
int quitCalls = 0;

void quitProgram()
{
    ++quitCalls;
    if (quitLanding == nullptr) {
        std::fprintf(stderr, "quitProgram reached outside a message\n");
        std::abort();
    }
    std::longjmp(*quitLanding, 1);
}

// Nothing on the message path may fail fatally: that is a finding.
void quitOnFailure()
{
    std::fprintf(stderr, "quitOnFailure reached from the message path\n");
    std::abort();
}
