// Files in and out: an input is read whole only when it is a regular file within its limit, and
// refused at once otherwise (never waited on, never read into memory); an output replaces its
// target only once complete, and a failure leaves the target as it was.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crew/files.hpp"
#include "host_test_support.hpp"
#include "test_files.hpp"

namespace {

namespace fs = std::filesystem;
using crew::files::OutputFile;
using ::testing::ElementsAre;

// Every name in the folder, temporaries included.
std::vector<std::string> names_in(const fs::path &dir) {
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    // The iterator gives names in no set order. Sorting fixes it and puts a leading dot before
    // letters, so a test finds the temporary file at index 0.
    std::sort(out.begin(), out.end());
    return out;
}

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the running test, so two tests of the fixture do not share
        // one.
        dir_ = host_test::scratch_dir(std::string("crew_files_") +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(Files, ReadARegularFileWholeUpToItsLimitByteForByte) {
    // The length is given because the text holds a NUL: without it the string would end after the
    // a. With xy the file is 10 bytes, so a limit of 10 just admits it.
    const std::string bytes("a\0b\r\n\xEF\xBB\xBF", 8);
    std::ofstream(dir_ / "ten.txt", std::ios::binary) << bytes << "xy";
    std::string text, why;
    ASSERT_TRUE(crew::files::read_input(dir_ / "ten.txt", 10, text, why)) << why;
    EXPECT_EQ(text, bytes + "xy");
    EXPECT_EQ(why, "");
    EXPECT_FALSE(crew::files::read_input(dir_ / "ten.txt", 9, text, why)) << "one byte over the limit";
    EXPECT_EQ(why, "is 10 bytes, over the limit of 9 bytes");
}

TEST_F(Files, RefuseAnInputThatIsNoRegularFileOrTooLargeWithoutWaitingOnIt) {
    fs::create_directories(dir_ / "folder");
    // Nothing opens the other end of this FIFO, so a plain blocking open for reading would hang
    // the test instead of failing it.
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    // A regular file, used below as if it were a folder: the lookup of plain/under fails on its
    // parent, which has a message of its own.
    std::ofstream(dir_ / "plain") << "x";
    // Seventeen megabytes that take no room on the disk.
    std::ofstream(dir_ / "big").close();
    // 17 << 20 is 17825792 bytes, one megabyte over the limit of 16 MB.
    ASSERT_EQ(::truncate((dir_ / "big").c_str(), 17 << 20), 0);
    struct Case {
        fs::path file;
        std::string why;
    };
    const Case cases[] = {
        {dir_ / "folder", "is a folder, not a file"},
        {dir_ / "fifo", "is a FIFO (a named pipe), not a file"},
        {"/dev/zero", "is a character device, not a file"},
        {"/dev/null", "is a character device, not a file"},
        {dir_ / "big", "is 17825792 bytes, over the limit of 16 MB"},
        {dir_ / "absent", "does not exist"},
        {dir_ / "plain" / "under", "does not exist (a part of its path is not a folder)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.string());
        EXPECT_EQ(crew::files::not_an_input(c.file, crew::files::kTextLimit), c.why);
        std::string text = "left alone", why;
        // read_input must refuse with the same words that not_an_input gives, so an early check
        // and the read itself report alike.
        EXPECT_FALSE(crew::files::read_input(c.file, crew::files::kTextLimit, text, why));
        EXPECT_EQ(why, c.why);
    }
}

TEST_F(Files, ReplaceTheTargetOnlyOnceTheOutputIsCommitted) {
    const fs::path target = dir_ / "trace.jsonl";
    std::ofstream(target) << "the last run\n";
    OutputFile out;
    ASSERT_TRUE(out.open(target)) << out.error();
    // More than the buffer holds, so that some of it is in the temporary file already.
    const std::string line(1000, 'x');
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(out.write(line + "\n"));
    EXPECT_EQ(crew_test::file_text(target), "the last run\n")
        << "the target stays as it was while the output is written";
    ASSERT_EQ(names_in(dir_).size(), 2u) << "a temporary file beside it";
    EXPECT_TRUE(names_in(dir_)[0].starts_with(".trace.jsonl.")) << names_in(dir_)[0];
    ASSERT_TRUE(out.commit()) << out.error();
    EXPECT_EQ(crew_test::file_text(target).size(), 100u * 1001u);
    EXPECT_THAT(names_in(dir_), ElementsAre("trace.jsonl"));
}

TEST_F(Files, LeaveTheTargetAsItWasWhenAnOutputIsDroppedOrFails) {
    const fs::path target = dir_ / "played.txt";
    std::ofstream(target) << "before\n";
    {
        OutputFile dropped;
        ASSERT_TRUE(dropped.open(target));
        dropped.write("half of a list");
        // The flush pushes the text out of the buffer, so the drop at the end of the block has a
        // written temporary file to remove.
        ASSERT_TRUE(dropped.flush());
    }
    EXPECT_EQ(crew_test::file_text(target), "before\n");
    EXPECT_THAT(names_in(dir_), ElementsAre("played.txt")) << "no temporary left behind";

    // A device is written in place, and its failure shows at the flush of the writes.
    OutputFile full;
    ASSERT_TRUE(full.open("/dev/full")) << full.error();
    EXPECT_TRUE(full.write("x")) << "buffered";
    // /dev/full can be opened but fails each write with ENOSPC. The one byte waits in the buffer,
    // so write succeeds and commit is the first to meet the error.
    EXPECT_FALSE(full.commit());
    EXPECT_EQ(full.error(), "No space left on device");
    EXPECT_FALSE(full.write("y")) << "nothing more is taken after a failure";
}

TEST_F(Files, RefuseAnOutputThatCannotBeWrittenBeforeAnythingRuns) {
    fs::create_directories(dir_ / "folder");
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    struct Case {
        fs::path target;
        std::string why;
    };
    const Case cases[] = {
        {dir_ / "folder", "it is a folder"},
        {dir_ / "nowhere" / "t.jsonl", "the folder " + (dir_ / "nowhere").string() + " does not exist"},
        {dir_ / "fifo", "it is a FIFO that no program reads"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target.string());
        OutputFile out;
        // The refusal must come at once: a blocking open for writing on a FIFO waits until a
        // reader comes.
        EXPECT_FALSE(out.open(c.target));
        EXPECT_EQ(out.error(), c.why);
        EXPECT_FALSE(out.commit());
    }
    // A refused open leaves no temporary file and does not create the missing folder.
    EXPECT_THAT(names_in(dir_), ElementsAre("fifo", "folder"));
}

TEST_F(Files, WriteThroughALinkAndKeepTheFilesPermissions) {
    const fs::path file = dir_ / "timeline.svg", link = dir_ / "latest.svg";
    std::ofstream(file) << "old";
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(file.filename(), link);
    OutputFile out;
    ASSERT_TRUE(out.open(link)) << out.error();
    out.write("new");
    ASSERT_TRUE(out.commit()) << out.error();
    // Renaming a new file over the path as given would replace the link and leave timeline.svg
    // old, so the output has to go to the file the link names. That file's mode, 0640 here, must
    // survive as well.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(crew_test::file_text(file), "new");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(Printable, WritesEveryControlByteOutAndLeavesTheRestAsItIs) {
    struct Case {
        std::string text, shown;
    };
    // NUL, tab, CR and LF get short escapes, ESC and DEL a \x with two upper-case hex digits. A
    // backslash is not doubled, so the \tx in the path looks the same as an escaped tab before an
    // x, and the result cannot be turned back into the text. Bytes above 0x7F pass through, which
    // keeps UTF-8 whole.
    const Case cases[] = {
        {std::string("a\0b", 3), "a\\0b"},
        {"tab\there", "tab\\there"},
        {"two\r\nlines", "two\\r\\nlines"},
        {"\x1b[31mred\x7f", "\\x1B[31mred\\x7F"},
        {"sound\\jumpseat\\md11\\tx\\2.wav", "sound\\jumpseat\\md11\\tx\\2.wav"},
        {"caf\xC3\xA9 'quoted'", "caf\xC3\xA9 'quoted'"},
    };
    for (const Case &c : cases) EXPECT_EQ(crew::files::printable(c.text), c.shown);
}

}  // namespace
