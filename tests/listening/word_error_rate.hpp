// The word error rate of what a recogniser heard against what should have been said: the words
// substituted, left out and added, over the words that should have been said. Both texts are
// compared as lower-case words, a hyphen splitting a word in two ("take-off" is "take off") and
// every other mark dropped ("V." is "v"), as a listener does not hear spelling.
#pragma once

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace crew::listening {

inline std::vector<std::string> spoken_words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    auto flush = [&] {
        // An apostrophe belongs to a word only inside it ("we're", not "'em" or "pilots'").
        while (!word.empty() && word.back() == '\'') word.pop_back();
        while (!word.empty() && word.front() == '\'') word.erase(word.begin());
        if (!word.empty()) words.push_back(word);
        word.clear();
    };
    for (char c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || c == '\'') {
            word += c;
        } else {
            flush();
        }
    }
    flush();
    return words;
}

struct Scored {
    std::size_t errors = 0;  // substitutions, deletions and insertions of the best alignment
    std::size_t words = 0;   // words that should have been said
    std::size_t heard = 0;   // of those, how many were heard somewhere in what the recogniser gave
    double rate() const { return words == 0 ? 0.0 : static_cast<double>(errors) / static_cast<double>(words); }
};

inline Scored score(std::string_view said, std::string_view heard) {
    const auto ref = spoken_words(said), hyp = spoken_words(heard);
    // Levenshtein distance over words, one row at a time.
    std::vector<std::size_t> row(hyp.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= ref.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= hyp.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (ref[i - 1] == hyp[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    Scored s;
    s.errors = row[hyp.size()];
    s.words = ref.size();
    s.heard = static_cast<std::size_t>(std::count_if(ref.begin(), ref.end(), [&](const std::string &w) {
        return std::find(hyp.begin(), hyp.end(), w) != hyp.end();
    }));
    return s;
}

}  // namespace crew::listening
