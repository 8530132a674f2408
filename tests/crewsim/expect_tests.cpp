// The expectation matcher against hand-made traces and a hand-made current state.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "expect.hpp"

namespace {

using namespace crew::scenario;
using crew::Kind;
using crew::Record;
using ::testing::HasSubstr;

// Each test builds an Expect, hands it to check() with a list of Records and a World, and reads
// the optional mismatch that comes back: an empty one means the expectation holds. Sounds, events,
// groups, added, keys, clicks, texts and problems are judged from the Records, while vars, shown
// and windows ask the World, which FakeWorld answers from its public containers. The small builder
// functions fill just the Record fields that their kind uses. Several tests reuse one Expect:
// setting a kind again replaces its old value, but other kinds and the partial flag stay as they
// were.
class FakeWorld : public World {
public:
    // The transparent comparator std::less<> lets find() take a string_view; with the default
    // comparator the lookups below would not compile without building a std::string first.
    std::map<std::string, int32_t, std::less<>> vars;
    std::map<std::string, std::vector<std::string>, std::less<>> texts;
    std::vector<uint32_t> open;

    // An unknown name gives nullopt rather than 0, so a variable that is missing can be told from
    // one that holds 0.
    std::optional<int32_t> var(std::string_view name) const override {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    }
    // A gauge with no entry shows an empty list, which is not an error: an expectation on it sees
    // [].
    std::vector<std::string> shown(std::string_view gauge) const override {
        auto it = texts.find(gauge);
        return it == texts.end() ? std::vector<std::string>{} : it->second;
    }
    // Only the idents listed in open count as open, so an ident the test never mentions is a
    // closed window.
    bool window_open(uint32_t ident) const override { return std::find(open.begin(), open.end(), ident) != open.end(); }
};

Record sound(const std::string &path, const std::string &module = "deckbar") {
    Record r;
    r.module = module;
    r.kind = Kind::SoundPlay;
    r.text = path;
    return r;
}
// The module defaults to deckbar; a test passes another where it wants to show that events count
// whichever module sent them.
Record key_event(int64_t id, int64_t value, const std::string &module = "deckbar") {
    Record r;
    r.module = module;
    r.kind = Kind::KeyEvent;
    r.id = id;
    r.value = value;
    return r;
}
// Carries the one appended file in text, whereas group_play carries a whole list in files. The two
// kinds feed different expectations, added and groups.
Record group_add(const std::string &group, const std::string &path) {
    Record r;
    r.module = "readback";
    r.kind = Kind::GroupAdd;
    r.group = group;
    r.text = path;
    return r;
}
Record group_play(const std::string &group, std::vector<std::string> files) {
    Record r;
    r.module = "readback";
    r.kind = Kind::GroupPlay;
    r.group = group;
    r.files = std::move(files);
    return r;
}
Record keystroke(const std::string &keys) {
    Record r;
    r.module = "deckbar";
    r.kind = Kind::Keystroke;
    r.text = keys;
    return r;
}
// The window's name travels in text and the message number in id, so a clicks expectation has to
// read its window and message from there.
Record mouse(const std::string &window, int64_t message, int32_t x, int32_t y) {
    Record r;
    r.module = "fopanel";
    r.kind = Kind::Mouse;
    r.text = window;
    r.id = message;
    r.value = 1;
    r.x = x;
    r.y = y;
    return r;
}
// The element number goes in id. An empty text is a valid record: the element went blank.
Record text_change(const std::string &module, int element, const std::string &text) {
    Record r;
    r.module = module;
    r.kind = Kind::TextChange;
    r.id = element;
    r.text = text;
    return r;
}
Record problem(const std::string &text) {
    Record r;
    r.kind = Kind::Problem;
    r.text = text;
    return r;
}

using Strings = std::vector<std::string>;
using NamedLists = std::vector<Named<Strings>>;
using Events = std::vector<std::pair<int64_t, int64_t>>;

struct SoundCase {
    Strings expected;
    bool partial;
    Strings seen;
    bool holds;
    const char *detail;  // part of the mismatch detail when it does not hold
};

// clang-format off
const SoundCase kSoundCases[] = {
    {{"a", "b"},      false, {"a", "b"},           true,  ""},
    {{},              false, {},                   true,  ""},
    {{},              false, {"a"},                false, "1 more seen than expected, from 'a'"},
    {{"a", "b"},      false, {"a"},                false, "item 2 ('b') was not seen"},
    {{"a", "b"},      false, {"a", "b", "c"},      false, "1 more seen than expected, from 'c'"},
    {{"a", "b"},      false, {"b", "a"},           false, "item 1: expected 'a', seen 'b'"},
    {{"a", "c"},      true,  {"a", "b", "c", "d"}, true,  ""},
    {{},              true,  {"a"},                true,  ""},
    {{"c", "a"},      true,  {"a", "b", "c"},      false, "item 2 ('a') not seen in order"},
    {{"a", "a"},      true,  {"a", "b"},           false, "item 2 ('a') not seen in order"},
};
// clang-format on

TEST(ExpectSounds, AreExactUnlessPartialThenInOrderWithOthersBetween) {
    const FakeWorld world;
    // In the table, items are counted from 1. Partial matching only moves forward: for {"c", "a"}
    // in {"a", "b", "c"}, "c" is found last and nothing remains for "a", so item 2 fails. One seen
    // sound also cannot serve two expected ones, which is why {"a", "a"} fails against {"a", "b"}.
    for (const SoundCase &c : kSoundCases) {
        SCOPED_TRACE(::testing::PrintToString(c.expected) + (c.partial ? " partial in " : " exact in ") +
                     ::testing::PrintToString(c.seen));
        std::vector<Record> trace;
        for (const auto &s : c.seen) trace.push_back(sound(s));
        // Because of this record the trace is never empty, so the exact case with no sounds on
        // either side also proves that the filter by kind works.
        trace.push_back(key_event(66507, 30000));  // other kinds never count as sounds
        Expect e;
        e.set("sounds", Strings(c.expected));
        e.partial = c.partial;
        const auto m = check(e, trace, world);
        EXPECT_EQ(!m.has_value(), c.holds);
        // The detail can only be read from a mismatch; when one is missing or unwelcome, the
        // comparison above has already failed the case.
        if (m) {
            EXPECT_EQ(m->kind, "sounds");
            EXPECT_THAT(m->detail, HasSubstr(c.detail));
        }
    }
}

TEST(ExpectSounds, ShowsExpectedAndSeenListsAsTheScenarioWritesThem) {
    const std::vector<Record> trace = {sound(R"(sound\jumpseat\md11\tx\2.wav)"), sound("it's.wav")};
    Expect e;
    e.set("sounds", Strings{R"(sound\jumpseat\md11\tx\3.wav)"});
    const auto m = check(e, trace, FakeWorld{});
    // Has to be an ASSERT: going on with an empty optional would dereference nothing.
    ASSERT_TRUE(m);
    EXPECT_EQ(m->expected, R"(['sound\jumpseat\md11\tx\3.wav'])");
    // Texts are put in single quotes with their backslashes left single; the one holding an
    // apostrophe switches to double quotes.
    EXPECT_EQ(m->seen, R"(['sound\jumpseat\md11\tx\2.wav', "it's.wav"])");
}

TEST(Expect, ChecksNoKindThatIsNotNamed) {
    const std::vector<Record> trace = {
        sound("a"),    key_event(1, 2), keystroke("A"), mouse("Air Panel", 0x201, 1, 2), group_play("pf", {"x"}),
        problem("bad")};
    // An Expect with nothing set holds even though the trace contains a problem record: problems
    // must be named to be checked.
    EXPECT_FALSE(check(Expect{}, trace, FakeWorld{}));
    Expect only_keys;
    only_keys.set("keys", Strings{"A"});
    EXPECT_FALSE(check(only_keys, trace, FakeWorld{}));
}

Record window(Kind kind, uint32_t ident, const std::string &module) {
    Record r;
    r.module = module;
    r.kind = kind;
    r.id = ident;
    return r;
}

TEST(ExpectEvents, CompareIdAndValueAndCountAGaugesWindowOpensButNotTheUsers) {
    // Four records yield three events. The window record with an empty module is left out, the one
    // from pursercall is listed as id 66508 with the window's ident 32000 as its value, and both
    // key events are listed as they stand.
    const std::vector<Record> trace = {window(Kind::WindowOpen, 32000, ""),             // the user
                                       window(Kind::WindowClose, 32000, "pursercall"),  // its close box
                                       key_event(66507, 1008, "fopanel"),               // an add-on panel
                                       key_event(65694, -2000)};
    Expect e;
    e.set("events", Events{{66508, 32000}, {66507, 1008}, {65694, -2000}});
    EXPECT_FALSE(check(e, trace, FakeWorld{}));
    // Only the sign of the third value differs, so the ids all match and the mismatch must come
    // from comparing values.
    e.set("events", Events{{66508, 32000}, {66507, 1008}, {65694, 2000}});
    const auto m = check(e, trace, FakeWorld{});
    ASSERT_TRUE(m);
    EXPECT_EQ(m->kind, "events");
    EXPECT_EQ(m->seen, "[[66508, 32000], [66507, 1008], [65694, -2000]]");
    EXPECT_THAT(m->detail, HasSubstr("item 3: expected [65694, 2000], seen [65694, -2000]"));
}

TEST(ExpectGroups, MatchTheGroupNameAndItsFilesWhenGiven) {
    const std::vector<Record> trace = {group_add("vspeed", "1.wav"), group_play("vspeed", {"1.wav", "2.wav"}),
                                       group_play("pf", {"9.wav"})};
    // A file list of nullopt accepts whatever the group played, but a given list must match in
    // full: {"1.wav"} fails against the two files of vspeed. The group_add record is not a play,
    // so exact rows need two entries, and the last row fails because vspeed was played before pf.
    struct Case {
        std::vector<GroupPlayed> expected;
        bool partial;
        bool holds;
    };
    // clang-format off
    const Case cases[] = {
        {{{"vspeed", Strings{"1.wav", "2.wav"}}, {"pf", Strings{"9.wav"}}}, false, true},
        {{{"vspeed", std::nullopt}, {"pf", std::nullopt}},                  false, true},
        {{{"vspeed", Strings{"1.wav"}}, {"pf", std::nullopt}},              false, false},
        {{{"pf", std::nullopt}},                                            false, false},
        {{{"pf", std::nullopt}},                                            true,  true},
        {{{"pf", std::nullopt}, {"vspeed", std::nullopt}},                  true,  false},
    };
    // clang-format on
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        Expect e;
        e.set("groups", std::vector<GroupPlayed>(cases[i].expected));
        e.partial = cases[i].partial;
        EXPECT_EQ(!check(e, trace, FakeWorld{}).has_value(), cases[i].holds);
    }
}

TEST(ExpectAdded, SeesTheFilesAppendedToEachNamedGroupEvenWhenNeverPlayed) {
    const std::vector<Record> trace = {group_add("vspeed", "1.wav"), group_add("pf", "a.wav"),
                                       group_add("vspeed", "2.wav")};
    Expect e;
    // Files are gathered by group name, in order: vspeed gets 1.wav and 2.wav although the
    // addition to pf lies between them.
    e.set("added", NamedLists{{"vspeed", {"1.wav", "2.wav"}, {}}, {"pf", {"a.wav"}, {}}});
    EXPECT_FALSE(check(e, trace, FakeWorld{}));
    // The dbrief entry holds because nothing was added to that group and its list is empty. The
    // mismatch therefore comes from pf, and its kind carries the group's name.
    e.set("added", NamedLists{{"vspeed", {"1.wav", "2.wav"}, {}}, {"dbrief", {}, {}}, {"pf", {"b.wav"}, {}}});
    const auto m = check(e, trace, FakeWorld{});
    ASSERT_TRUE(m);
    EXPECT_EQ(m->kind, "added.pf");
    EXPECT_EQ(m->seen, "['a.wav']");
}

TEST(ExpectKeys, CompareTheKeystrokesTyped) {
    const std::vector<Record> trace = {keystroke("Shift+Ctrl+8"), keystroke("W")};
    Expect e;
    e.set("keys", Strings{"Shift+Ctrl+8", "W"});
    EXPECT_FALSE(check(e, trace, FakeWorld{}));
    // Keystrokes are compared as whole strings; a missing modifier is enough to fail, though the
    // number of keystrokes is right.
    e.set("keys", Strings{"Shift+8", "W"});
    EXPECT_TRUE(check(e, trace, FakeWorld{}));
}

TEST(ExpectClicks, CompareOnlyTheFieldsGiven) {
    const std::vector<Record> trace = {mouse("Anti-Ice Panel", 0x201, 59, 44), mouse("Anti-Ice Panel", 0x202, 59, 44)};
    // An entry gives window, message, x and y, and a nullopt field accepts any value. The list
    // itself is still exact: the last row's single entry is right but fails, as two mouse records
    // were seen.
    struct Case {
        std::vector<MouseSeen> expected;
        bool holds;
    };
    // clang-format off
    const Case cases[] = {
        {{{"Anti-Ice Panel", 0x201, 59, 44}, {"Anti-Ice Panel", 0x202, 59, 44}}, true},
        {{{std::nullopt, 0x201, std::nullopt, std::nullopt}, {std::nullopt, 0x202, std::nullopt, std::nullopt}}, true},
        {{{"Anti-Ice Panel", std::nullopt, 59, 44}, {"Anti-Ice Panel", std::nullopt, 59, 44}}, true},
        {{{"Anti-Ice Panel", 0x201, 59, 43}, {"Anti-Ice Panel", 0x202, 59, 44}}, false},
        {{{"Air Panel", 0x201, 59, 44}, {"Anti-Ice Panel", 0x202, 59, 44}}, false},
        {{{"Anti-Ice Panel", 0x201, 59, 44}}, false},
    };
    // clang-format on
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        Expect e;
        e.set("clicks", std::vector<MouseSeen>(cases[i].expected));
        EXPECT_EQ(!check(e, trace, FakeWorld{}).has_value(), cases[i].holds);
    }
    Expect e;
    // The empty entry has no field set and would match any record, so the mismatch is due to
    // message 0x204 where 0x201 was seen.
    e.set("clicks", std::vector<MouseSeen>{{"Anti-Ice Panel", 0x204, 59, 44}, {}});
    const auto m = check(e, trace, FakeWorld{});
    ASSERT_TRUE(m);
    EXPECT_THAT(m->seen, HasSubstr("{ window = 'Anti-Ice Panel', message = 0x201, x = 59, y = 44 }"));
}

