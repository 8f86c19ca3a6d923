// A finished file takes the place of another in one step, on both systems:
// the target is replaced whether or not it exists, and the source is gone.
#include "platform/file_replace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string contentOf(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void write(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TEST(FileReplace, TheNewFileTakesThePlaceOfTheOldOneOrOfNone)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("plasticarium-replace-" + std::to_string(std::rand()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path target = folder / "session.txt";
    const std::filesystem::path scratch = folder / "session.txt.new";
    for (const char* text : {"mode surface\n", "mode ffd\n", "mode twist\n"}) {
        SCOPED_TRACE(text);
        write(scratch, text);
        ASSERT_TRUE(replaceFile(scratch.string(), target.string()));
        EXPECT_EQ(contentOf(target), text);
        EXPECT_FALSE(std::filesystem::exists(scratch));
    }
    // Nothing to move: false, and the target stays as it was.
    EXPECT_FALSE(replaceFile(scratch.string(), target.string()));
    EXPECT_EQ(contentOf(target), "mode twist\n");
    std::filesystem::remove_all(folder);
}

}  // namespace
