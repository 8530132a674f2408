// The voice table (scripts/voices/words.tsv, built into the tool): it reads without a fault, every
// recording the flights and scenarios play has its row, a played path finds its row whatever its
// case and slashes, and a faulty table names the line and what is wrong.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "voice_table.hpp"

namespace {

namespace fs = std::filesystem;
using crew::scenario::Line;
using crew::scenario::parse_voice_table;
using crew::scenario::voice_line;
using crew::scenario::voice_table;

// The loop checks rows one by one, so an empty table would pass it unseen; the ASSERT on `lines`
// rules that out first. `errors` is only an EXPECT, so a table with a fault still has the rows it
// did yield checked.
TEST(VoiceTable, BuiltInTableReadsWithoutAFaultAndSpeaksEveryNumberInWords) {
    const auto &table = voice_table();
    EXPECT_THAT(table.errors, ::testing::IsEmpty());
    ASSERT_FALSE(table.lines.empty());
    for (const Line &l : table.lines) {
        // Rows whose speech() is false hold the name of a sound, not a sentence, and so may
        // contain digits.
        if (!l.speech()) continue;
        EXPECT_EQ(std::count_if(l.words.begin(), l.words.end(), [](char c) { return c >= '0' && c <= '9'; }), 0)
            << l.file << " says digits, not words: " << l.words;
    }
}

TEST(VoiceTable, APlayedPathFindsItsRowWhateverItsCaseAndSlashes) {
    struct Case {
        const char *played;
        const char *speaker;  // nullptr: no row
        const char *place;
    };
    // The first three cases are one row spelled three ways. The four without a row pin the limits
    // of the match: the extension is needed, a number with no recording finds nothing, the tail of
    // a path is not enough, and an empty path gives nullptr.
    const Case cases[] = {
        {"sound\\jumpseat\\md11\\tx\\2.wav", "first officer", "flight deck"},
        {"sound/jumpseat/md11/tx/2.wav", "first officer", "flight deck"},
        {"SOUND\\JUMPSEAT\\MD11\\TX\\2.WAV", "first officer", "flight deck"},
        {"sound\\jumpseat\\md11\\numca\\7.wav", "captain", "flight deck"},
        {"sound\\jumpseat\\md11\\capa\\welcome.wav", "captain", "cabin PA"},
        {"sound\\jumpseat\\md11\\startcrew\\uk\\nongate.wav", "ground crew", "ground headset"},
        {"sound\\jumpseat\\md11\\misc\\fachime.wav", "sound", "cabin PA"},
        {"sound\\pmdg\\md-11\\various\\pmdg_md11_o2test.wav", "sound", "flight deck"},
        {"sound\\jumpseat\\md11\\tx\\2", nullptr, nullptr},
        {"sound\\jumpseat\\md11\\tx\\99.wav", nullptr, nullptr},
        {"tx\\2.wav", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.played);
        const Line *l = voice_line(c.played);
        if (!c.speaker) {
            EXPECT_EQ(l, nullptr);
            continue;
        }
        // ASSERT, not EXPECT: the lines below read through `l`, so a missing row must end the test
        // here.
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->speaker, c.speaker);
        EXPECT_EQ(l->place, c.place);
        EXPECT_FALSE(l->words.empty());
    }
    // The loop only asks that the words are not empty; this pins the exact text, with the digit in
    // the file name and the word in the row.
    EXPECT_EQ(voice_line("sound\\jumpseat\\md11\\numfo\\4.wav")->words, "four");
    EXPECT_FALSE(voice_line("sound\\jumpseat\\md11\\misc\\click.wav")->speech());
}