TEST(ExpectTexts, ListWhatAppearedOnThatGaugeSkippingBlanks) {
    const std::vector<Record> trace = {text_change("deckbar", 3, "TAXI"), text_change("depbrief", 2, "V1 140"),
                                       text_change("deckbar", 3, ""), text_change("deckbar", 4, "BEFORE T/O")};
    Expect e;
    // Texts of elements 3 and 4 form one list for the gauge in trace order, without the blank
    // change between them or the text from depbrief.
    e.set("texts", NamedLists{{"deckbar", {"TAXI", "BEFORE T/O"}, {}}});
    EXPECT_FALSE(check(e, trace, FakeWorld{}));
    // An empty list demands that no text appeared, which is stricter than leaving the gauge out;
    // "V1 140" breaks it.
    e.set("texts", NamedLists{{"depbrief", {}, {}}});
    const auto m = check(e, trace, FakeWorld{});
    ASSERT_TRUE(m);
    EXPECT_EQ(m->kind, "texts.depbrief");
}

TEST(ExpectProblems, MatchPartsOfTheProblemTexts) {
    const std::vector<Record> trace = {problem("deckbar bound 'nosuchvar', which nobody registered")};
    Expect e;
    e.set("problems", Strings{"nosuchvar"});
    EXPECT_FALSE(check(e, trace, FakeWorld{}));
    // Naming problems with an empty list asks for none at all. The same Expect fails here and
    // holds further down against an empty trace.
    e.set("problems", Strings{});
    const auto m = check(e, trace, FakeWorld{});
    ASSERT_TRUE(m);
    EXPECT_EQ(m->kind, "problems");
    EXPECT_FALSE(check(e, {}, FakeWorld{}));
}

