// A quit in the middle of an ordinary test would end the run with status 0
// and pass for success. Only a statement that expects it, in a death test's
// child, may end the process before the run is over.
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "control_test_support.h"

bool quitExpected = false;

namespace {

bool runFinished = false;

void refuseUnexpectedQuit()
{
    if (!quitExpected && !runFinished) {
        std::fputs("the program quit in the middle of a test\n", stderr);
        std::_Exit(99);
    }
}

class QuitGuard : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::atexit(refuseUnexpectedQuit);
    }
    void TearDown() override
    {
        runFinished = true;
    }
};

::testing::Environment* const quitGuard = ::testing::AddGlobalTestEnvironment(new QuitGuard);

}  // namespace
