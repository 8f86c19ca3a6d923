// The main of every unit test program: GoogleTest's, with a scratch folder
// of this run's own for ::testing::TempDir(). Under CTest each case runs as
// a process of its own, side by side with the others (and with the runs of
// other checkouts on the same machine): none may meet another's file in the
// one shared temporary folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "platform/process_setup.h"

namespace {

constexpr const char* ScratchVariable = "TEST_TMPDIR";

bool makeScratchFolder(std::filesystem::path* folder)
{
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error)
        return false;
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        *folder = base / ("plasticarium-test-" + std::to_string(seed()));
        if (std::filesystem::create_directory(*folder, error))
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // A death test's child runs this main again: it keeps its parent's folder.
    std::filesystem::path folder;
    const char* given = std::getenv(ScratchVariable);
    const bool own = given == nullptr || *given == '\0';
    if (own) {
        if (!makeScratchFolder(&folder)) {
            std::fprintf(stderr, "%s: cannot make a scratch folder in the temporary folder\n",
                         argc > 0 ? argv[0] : "test");
            return 1;
        }
        setEnvironmentVariable(ScratchVariable, (folder / "").string());
    }
    const int status = RUN_ALL_TESTS();
    if (own) {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    return status;
}