TEST(ExpectVars, CompareTheCurrentValueAndNameAnUnregisteredOne) {
    FakeWorld world;
    world.vars = {{"pfa", 20}, {"checklist", 6}};
    Expect e;
    // The entries are looked up by name, so their order is free.
    e.set("vars", std::vector<Named<int32_t>>{{"checklist", 6, {}}, {"pfa", 20, {}}});
    EXPECT_FALSE(check(e, {}, world));
    e.set("vars", std::vector<Named<int32_t>>{{"checklist", 6, {}}, {"pfa", 21, {}}});
    auto m = check(e, {}, world);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->kind, "vars.pfa");
    EXPECT_EQ(m->expected, "21");
    EXPECT_EQ(m->seen, "20");
    // The expected 0 matters: if a missing variable were read as 0, this would hold.
    e.set("vars", std::vector<Named<int32_t>>{{"nosuch", 0, {}}});
    m = check(e, {}, world);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->seen, "(not registered)");
}

TEST(ExpectShown, ComparesTheTextsNowShownExactlyOrInOrderWhenPartial) {
    FakeWorld world;
    world.texts = {{"deckbar", {"TAXI", "CHECKLIST", "3"}}};
    Expect e;
    e.set("shown", NamedLists{{"deckbar", {"TAXI", "CHECKLIST", "3"}, {}}});
    EXPECT_FALSE(check(e, {}, world));
    e.set("shown", NamedLists{{"deckbar", {"TAXI"}, {}}});
    EXPECT_TRUE(check(e, {}, world));
    // The same expectation that just failed for its two extra texts now holds. The flag stays on
    // for the check of pushstart below, where partial matching still cannot find "PUSH" in an
    // empty list.
    e.partial = true;
    EXPECT_FALSE(check(e, {}, world));
    e.set("shown", NamedLists{{"pushstart", {"PUSH"}, {}}});
    const auto m = check(e, {}, world);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->kind, "shown.pushstart");
    EXPECT_EQ(m->seen, "[]");
}

