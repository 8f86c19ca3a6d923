// A file written whole: the new content or the old, never a part; a link to
// the file is honoured and a link anywhere else is never followed; a write
// that cannot be made says why, and leaves the old file and no scratch file.
// (A full or read-only folder: tests/e2e/test_file_writes.py, on a tmpfs.)
#include "platform/file_write.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

// Reads in binary, so the bytes come back without any newline translation. A file that cannot be
// opened gives an empty string, just as an empty file does, so an expected empty content needs
// another check that the file is there.
std::string contentOf(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Makes the file or empties an old one first. The stream is a temporary, closed at the end of the
// statement, so the content can be read back by the next line.
void put(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The names in a folder, so that a scratch file left behind shows.
std::set<std::string> namesIn(const fs::path& folder)
{
    // A set, because a directory is iterated in no fixed order; the tests compare the whole set
    // with the names they expect.
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Gives each test an empty folder of its own, so that a test can state exactly which names the
// folder holds afterwards.
class FileWriteTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The test's name keeps the tests of one run apart even where the random numbers agree.
        folder = fs::temp_directory_path() /
                 ("plasticarium-write-" + std::to_string(std::rand()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        // std::rand without a seed repeats its numbers from run to run, so a run that was cut off
        // may have left a folder of this very name. It has to go, or its files would show up in
        // namesIn.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        // Links inside the folder are removed as links; remove_all does not follow them.
        fs::remove_all(folder);
    }
    fs::path folder;
};

TEST_F(FileWriteTest, ANewFileAndAReplacedOneHoldTheWholeContentAndNothingIsLeftBeside)
{
    const fs::path target = folder / "s.txt";
    const std::string big(100000, 'x');
    // The order matters: the first pass makes the file, the second replaces it with a much longer
    // text, and the third replaces 100000 bytes with none, so any tail left of the old content
    // would show.
    for (const std::string& text : {std::string("mode surface\n"), big, std::string()}) {
        std::string why;
        ASSERT_TRUE(writeWholeFile(target.string(), text, NewFileShared, &why)) << why;
        EXPECT_EQ(contentOf(target), text);
        // Also proves that the empty file of the last pass exists, since contentOf would give the
        // same empty string for a missing one.
        EXPECT_EQ(namesIn(folder), std::set<std::string>{"s.txt"});
    }
}

TEST_F(FileWriteTest, ItsStreamTakesAnyWriterAndAbandoningLeavesTheOldFile)
{
    const fs::path target = folder / "s.txt";
    put(target, "old\n");
    FileWrite out;
    std::string why;
    ASSERT_TRUE(beginFileWrite(target.string(), NewFileShared, &out, &why)) << why;
    std::fputs("new\n", out.file);
    // Until the finish, the old file is what a reader sees.
    EXPECT_EQ(contentOf(target), "old\n");
    // The scratch file has to be in the target's own folder: a rename replaces in one step only
    // within one file system.
    EXPECT_EQ(fs::path(out.scratch).parent_path(), folder);
    abandonFileWrite(&out);
    EXPECT_EQ(contentOf(target), "old\n");
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"s.txt"});

    // The same FileWrite is begun again after being abandoned, so abandoning must leave it fit for
    // another use.
    ASSERT_TRUE(beginFileWrite(target.string(), NewFileShared, &out, &why)) << why;
    std::fputs("new\n", out.file);
    ASSERT_TRUE(finishFileWrite(&out, &why)) << why;
    EXPECT_EQ(contentOf(target), "new\n");
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"s.txt"});
}

TEST_F(FileWriteTest, ScratchNamesAreNewEachTimeAndHiddenBesideTheTarget)
{
    const fs::path target = folder / "s.txt";
    std::set<std::string> scratches;
    // All four writes to one target are open at the same time, so their names have to differ while
    // the other scratch files still exist.
    FileWrite writes[4];
    for (FileWrite& out : writes) {
        std::string why;
        ASSERT_TRUE(beginFileWrite(target.string(), NewFileShared, &out, &why)) << why;
        const std::string name = fs::path(out.scratch).filename().string();
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix. The leading dot is what hides the file.
        EXPECT_EQ(name.rfind(".s.txt.", 0), 0u) << name;
        // The prefix has 7 characters and the changing part 6, so each name is 13 characters long.
        EXPECT_EQ(name.size(), std::string(".s.txt.").size() + 6) << name;
        scratches.insert(name);
    }
    EXPECT_EQ(scratches.size(), 4u);
    for (FileWrite& out : writes)
        abandonFileWrite(&out);
    // No write was finished, so not even the target may exist.
    EXPECT_TRUE(namesIn(folder).empty());
}

