// The trace's written forms: JSON Lines that follow docs/trace-schema.json, and the transcript.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>

#include "crew/trace.hpp"

using crew::Kind;
using crew::Record;
using nlohmann::json;

namespace {

// Fills the fields the kinds share; the rest keep Record's defaults until a caller sets them.
// Update 27 at 18 updates per second is 27 / 18 = 1.5 seconds, the 0:01.50 that the expected lines
// carry. What text, id and value mean depends on the kind, so the cases below also show which
// field each kind uses for what.
Record make(Kind kind, std::string module, std::string text = "", int64_t id = 0, int64_t value = 0) {
    Record r;
    r.update = 27;
    r.module = std::move(module);
    r.kind = kind;
    r.text = std::move(text);
    r.id = id;
    r.value = value;
    return r;
}

Record flying() {
    Record r = make(Kind::AircraftState, "");
    // Positional, in the order kFlyingFields lists them: altitude, height, airspeed, ground speed,
    // vertical speed, heading, on ground. The two must change together.
    r.flight = {3500.0, 3487.4, 249.1, 262.3, -1512.0, 220.4, false};
    return r;
}
const json kFlyingFields = {{"altitude_ft", 3500.0}, {"height_ft", 3487.4},  {"ias_kt", 249.1},   {"gs_kt", 262.3},
                            {"vs_fpm", -1512.0},     {"heading_deg", 220.4}, {"on_ground", false}};

// One record of every kind, with the JSON fields and the transcript line each must give.
struct Case {
    Record record;
    json fields;             // besides update, module and kind (aircraft.state: besides kind and time)
    const char *transcript;  // at 18 updates per second: update 27 is 0:01.50
};

// The shared table behind the JSON, schema and transcript tests. A new kind needs an entry here as
// well as in the schema, because the schema test compares the two sets of kinds.
std::vector<Case> cases() {
    std::vector<Case> out;
    // Takes the record by value, so a local one can still be used after it is added.
    auto add = [&](Record r, json fields, const char *line) { out.push_back({std::move(r), std::move(fields), line}); };
    Record sound = make(Kind::SoundPlay, "deckbar", "sound\\jumpseat\\md11\\tx\\2.wav");
    sound.length_s = 1.25;
    // The length goes into the JSON only; the transcript line leaves it out.
    add(sound, {{"path", "sound\\jumpseat\\md11\\tx\\2.wav"}, {"length_s", 1.25}},
        "0:01.50  deckbar       plays sound\\jumpseat\\md11\\tx\\2.wav");
    Record add_r = make(Kind::GroupAdd, "readback", "sound\\jumpseat\\md11\\numca\\1.wav");
    add_r.group = "vspeed";
    add(add_r, {{"group", "vspeed"}, {"path", "sound\\jumpseat\\md11\\numca\\1.wav"}},
        "0:01.50  readback      group vspeed += sound\\jumpseat\\md11\\numca\\1.wav");
    Record play = make(Kind::GroupPlay, "readback");
    play.group = "pf";
    play.files = {"a.wav", "b.wav"};
    play.length_s = 4.0;
    // The inner braces hold plain strings, not name and value pairs, so the json library builds an
    // array from them, while the outer pairs become an object.
    add(play, {{"group", "pf"}, {"files", {"a.wav", "b.wav"}}, {"length_s", 4.0}},
        "0:01.50  readback      plays group pf: a.wav, b.wav");
    // The value stays 0 here, which marks a delete that found no group. Formatting the single
    // record still gives a line; it is crew::Transcript that drops such a delete.
    Record del = make(Kind::GroupDelete, "readback");
    del.group = "pf";
    add(del, {{"group", "pf"}}, "0:01.50  readback      deletes group pf");
    // This kind has no fields of its own, so only the common ones are expected in its JSON.
    add(make(Kind::SoundTerminate, "cabinpa"), json::object(), "0:01.50  cabinpa       terminates sounds");
    add(make(Kind::KeyEvent, "deckbar", "", 65694, -2000), {{"event", 65694}, {"value", -2000}},
        "0:01.50  deckbar       key event 65694 = -2000");
    add(make(Kind::WindowOpen, "rampdesk", "", 30000), {{"window", 30000}},
        "0:01.50  rampdesk      opens window 30000");
    // An empty module is shown as "host" in the transcript, but stays an empty string in the JSON.
    add(make(Kind::WindowClose, "", "", 32000), {{"window", 32000}}, "0:01.50  host          closes window 32000");
    // For a mouse record the text is the window title, the id is the message and the value is
    // wparam. The JSON gives the message as a plain number, the transcript in hexadecimal.
    Record mouse = make(Kind::Mouse, "fopanel", "Anti-Ice Panel", 0x201, 1);
    mouse.x = 59;
    mouse.y = 44;
    add(mouse, {{"window", "Anti-Ice Panel"}, {"message", 0x201}, {"wparam", 1}, {"x", 59}, {"y", 44}},
        "0:01.50  fopanel       posts 0x201 to \"Anti-Ice Panel\" at (59,44)");
    add(make(Kind::MouseSkipped, "fopanel", "Air Panel", 0x202), {{"window", "Air Panel"}, {"message", 0x202}},
        "0:01.50  fopanel       skips 0x202: no window \"Air Panel\"");
    add(make(Kind::KeyDown, "deckbar", "", 0x10), {{"key", 16}}, "0:01.50  deckbar       key down 0x10");
    add(make(Kind::KeyUp, "deckbar", "", 0x38), {{"key", 56}}, "0:01.50  deckbar       key up 0x38");
    add(make(Kind::Keystroke, "deckbar", "Shift+Ctrl+8"), {{"keys", "Shift+Ctrl+8"}},
        "0:01.50  deckbar       types Shift+Ctrl+8");
    // A variable change keeps the old value in id and the new one in value.
    add(make(Kind::VarChange, "deckbar", "checklist", 6, 7), {{"name", "checklist"}, {"old", 6}, {"new", 7}},
        "0:01.50  deckbar       checklist 6 -> 7");
    // The JSON identifies a text element by its number, the transcript by its name.
    Record text = make(Kind::TextChange, "deckbar", "TAXI", 5);
    text.element = "DISPLAY";
    add(text, {{"element", 5}, {"text", "TAXI"}}, "0:01.50  deckbar       DISPLAY shows \"TAXI\"");
    // For an image the id is the element and the value is the image; y = 1 means bright and x = 1,
    // as in the next record, means hidden.
    Record lamp = make(Kind::ImageChange, "deckbar", "", 28, 3);
    lamp.element = "PSR";
    lamp.y = 1;
    add(lamp, {{"element", 28}, {"name", "PSR"}, {"image", 3}, {"hidden", false}, {"bright", true}},
        "0:01.50  deckbar       PSR image 3 bright");
    // When hidden, the transcript says only that and leaves out the image number, while the JSON
    // still writes both.
    Record lit = make(Kind::ImageChange, "deckbar", "", 1, -1);
    lit.element = "lit face";
    lit.x = 1;
    add(lit, {{"element", 1}, {"name", "lit face"}, {"image", -1}, {"hidden", true}, {"bright", false}},
        "0:01.50  deckbar       lit face hidden");
    Record click = make(Kind::Click, "deckbar", "GREEN", 0, 0x20000000);
    click.x = 378;
    click.y = 29;
    add(click, {{"area", "GREEN"}, {"x", 378}, {"y", 29}, {"flags", 0x20000000}},
        "0:01.50  deckbar       left click GREEN at (378,29)");
    add(make(Kind::Problem, "probe", "lookup_var called before PRE_INITIALIZE"),
        {{"text", "lookup_var called before PRE_INITIALIZE"}},
        "0:01.50  probe         PROBLEM: lookup_var called before PRE_INITIALIZE");
    add(make(Kind::Note, "", "panel.cfg:9: section [Vcockpit01] is not read (skipped)"),
        {{"text", "panel.cfg:9: section [Vcockpit01] is not read (skipped)"}},
        "0:01.50  host          note: panel.cfg:9: section [Vcockpit01] is not read (skipped)");
    // The group field is borrowed for the name of the switch, and text says where it is.
    Record change = make(Kind::AircraftChange, "fopanel", "Anti-Ice Panel", 0, 1);
    change.group = "ENG 1 ANTI-ICE";
    add(change, {{"where", "Anti-Ice Panel"}, {"name", "ENG 1 ANTI-ICE"}, {"value", 1}},
        "0:01.50  fopanel       aircraft: Anti-Ice Panel: ENG 1 ANTI-ICE = 1");
    Record miss = make(Kind::AircraftMiss, "deckbar", "Air Panel", 0x201);
    miss.x = 12;
    miss.y = 34;
    add(miss, {{"window", "Air Panel"}, {"message", 0x201}, {"x", 12}, {"y", 34}},
        "0:01.50  deckbar       aircraft: 0x201 at (12,34) of \"Air Panel\" hits no switch");
    // The transcript rounds the readings to whole numbers, so 3487.4 becomes 3487 and 249.1
    // becomes 249; the JSON keeps the decimals.
    add(flying(), kFlyingFields,
        "0:01.50  host          aircraft: 3500 ft (3487 above the field), 249 kt, ground speed 262 kt, -1512 ft/min, "
        "heading 220, airborne");
    add(make(Kind::RunEnd, "", "passed", 0, 0), {{"result", "passed"}, {"exit_code", 0}},
        "0:01.50  host          the run ends: passed (exit code 0)");
    // The id holds the signal and the value the exit code, here 128 + 15 = 143 as shells report
    // SIGTERM. The run end above has id 0, and its JSON has no signal key at all.
    add(make(Kind::RunEnd, "", "interrupted", SIGTERM, 143),
        {{"result", "interrupted"}, {"exit_code", 143}, {"signal", "SIGTERM"}},
        "0:01.50  host          the run ends: interrupted by SIGTERM (exit code 143)");
    return out;
}

// If the file cannot be opened, parsing the empty input throws, which fails the test that called
// this.
json schema() {
    std::ifstream in(std::string(CREW_SOURCE_DIR) + "/docs/trace-schema.json");
    return json::parse(in);
}

// Covers only the type names listed; any other gives false and so fails the schema test. "integer"
// is the stricter of the two number types: 2.0 parses as a floating-point value and passes only as
// "number".
bool has_type(const json &value, const std::string &type) {
    if (type == "integer") return value.is_number_integer();
    if (type == "number") return value.is_number();
    if (type == "string") return value.is_string();
    if (type == "array") return value.is_array();
    if (type == "boolean") return value.is_boolean();
    return false;
}

// Compares whole objects, so an extra key fails as surely as a missing one. Called without a rate,
// the writer must therefore give no time, except for an aircraft state, which has a time in place
// of update and module.
TEST(JsonLines, CarryEachKindsFieldsUnderTheirNames) {
    for (const Case &c : cases()) {
        json expected = c.fields;
        expected["kind"] = crew::kind_name(c.record.kind);
        if (c.record.kind == Kind::AircraftState) {
            expected["time"] = 1.5;  // at 18 a second when no rate is given
        } else {
            expected["update"] = 27;
            expected["module"] = c.record.module;
        }
        const std::string line = crew::to_json_line(c.record);
        EXPECT_EQ(line.find('\n'), std::string::npos) << "one line";
        EXPECT_EQ(json::parse(line), expected) << line;

        // Given a rate, every kind carries a time: 27 / 18 = 1.5.
        json timed = json::parse(crew::to_json_line(c.record, 18));
        EXPECT_DOUBLE_EQ(timed.at("time").get<double>(), 1.5);
    }
}

TEST(JsonLines, AnAircraftStateIsExactlyItsKindTimeAndReadingsInThatOrder) {
    Record r = flying();
    r.update = 36;
    // Compared as raw text because parsing into json sorts the keys and would hide a change of
    // order. Update 36 gives 36 / 18 = 2.0 seconds here and 36 / 12 = 3.0 at the rate below.
    EXPECT_EQ(crew::to_json_line(r, 18),
              R"({"kind":"aircraft.state","time":2.0,"altitude_ft":3500.0,"height_ft":3487.4,"ias_kt":249.1,)"
              R"("gs_kt":262.3,"vs_fpm":-1512.0,"heading_deg":220.4,"on_ground":false})");
    EXPECT_EQ(json::parse(crew::to_json_line(r, 12)).at("time"), 3.0);
}

// The flags must match one of the three events exactly. The last case, 0xa0000000, is the left and
// right click bits together, so it gets the plain "click" with its flags in hexadecimal.
TEST(Transcript, NamesTheUsersThreeClickEventsAndShowsAnyOtherByItsFlags) {
    struct ClickCase {
        uint32_t flags;
        const char *line;
    };
    const ClickCase clicks[] = {
        {0x20000000u, "0:01.50  deckbar       left click GREEN at (378,29)"},
        {0x80000000u, "0:01.50  deckbar       right click GREEN at (378,29)"},
        {0x00020000u, "0:01.50  deckbar       left release GREEN at (378,29)"},
        {0xA0000000u, "0:01.50  deckbar       click GREEN at (378,29) flags 0xa0000000"},
    };
    for (const ClickCase &c : clicks) {
        Record r = make(Kind::Click, "deckbar", "GREEN", 0, c.flags);
        r.x = 378;
        r.y = 29;
        EXPECT_EQ(crew::to_transcript_line(r, 18), c.line);
    }
}

// Checks both directions: the kinds in the schema and in cases() must be the same set, and each
// line must have every required key and no key its variant doesn't list. A kind absent from both
// the schema and cases() would go unnoticed.
TEST(JsonLines, FollowTheDocumentedSchema) {
    const json s = schema();
    std::set<std::string> documented, written;
    for (const json &variant : s.at("oneOf")) documented.insert(variant.at("properties").at("kind").at("const"));
    for (const Case &c : cases()) written.insert(std::string(crew::kind_name(c.record.kind)));
    EXPECT_EQ(documented, written) << "a kind without a schema, or a schema without a kind";
    for (const Case &c : cases()) {
        const json line = json::parse(crew::to_json_line(c.record, 18));
        const std::string kind = line.at("kind");
        const auto variant = std::find_if(s.at("oneOf").begin(), s.at("oneOf").end(), [&](const json &v) {
            return v.at("properties").at("kind").at("const") == kind;
        });
        // Has to be an ASSERT, since the loops below dereference the variant found.
        ASSERT_NE(variant, s.at("oneOf").end()) << kind << " is not documented";
        for (const json &required : variant->at("required"))
            EXPECT_TRUE(line.contains(required.get<std::string>())) << kind << " lacks " << required;
        for (const auto &[key, value] : line.items()) {
            ASSERT_TRUE(variant->at("properties").contains(key)) << kind << " writes undocumented " << key;
            const json &property = variant->at("properties").at(key);
            // A property may have no type, in which case only its presence in the schema is
            // checked.
            if (property.contains("type")) {
                EXPECT_TRUE(has_type(value, property.at("type"))) << kind << "." << key;
            }
        }
    }
}

// The json library's default is to throw when it writes a string that is not valid UTF-8, so the
// writer must ask for replacement. The literal is split because B is a hexadecimal digit and would
// otherwise be read as part of the \xff escape.
TEST(JsonLines, ReplaceBytesThatAreNotUtf8RatherThanFail) {
    const Record r = make(Kind::TextChange, "deckbar",
                          std::string("A\xff"
                                      "B"),
                          3);
    const json line = json::parse(crew::to_json_line(r));
    EXPECT_EQ(line.at("text").get<std::string>().front(), 'A');
}

TEST(Transcript, ShowsTimeAtTheRateModuleAndWhatHappened) {
    for (const Case &c : cases()) EXPECT_EQ(crew::to_transcript_line(c.record, 18), c.transcript);
}

TEST(Transcript, LeavesOutADeleteThatFoundNoGroupAndTheAircraftStateAndFoldsARunOfIdenticalClicks) {
    std::vector<Record> records;
    Record none = make(Kind::GroupDelete, "readback");
    none.group = "pf";
    records.push_back(none);  // no group "pf": trace only
    records.push_back(flying());
    Record found = none;
    // A value of 1 means the group existed, so this delete is shown, unlike the same record with
    // 0.
    found.value = 1;
    records.push_back(found);
    Record click = make(Kind::Click, "depbrief", "FLAPS", 0, 0x80000000);
    click.x = 168;
    click.y = 93;
    // Three identical clicks, each moving toflap one step: 10 to 11, 11 to 12, 12 to 13. They must
    // fold into one click marked x3 and one change 10 -> 13, from the first old value to the last
    // new one.
    for (int i = 0; i < 3; ++i) {
        records.push_back(click);
        records.push_back(make(Kind::VarChange, "depbrief", "toflap", 10 + i, 11 + i));
        records.push_back(flying());  // breaks no run
    }
    records.push_back(make(Kind::VarChange, "", "toflap", 13, 20));  // the user's write ends the run
    // The same click after the run has ended starts a new line with no count.
    records.push_back(click);
    Record other = click;
    // Same place but different flags, so it must not be folded into the click before it.
    other.value = 0x20000000;
    records.push_back(other);

    crew::Transcript t(18);
    std::vector<std::string> lines;
    for (const Record &r : records) t.add(r, lines);
    // Needed after the last add: a run is held back while it could still grow, so its lines would
    // otherwise be missing.
    t.flush(lines);
    EXPECT_THAT(lines,
                testing::ElementsAre("0:01.50  readback      deletes group pf",
                                     "0:01.50  depbrief      right click FLAPS at (168,93) x3",
                                     "0:01.50  depbrief      toflap 10 -> 13", "0:01.50  host          toflap 13 -> 20",
                                     "0:01.50  depbrief      right click FLAPS at (168,93)",
                                     "0:01.50  depbrief      left click FLAPS at (168,93)"));
}

TEST(Transcript, ShowsMinutesAndHundredths) {
    Record r = make(Kind::SoundTerminate, "cabinpa");
    struct Step {
        int64_t update;
        int rate;
        const char *clock;
    };
    // Hundredths are rounded, not cut: 1 / 18 = 0.0556 gives 0.06. The rounding has to come before
    // the split into minutes, since 17999 / 300 = 59.997 must give 1:00.00 and not 0:60.00, while
    // 1199 / 20 = 59.95 stays below the minute.
    for (const Step s : {Step{0, 18, "0:00.00"}, Step{1, 18, "0:00.06"}, Step{1080, 18, "1:00.00"},
                         Step{1089, 18, "1:00.50"}, Step{66, 22, "0:03.00"}, Step{18 * 600 + 9, 18, "10:00.50"},
                         // a time whose hundredths round up into the next minute
                         Step{17999, 300, "1:00.00"}, Step{1199, 20, "0:59.95"}}) {
        r.update = s.update;
        const std::string line = crew::to_transcript_line(r, s.rate);
        const std::size_t width = std::strlen(s.clock);
        // The clock is right-aligned in seven columns and followed by two spaces. 10:00.50 already
        // takes eight, and the width test keeps the unsigned 7 - width from wrapping round to a
        // huge padding.
        EXPECT_THAT(line, testing::StartsWith(std::string(width < 7 ? 7 - width : 0, ' ') + s.clock + "  "))
            << s.update;
    }
}

}  // namespace