TEST(VoiceTable, AFaultyTableNamesTheLineAndWhatIsWrong) {
    const std::string head = "# a comment\nfile\tspeaker\tplace\twords\n";
    struct Case {
        std::string text;
        std::vector<std::string> errors;
        std::size_t lines;  // rows read
    };
    const Case cases[] = {
        {head + "a\\b.wav\tcaptain\tflight deck\tHello.\n", {}, 1},
        {head + "a\\b.wav\tcaptain\tflight deck\tHello.\r\n\r\n# later\r\nc.WAV\tsound\tcabin PA\tchime\r\n", {}, 2},
        {head + "a\\b.wav\tpilot\tflight deck\tHello.\n", {"line 3: unknown speaker 'pilot'"}, 0},
        {head + "a\\b.wav\tcaptain\tcockpit\tHello.\n", {"line 3: unknown place 'cockpit'"}, 0},
        {head + "a\\b.wav\tcaptain\tflight deck\t\n", {"line 3: 'a\\b.wav' has no words"}, 0},
        {head + "a\\b.mp3\tcaptain\tflight deck\tHello.\n", {"line 3: 'a\\b.mp3' is not a .wav file"}, 0},
        {head + "a\\b.wav captain flight deck Hello.\n",
         {"line 3: 1 column, not the four file, speaker, place, words"},
         0},
        {head + "a\\b.wav\tcaptain\tflight deck\tHello.\tagain\n",
         {"line 3: 5 columns, not the four file, speaker, place, words"},
         0},
        {head + "a\\b.wav\tcaptain\tflight deck\tHello.\nA/B.wav\tpurser\tflight deck\tHi.\n",
         {"line 4: 'A/B.wav' again (first on line 3)"},
         1},
        {"file\tspeaker\twords\na\\b.wav\tcaptain\tflight deck\tHello.\n",
         {"line 1: the first row must be the header 'file<TAB>speaker<TAB>place<TAB>words'"},
         1},
        {"# only comments\n", {"the table has no header row and no recordings"}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto table = parse_voice_table(c.text);
        // The whole list is compared, so an extra message or another order fails the case too.
        EXPECT_EQ(table.errors, c.errors);
        EXPECT_EQ(table.lines.size(), c.lines);
    }
}

int shell(const std::string &cmd) {
    const int status = std::system(cmd.c_str());
    // std::system returns a wait status, not the exit code: on Linux an exit with 1 arrives as
    // 256. A shell ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The files a run played, one a line (`crewsim ... --played`).
std::vector<std::string> played_by(const std::string &args, const fs::path &list) {
    // Every run writes to the same path, so without this a run that wrote no list would be
    // credited with the files of the one before.
    fs::remove(list);
    // `args` goes in unquoted so that it can hold several words; a caller quotes the paths inside
    // it. The exit code is dropped, and a run that left no list returns an empty vector.
    shell("'" CREWSIM_BINARY "' " + args + " --quiet --played '" + list.string() + "' >/dev/null 2>&1");
    std::vector<std::string> files;
    std::ifstream in(list);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) files.push_back(line);
    return files;
}

TEST(VoiceTable, EveryRecordingTheDefaultFlightAndTheScenariosPlayHasItsSpeakerAndWords) {
    // The process id keeps test processes running side by side off each other's list.
    const fs::path list = fs::temp_directory_path() / ("crew_played_" + std::to_string(::getpid()) + ".txt");
    const auto flight = played_by("fly", list);
    // An empty list would pass the final loop, so the flight must first prove that it played
    // something.
    EXPECT_GT(flight.size(), 100u) << "the default flight played too little to tell";
    std::vector<std::string> played = flight;
    // A scenario that fails on purpose still plays what it plays.
    for (const auto &entry : fs::recursive_directory_iterator(CREW_SOURCE_DIR "/tests/scenarios")) {
        if (entry.path().extension() != ".toml") continue;
        const auto more = played_by("run '" + entry.path().string() + "'", list);
        played.insert(played.end(), more.begin(), more.end());
    }
    fs::remove(list);
    // EXPECT lets the loop go on, so one run names every path without a row; a recording played
    // twice is named twice.
    for (const std::string &p : played) EXPECT_NE(voice_line(p), nullptr) << p << " has no row in the voice table";
}

}  // namespace