TEST_F(FileWriteTest, WhatCannotBeWrittenIsNamedAndLeavesTheOldFileAndNoScratch)
{
    put(folder / "kept.txt", "kept\n");
    fs::create_directories(folder / "a-folder");
    // Each row is a path that cannot be written, with the part of the message that tells its
    // failure from the other one.
    const struct {
        const char* what;
        fs::path path;
        const char* reason;
    } cases[] = {
        {"a folder that is not there", folder / "gone" / "s.txt", "cannot write"},
        {"a folder in the file's place", folder / "a-folder", "could not write all of"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        std::string why;
        EXPECT_FALSE(writeWholeFile(row.path.string(), "new\n", NewFileShared, &why));
        EXPECT_NE(why.find(row.reason), std::string::npos) << why;
        EXPECT_NE(why.find(row.path.string()), std::string::npos) << why;
        // The exact set shows three things at once: no scratch file is left, the folder "gone" was
        // not made on the way, and the two old entries are still there.
        EXPECT_EQ(namesIn(folder), (std::set<std::string>{"a-folder", "kept.txt"}));
        // A scratch file or the new content could also have ended up inside the folder that stands
        // in the file's place.
        EXPECT_TRUE(fs::is_empty(folder / "a-folder"));
    }
    EXPECT_EQ(contentOf(folder / "kept.txt"), "kept\n");
}

TEST_F(FileWriteTest, ANewFileIsMadeWhereNothingIsAndNothingIsEverWrittenOver)
{
    const fs::path target = folder / "record.txt";
    std::string why;
    FileWrite out;
    // The New pair of begin and finish differs from the plain pair in that it refuses a taken name
    // instead of replacing what is there.
    ASSERT_TRUE(beginNewFileWrite(target.string(), NewFileShared, &out, &why)) << why;
    std::fputs("mode surface\n", out.file);
    ASSERT_TRUE(finishNewFileWrite(&out, &why)) << why;
    EXPECT_EQ(contentOf(target), "mode surface\n");
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"record.txt"});

    // A file there already, or a folder: refused at once, untouched.
    fs::create_directories(folder / "a-folder");
    for (const fs::path& taken : {target, folder / "a-folder"}) {
        SCOPED_TRACE(taken.string());
        // The refusal comes from the begin, before the caller has written anything that could be
        // lost.
        EXPECT_FALSE(beginNewFileWrite(taken.string(), NewFileShared, &out, &why));
        EXPECT_NE(why.find("is there already"), std::string::npos) << why;
        // The message is kept from one pass to the next, so in the second pass only a message set
        // anew can name the folder's path.
        EXPECT_NE(why.find(taken.string()), std::string::npos) << why;
    }
    EXPECT_EQ(contentOf(target), "mode surface\n");
    EXPECT_TRUE(fs::is_empty(folder / "a-folder"));
}

TEST_F(FileWriteTest, AFileThatCameWhileANewOneWasWrittenStaysAndTheNewOneIsKeptBeside)
{
    const fs::path target = folder / "record.txt";
    std::string why;
    FileWrite out;
    ASSERT_TRUE(beginNewFileWrite(target.string(), NewFileShared, &out, &why)) << why;
    std::fputs("mode surface\n", out.file);
    // The other file comes after the begin has found the name free, so only the finish can notice
    // it.
    put(target, "theirs\n");
    // Copied before the finish, so that the checks below do not depend on what the finish leaves
    // in the FileWrite.
    const std::string scratch = out.scratch;
    EXPECT_FALSE(finishNewFileWrite(&out, &why));
    EXPECT_NE(why.find("kept in " + scratch), std::string::npos) << why;
    EXPECT_EQ(contentOf(target), "theirs\n");
    // The refused content is not thrown away: the scratch file stays, and the message tells the
    // user where it is.
    EXPECT_EQ(contentOf(scratch), "mode surface\n");
}

#ifndef _WIN32

TEST_F(FileWriteTest, ALinkWhereANewFileWouldGoIsRefusedEvenToNothing)
{
    put(folder / "victim", "victim\n");
    fs::create_symlink("victim", folder / "to-a-file");
    // A test that follows the link would find nothing here and take the name for free, so the link
    // itself has to be noticed.
    fs::create_symlink("nothing", folder / "to-nothing");
    for (const char* name : {"to-a-file", "to-nothing"}) {
        SCOPED_TRACE(name);
        FileWrite out;
        std::string why;
        EXPECT_FALSE(beginNewFileWrite((folder / name).string(), NewFileShared, &out, &why));
        EXPECT_NE(why.find("is there already"), std::string::npos) << why;
    }
    EXPECT_EQ(contentOf(folder / "victim"), "victim\n");
    // There is no file called "nothing", so nothing was made through the dangling link either.
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"to-a-file", "to-nothing", "victim"}));
}

