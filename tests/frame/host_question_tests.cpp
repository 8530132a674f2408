// A run of calculator expressions and of window questions asks the host each one in its order, and
// leaves every result and every flag the host's answer: 0 where the host gives none, whatever the
// variable held before.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/host_ops.hpp"

// The frame is linked here without a module around it: the test fills the import table itself.
GAUGE_IMPORT_TABLE ImportTable{};

namespace {

std::vector<std::string> asked;  // every question the host was asked, in order

// Knows two expressions, each answered into the output it names; writes nothing for any other.
int32_t GAUGE_CALL calculator(const char *code, FLOAT64 *number, int32_t *integer, const char **) {
    asked.push_back(code);
    if (std::strcmp(code, "WEIGHT") == 0 && number) *number = 1234.5;
    if (std::strcmp(code, "MASK") == 0 && integer) *integer = 4;
    return 0;
}

// Window 1 is open; window 2 answers 2 and window 3 answers -1, neither of which is "open".
int32_t GAUGE_CALL window_answer(uint32_t ident) {
    asked.push_back(std::to_string(ident));
    return ident == 1 ? 1 : ident == 2 ? 2 : ident == 3 ? -1 : 0;
}

TEST(HostQuestions, EachAnswerIsTheHostsInTheOrderAskedAndZeroWhereItGivesNone) {
    PANELS full{};
    full.execute_calculator_code = &calculator;
    full.is_panel_window_visible_ident = &window_answer;
    PANELS without_services{};
    struct Case {
        const char *host;
        PANELS *table;
        FLOAT64 weight;
        int32_t mask, unknown, open, ajar, opposite;
        std::vector<std::string> asked;
    };
    // clang-format off
    const Case kCases[] = {
        {"full",             &full,             1234.5, 4, 0, 1, 0, 0,
         {"WEIGHT", "MASK", "UNKNOWN", "1", "2", "3"}},
        {"without services", &without_services, 0.0,    0, 0, 0, 0, 0, {}},
        {"no table yet",     nullptr,           0.0,    0, 0, 0, 0, 0, {}},
    };
    // clang-format on
    for (const Case &c : kCases) {
        ImportTable.panels.table = c.table;
        asked.clear();
        // What the variables held before: a question the host does not answer must not keep it.
        FLOAT64 weight = 7.0;
        int32_t mask = 7, unknown = 7, open = 7, ajar = 7, opposite = 7;
        const frame::CalcResult results[] = {
            {"WEIGHT", &weight, nullptr}, {"MASK", nullptr, &mask}, {"UNKNOWN", nullptr, &unknown}};
        const frame::WindowFlag windows[] = {{&open, 1}, {&ajar, 2}, {&opposite, 3}};
        frame::calc_all(results);
        frame::ask_panel_windows(windows);
        EXPECT_EQ(weight, c.weight) << c.host;
        EXPECT_EQ(mask, c.mask) << c.host;
        EXPECT_EQ(unknown, c.unknown) << c.host;
        EXPECT_EQ(open, c.open) << c.host;
        EXPECT_EQ(ajar, c.ajar) << c.host;
        EXPECT_EQ(opposite, c.opposite) << c.host;
        EXPECT_EQ(asked, c.asked) << c.host;
    }
    ImportTable.panels.table = nullptr;
}

}  // namespace
