/*
 * Parses the tab-separated recordings table and looks up the row for a file as it is played. The
 * built-in text is parsed once, at first use, into a static table; a static index of pointers into
 * that table's rows is built from it in turn. Parsing and lookup make their keys with the same
 * function, so the two must change together. A faulty row adds an error and is left out, while the
 * rows after it are still read.
 */
#include "voice_table.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <unordered_map>

#include "crew_voice.hpp"

namespace crew::scenario {

namespace {

constexpr std::string_view kHeader = "file\tspeaker\tplace\twords";

// The key a file is found by: lower case, every slash a backslash.
std::string key_of(std::string_view file) {
    std::string k(file);
    for (char &c : k) {
        if (c == '/') c = '\\';
        // Folds only ASCII letters, whatever the locale, so the other bytes of a UTF-8 name stay
        // as they are.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return k;
}

bool one_of(std::string_view value, std::span<const std::string_view> allowed) {
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

}  // namespace

VoiceTable parse_voice_table(std::string_view text) {
    VoiceTable table;
    std::unordered_map<std::string, std::size_t> first_line;  // file key -> line it was first given on
    bool header_seen = false;
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        auto fault = [&](const std::string &what) { table.errors.push_back(fmt::format("line {}: {}", number, what)); };
        if (!header_seen) {
            header_seen = true;
            // A wrong first row is reported but still used up as the header, so it is not read as
            // data as well.
            if (line != kHeader) fault("the first row must be the header 'file<TAB>speaker<TAB>place<TAB>words'");
            continue;
        }
        std::string_view fields[4];
        std::size_t count = 0;
        // Counts tabs, so count ends one below the number of columns: "a<TAB>b" leaves 1 and is
        // reported as 2 columns. Fields past the fourth are counted but not stored, which keeps
        // the array in bounds.
        for (std::string_view rest = line;; ++count) {
            const std::size_t tab = rest.find('\t');
            if (count < 4) fields[count] = rest.substr(0, tab);
            if (tab == std::string_view::npos) break;
            rest = rest.substr(tab + 1);
        }
        if (count != 3) {
            fault(fmt::format("{} {}, not the four file, speaker, place, words", count + 1,
                              count == 0 ? "column" : "columns"));
            continue;
        }
        const Line row{fields[0], fields[1], fields[2], fields[3]};
        const std::string key = key_of(row.file);
        if (key.size() < 5 || key.substr(key.size() - 4) != ".wav") {
            fault(fmt::format("'{}' is not a .wav file", row.file));
        } else if (!one_of(row.speaker, kSpeakers)) {
            fault(fmt::format("unknown speaker '{}'", row.speaker));
        } else if (!one_of(row.place, kPlaces)) {
            fault(fmt::format("unknown place '{}'", row.place));
        } else if (row.words.empty()) {
            fault(fmt::format("'{}' has no words", row.file));
        } else if (auto [it, fresh] = first_line.emplace(key, number); !fresh) {
            // emplace keeps the earlier entry, so it->second is the line of the row that stays. A
            // file is entered only once its other checks pass: a row dropped for a bad speaker
            // does not make a later good one a repeat.
            fault(fmt::format("'{}' again (first on line {})", row.file, it->second));
        } else {
            table.lines.push_back(row);
        }
    }
    if (!header_seen) table.errors.push_back("the table has no header row and no recordings");
    return table;
}

const VoiceTable &voice_table() {
    static const VoiceTable table = [] {
        const auto files = voice_table_files();
        return files.empty() ? VoiceTable{{}, {"the tool was built without its voice table"}}
                             : parse_voice_table(files.front().text);
    }();
    return table;
}

const Line *voice_line(std::string_view played) {
    static const auto index = [] {
        std::unordered_map<std::string, const Line *> by_key;
        // These pointers hold because the table is const and its vector no longer grows.
        for (const Line &l : voice_table().lines) by_key.emplace(key_of(l.file), &l);
        return by_key;
    }();
    const auto it = index.find(key_of(played));
    return it == index.end() ? nullptr : it->second;
}

bool is_crew_voice(std::string_view path) {
    if (!in_crew_folder(path)) return false;
    const Line *line = voice_line(path);
    // A file in the crew folder without a row counts as a voice; only a row whose speaker is
    // "sound" rules it out.
    return line == nullptr || line->speech();
}

}  // namespace crew::scenario