TEST_F(FileWriteTest, ALinkToTheFileIsHonouredWhereverItLeads)
{
    fs::create_directories(folder / "kept");
    fs::create_directories(folder / "elsewhere");
    const struct {
        const char* what;
        // The links, each made from the first name to the second, in order.
        std::vector<std::pair<std::string, std::string>> links;
        // Where the content has to end up once the links are followed. A relative link is read
        // from the folder that holds it: from kept, "../elsewhere/real.txt" leads to
        // elsewhere/real.txt beside it.
        fs::path real;
        bool existed;
    } cases[] = {
        {"a relative link", {{"s.txt", "kept/real.txt"}}, folder / "kept" / "real.txt", true},
        {"an absolute link",
         {{"s.txt", (folder / "elsewhere" / "real.txt").string()}},
         folder / "elsewhere" / "real.txt",
         true},
        {"a chain of two links",
         {{"s.txt", "kept/middle.txt"}, {"kept/middle.txt", "../elsewhere/real.txt"}},
         folder / "elsewhere" / "real.txt",
         true},
        {"a link to a file not made yet",
         {{"s.txt", "kept/new.txt"}},
         folder / "kept" / "new.txt",
         false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // The rows share names, so what an earlier row left is cleared first. Removing a name that
        // is not there is no error.
        fs::remove(folder / "kept" / "middle.txt");
        fs::remove(row.real);
        if (row.existed)
            put(row.real, "old\n");
        for (const auto& link : row.links) {
            // create_symlink throws where the name is taken, so an old link has to go first.
            fs::remove(folder / link.first);
            fs::create_symlink(link.second, folder / link.first);
        }
        std::string why;
        ASSERT_TRUE(writeWholeFile((folder / "s.txt").string(), "new\n", NewFileShared, &why))
            << why;
        EXPECT_EQ(contentOf(row.real), "new\n");
        // Replacing the name that was given, instead of the file at the end of the chain, would
        // turn the first link into a plain file.
        for (const auto& link : row.links)
            EXPECT_TRUE(fs::is_symlink(folder / link.first)) << link.first;
        // Nothing left beside the file that was written, nor beside the link.
        EXPECT_EQ(namesIn(row.real.parent_path()).count(row.real.filename().string()), 1u);
        // Scratch names begin with a dot, so any such name in the real file's folder is one left
        // behind.
        for (const std::string& name : namesIn(row.real.parent_path()))
            EXPECT_NE(name[0], '.') << name;
        for (const std::string& name : namesIn(folder))
            EXPECT_NE(name[0], '.') << name;
        fs::remove(folder / "s.txt");
    }
}

TEST_F(FileWriteTest, ALinkPlantedWhereAScratchFileWasOnceIsNeverFollowed)
{
    put(folder / "victim", "victim\n");
    // Names that could be foreseen, the last being a mkstemp template with its X's not filled in.
    // Writing through such a link would overwrite the victim, and moving it into place would make
    // s.txt a link, hence the two checks at the end.
    for (const char* planted : {"s.txt.new", ".s.txt.new", ".s.txt.XXXXXX"})
        fs::create_symlink("victim", folder / planted);
    std::string why;
    ASSERT_TRUE(writeWholeFile((folder / "s.txt").string(), "new\n", NewFileShared, &why)) << why;
    EXPECT_EQ(contentOf(folder / "s.txt"), "new\n");
    EXPECT_FALSE(fs::is_symlink(folder / "s.txt"));
    EXPECT_EQ(contentOf(folder / "victim"), "victim\n");
}

TEST_F(FileWriteTest, ALoopOfLinksIsRefusedAndNothingIsWritten)
{
    // Each link leads to the other, so following them never reaches a file and has to be given up
    // after some number of steps.
    fs::create_symlink("b", folder / "a");
    fs::create_symlink("a", folder / "b");
    std::string why;
    EXPECT_FALSE(writeWholeFile((folder / "a").string(), "new\n", NewFileShared, &why));
    EXPECT_NE(why.find("too many links"), std::string::npos) << why;
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"a", "b"}));
    EXPECT_TRUE(fs::is_symlink(folder / "a"));
}

// The permission bits without the file type. A file that cannot be read gives 0, which is no row's
// expected mode, so a missing file fails the test.
mode_t modeOf(const fs::path& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST_F(FileWriteTest, AReplacedFileKeepsItsPermissionsAndANewOneGetsTheAskedOnes)
{
    // The mask belongs to the whole process and decides a new file's mode, so it is fixed here and
    // put back at the end. With 022, a file asked for as 0666 comes out as 0644.
    const mode_t mask = umask(022);
    const fs::path target = folder / "s.txt";
    const struct {
        const char* what;
        mode_t before;  // 0: no file before
        NewFileAccess access;
        mode_t after;
    } cases[] = {
        {"a new shared file", 0, NewFileShared, 0644},
        {"a new private file", 0, NewFilePrivate, 0600},
        {"a replaced file kept private", 0600, NewFileShared, 0600},
        {"a replaced file kept readable to the group", 0640, NewFilePrivate, 0640},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // Without this, the second row would find the first row's 0644 file and keep its mode
        // instead of making a private one.
        fs::remove(target);
        if (row.before) {
            put(target, "old\n");
            // Set explicitly, since put makes a file with the mask's default mode. The two
            // replaced rows ask for the access that does not match the old mode, so the old mode
            // has to win.
            chmod(target.c_str(), row.before);
        }
        std::string why;
        ASSERT_TRUE(writeWholeFile(target.string(), "new\n", row.access, &why)) << why;
        EXPECT_EQ(modeOf(target), row.after);
    }
    umask(mask);
}

#endif

}  // namespace