// The crew bar keeps its empty hint slots as " ": a user sees nothing there, and neither kind lists it.
TEST(ExpectTextsAndShown, CountNoStringOfSpacesAsAText) {
    const std::vector<Record> trace = {text_change("deckbar", 2, "TAXI"), text_change("deckbar", 23, " "),
                                       text_change("deckbar", 24, "   ")};
    FakeWorld world;
    world.texts = {{"deckbar", {"TAXI", " ", "   "}}};
    Expect e;
    e.set("texts", NamedLists{{"deckbar", {"TAXI"}, {}}});
    e.set("shown", NamedLists{{"deckbar", {"TAXI"}, {}}});
    // Both kinds are set on one Expect, so this holds only if each of them drops the strings of
    // spaces.
    EXPECT_FALSE(check(e, trace, world));
    // A text with spaces around it is still a text, as it stands.
    world.texts = {{"deckbar", {"TAXI", " 3 "}}};
    // The trace has not changed, so texts still holds and the mismatch comes from shown, which
    // lists ' 3 ' untrimmed.
    const auto m = check(e, trace, world);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->kind, "shown.deckbar");
    EXPECT_EQ(m->seen, "['TAXI', ' 3 ']");
}

TEST(ExpectWindows, CompareTheOpenStateNow) {
    FakeWorld world;
    world.open = {30000};
    Expect e;
    // Each pair is an ident and whether it should be open; false is a real demand that the window
    // be closed.
    e.set("windows", std::vector<std::pair<uint32_t, bool>>{{30000, true}, {32000, false}});
    EXPECT_FALSE(check(e, {}, world));
    e.set("windows", std::vector<std::pair<uint32_t, bool>>{{30000, true}, {32000, true}});
    const auto m = check(e, {}, world);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->kind, "windows.32000");
    // The states are reported as words, not as the true and false that the expectation was set
    // with.
    EXPECT_EQ(m->expected, "open");
    EXPECT_EQ(m->seen, "closed");
}

}  // namespace
