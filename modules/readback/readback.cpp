// readback: the crew's spoken numbers. A background gauge with nothing to show. On the crew bar's
// commands in `pfa` it composes a whole exchange of words and digit recordings into a sound group
// in one update ("pf": the altimeter read-back and the transition cross-check; "vspeed": the
// V-speed read-back), plays it once, and clears it at its resets.
//
// Reads every update: pfa, alttran1 to alttran4, green, checklist, translevel, v1, vr, v2, v3,
// token 74 (altitude in feet) and the ATC flight-number text.
// Writes every update: flightnumber, unitskg; pfa := 0 at the resets.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "frame/frame.hpp"
#include "frame/platform.h"

namespace {

// ---------------------------------------------------------------------------------------------
// State

struct State {
    int32_t altim_added;    // the captain's altimeter word is in "pf"
    int32_t ca_set_step;    // captain's setting digits (and, in the cross-check, his files)
    int32_t ca_read_step;   // captain's altitude reading; also paces the first officer's words
    int32_t fo_set_step;    // first officer's setting digits
    int32_t fo_read_step;   // first officer's altitude reading
    int32_t pf_played;      // "pf" played since the last reset
    int32_t vs_label_step;  // the eight speed names; 8 composed, 9 played
    int32_t vs_ca_step;     // captain's twelve speed digits
    int32_t vs_fo_step;     // first officer's twelve speed digits and the closing file
};
State s;

// The add-on's weight-units setting, read at every initialise; not part of the reset state.
constexpr std::size_t kSettingsTextSize = 100;
char settings_text[kSettingsTextSize];
int32_t settings_value;  // decimal_value(settings_text), taken when the text is read

frame::SharedVar pfa{"pfa"};
frame::SharedVar alttran1{"alttran1"};
frame::SharedVar alttran2{"alttran2"};
frame::SharedVar alttran3{"alttran3"};
frame::SharedVar alttran4{"alttran4"};
frame::SharedVar green{"green"};
frame::SharedVar v1{"v1"};
frame::SharedVar vr{"vr"};
frame::SharedVar v2{"v2"};
frame::SharedVar v3{"v3"};
frame::SharedVar unitskg{"unitskg"};
frame::SharedVar translevel{"translevel"};
frame::SharedVar checklist{"checklist"};
frame::SharedVar flightnumber{"flightnumber"};

frame::SharedVar *const kBindings[] = {&pfa, &alttran1, &alttran2, &alttran3, &alttran4,   &green,     &v1,
                                       &vr,  &v2,       &v3,       &unitskg,  &translevel, &checklist, &flightnumber};

frame::TokenVar altitude{MODULE_VAR{74}};  // feet
frame::TokenVar *const kTokens[] = {&altitude};

// pfa commands.
constexpr int32_t kComposeAltimeter = 1, kPlayAltimeter = 2;
constexpr int32_t kComposeCrossCheck = 11, kPlayCrossCheck = 12;
constexpr int32_t kComposeVspeeds = 20, kPlayVspeeds = 21;

constexpr const char *kPf = "pf";
constexpr const char *kVspeed = "vspeed";

// ---------------------------------------------------------------------------------------------
// Recordings

#define SOUND(folder, file) "sound\\jumpseat\\md11\\" folder "\\" file

enum Voice : int32_t { kCaptain, kFirstOfficer, kVoiceCount };

// clang-format off
constexpr const char *kDigitFiles[kVoiceCount][10] = {
    {SOUND("numca", "0.wav"), SOUND("numca", "1.wav"), SOUND("numca", "2.wav"), SOUND("numca", "3.wav"),
     SOUND("numca", "4.wav"), SOUND("numca", "5.wav"), SOUND("numca", "6.wav"), SOUND("numca", "7.wav"),
     SOUND("numca", "8.wav"), SOUND("numca", "9.wav")},
    {SOUND("numfo", "0.wav"), SOUND("numfo", "1.wav"), SOUND("numfo", "2.wav"), SOUND("numfo", "3.wav"),
     SOUND("numfo", "4.wav"), SOUND("numfo", "5.wav"), SOUND("numfo", "6.wav"), SOUND("numfo", "7.wav"),
     SOUND("numfo", "8.wav"), SOUND("numfo", "9.wav")},
};
constexpr const char *kBlankFiles[kVoiceCount] = {SOUND("numca", "blank.wav"), SOUND("numfo", "blank.wav")};

struct CrossCheckFiles {
    int32_t translevel;  // matched exactly
    const char *files[kVoiceCount];
};

constexpr CrossCheckFiles kCrossChecks[] = {
    {18000, {SOUND("tl", "xcheck160.wav"), SOUND("tl", "xcheck160fo.wav")}},
    {14000, {SOUND("tl", "xcheck120.wav"), SOUND("tl", "xcheck120fo.wav")}},
    {13000, {SOUND("tl", "xcheck110.wav"), SOUND("tl", "xcheck110fo.wav")}},
    {12000, {SOUND("tl", "xcheck100.wav"), SOUND("tl", "xcheck100fo.wav")}},
    {11000, {SOUND("tl", "xcheck100.wav"), SOUND("tl", "xcheck100fo.wav")}},
    {10500, {SOUND("tl", "xcheck900.wav"), SOUND("tl", "xcheck900fo.wav")}},
    {10000, {SOUND("tl", "xcheck900.wav"), SOUND("tl", "xcheck900fo.wav")}},
    { 9500, {SOUND("tl", "xcheck800.wav"), SOUND("tl", "xcheck800fo.wav")}},
    { 9000, {SOUND("tl", "xcheck800.wav"), SOUND("tl", "xcheck800fo.wav")}},
    { 8500, {SOUND("tl", "xcheck700.wav"), SOUND("tl", "xcheck700fo.wav")}},
    { 8000, {SOUND("tl", "xcheck700.wav"), SOUND("tl", "xcheck700fo.wav")}},
    { 7500, {SOUND("tl", "xcheck600.wav"), SOUND("tl", "xcheck600fo.wav")}},
    { 7000, {SOUND("tl", "xcheck600.wav"), SOUND("tl", "xcheck600fo.wav")}},
    { 6500, {SOUND("tl", "xcheck500.wav"), SOUND("tl", "xcheck500fo.wav")}},
    { 6000, {SOUND("tl", "xcheck500.wav"), SOUND("tl", "xcheck500fo.wav")}},
    { 5500, {SOUND("tl", "xcheck400.wav"), SOUND("tl", "xcheck400fo.wav")}},
    { 5000, {SOUND("tl", "xcheck400.wav"), SOUND("tl", "xcheck400fo.wav")}},
    { 4500, {SOUND("tl", "xcheck300.wav"), SOUND("tl", "xcheck300fo.wav")}},
    { 4000, {SOUND("tl", "xcheck300.wav"), SOUND("tl", "xcheck300fo.wav")}},
    { 3500, {SOUND("tl", "xcheck200.wav"), SOUND("tl", "xcheck200fo.wav")}},
    { 3000, {SOUND("tl", "xcheck200.wav"), SOUND("tl", "xcheck200fo.wav")}},
};
// clang-format on
constexpr int32_t kCrossCheckRows = static_cast<int32_t>(std::size(kCrossChecks));

namespace file {
constexpr const char *altim = SOUND("pf", "altim.wav");
constexpr const char *reading = SOUND("pf", "reading.wav");
constexpr const char *foaltim = SOUND("pf", "foaltim.wav");
constexpr const char *onstandby = SOUND("pf", "onstandby.wav");
constexpr const char *readingfo = SOUND("pf", "readingfo.wav");
constexpr const char *ftxchecked = SOUND("pf", "ftxchecked.wav");
constexpr const char *v1capt = SOUND("tx", "v1capt.wav");
constexpr const char *vrcapt = SOUND("tx", "vrcapt.wav");
constexpr const char *v2capt = SOUND("tx", "v2capt.wav");
constexpr const char *v3capt = SOUND("tx", "v3capt.wav");
constexpr const char *v1fo = SOUND("tx", "v1fo.wav");
constexpr const char *vrfo = SOUND("tx", "vrfo.wav");
constexpr const char *v2fo = SOUND("tx", "v2fo.wav");
constexpr const char *v3fo = SOUND("tx", "v3fo.wav");
constexpr const char *fms = SOUND("tx", "fms.wav");
constexpr const char *tl_blank = SOUND("tl", "blank.wav");
}  // namespace file

#undef SOUND

// ---------------------------------------------------------------------------------------------
// The numbers an exchange speaks, taken when an update composes one (at most once an update; nothing
// they depend on changes within it)

// clang-format off
enum Number : int32_t {
    kNone,
    kAlt1, kAlt2, kAlt3, kAlt4,                // the altimeter-setting digits, as bound
    kThousands, kHundreds, kTens, kUnits,      // the altitude reading
    kV1Hundreds, kV1Tens, kV1Units,
    kVrHundreds, kVrTens, kVrUnits,
    kV2Hundreds, kV2Tens, kV2Units,
    kV3Hundreds, kV3Tens, kV3Units,
    kLevelRow,                                 // row of translevel in kCrossChecks, -1 when not listed
    kNumberCount
};
// clang-format on

struct Numbers {
    int32_t value[kNumberCount];
};

// |altitude| truncated toward zero. Past any real altitude (or not a number) it reads as too high
// to be spoken, which the reading steps already leave out.
int32_t altitude_feet(FLOAT64 feet) {
    const FLOAT64 magnitude = std::fabs(feet);
    if (!(magnitude < 1.0e9)) return 1000000000;
    return static_cast<int32_t>(magnitude);
}

// A speed taken as unsigned: a negative value becomes a huge one and stops at its hundreds digit.
// Tens and units are the two numbers after `hundreds` in the order of Number.
void speed_digits(Numbers &n, Number hundreds, const frame::SharedVar &speed) {
    const uint32_t x = speed.u();
    n.value[hundreds] = static_cast<int32_t>(x / 100u);
    n.value[hundreds + 1] = static_cast<int32_t>((x % 100u) / 10u);
    n.value[hundreds + 2] = static_cast<int32_t>(x % 10u);
}

int32_t cross_check_row(int32_t level) {
    for (int32_t i = 0; i < kCrossCheckRows; ++i)
        if (kCrossChecks[i].translevel == level) return i;
    return -1;
}

Numbers take_numbers() {
    Numbers n{};
    n.value[kAlt1] = alttran1;
    n.value[kAlt2] = alttran2;
    n.value[kAlt3] = alttran3;
    n.value[kAlt4] = alttran4;
    const int32_t feet = altitude_feet(altitude.value());
    n.value[kThousands] = feet / 1000;
    n.value[kHundreds] = (feet % 1000) / 100;
    n.value[kTens] = (feet % 100) / 10;
    n.value[kUnits] = feet % 10;
    speed_digits(n, kV1Hundreds, v1);
    speed_digits(n, kVrHundreds, vr);
    speed_digits(n, kV2Hundreds, v2);
    speed_digits(n, kV3Hundreds, v3);
    n.value[kLevelRow] = cross_check_row(translevel);
    return n;
}

// ---------------------------------------------------------------------------------------------
// The append step: when its counter has the value `at` and its conditions hold, append one file to
// the group and move the counter to `next`. A composition is a table of these, walked once per
// update in order, so a whole exchange goes in at the first update of its command and no step
// fires again until a reset clears its counter.

struct Condition {
    Number number = kNone;  // kNone: always holds
    int32_t lo = 0, hi = 0;
};

enum Says : int32_t {
    kWord,        // `word`
    kDigit,       // the voice's recording of the condition's value
    kBlank,       // the voice's blank, where leading altitude digits are left out
    kCrossCheck,  // the voice's file of the condition's kCrossChecks row
};

struct AppendStep {
    int32_t State::*counter;
    int32_t at;
    Condition when;
    Condition also;
    Says says;
    Voice voice;
    const char *word;
    int32_t next;
};

constexpr AppendStep word(int32_t State::*counter, int32_t at, const char *file, int32_t next) {
    return {counter, at, {}, {}, kWord, kCaptain, file, next};
}
constexpr AppendStep digit(int32_t State::*counter, int32_t at, Number number, int32_t lo, int32_t hi, Voice voice,
                           int32_t next) {
    return {counter, at, {number, lo, hi}, {}, kDigit, voice, nullptr, next};
}
constexpr AppendStep blank(int32_t State::*counter, int32_t at, Condition when, Condition also, Voice voice,
                           int32_t next) {
    return {counter, at, when, also, kBlank, voice, nullptr, next};
}
constexpr AppendStep cross_check(int32_t State::*counter, int32_t at, Voice voice, int32_t next) {
    return {counter, at, {kLevelRow, 0, kCrossCheckRows - 1}, {}, kCrossCheck, voice, nullptr, next};
}

constexpr auto ca_set = &State::ca_set_step;
constexpr auto ca_read = &State::ca_read_step;
constexpr auto fo_set = &State::fo_set_step;
constexpr auto fo_read = &State::fo_read_step;
constexpr auto altim = &State::altim_added;
constexpr auto label = &State::vs_label_step;
constexpr auto vs_ca = &State::vs_ca_step;
constexpr auto vs_fo = &State::vs_fo_step;

constexpr Condition thousands_0{kThousands, 0, 0};
constexpr Condition hundreds_0{kHundreds, 0, 0};
constexpr Condition hundreds_1_to_9{kHundreds, 1, 9};

// clang-format off
// Into "pf" on pfa = 1.
constexpr AppendStep kAltimeterReadback[] = {
    //     counter  at  number      range  voice / file          next
    word  (altim,    0,                     file::altim,          1),  //  1
    digit (ca_set,   0, kAlt1,      0, 3,   kCaptain,             1),  //  2
    digit (ca_set,   1, kAlt2,      0, 9,   kCaptain,             2),  //  3
    digit (ca_set,   2, kAlt3,      0, 9,   kCaptain,             3),  //  4
    digit (ca_set,   3, kAlt4,      0, 9,   kCaptain,             4),  //  5
    word  (ca_set,   4,                     file::reading,        5),  //  6
    blank (ca_read,  0, thousands_0, hundreds_1_to_9, kCaptain,   1),  //  7
    blank (ca_read,  0, thousands_0, hundreds_0,      kCaptain,   2),  //  8
    digit (ca_read,  0, kThousands, 1, 9,   kCaptain,             1),  //  9
    digit (ca_read,  1, kHundreds,  0, 9,   kCaptain,             2),  // 10
    digit (ca_read,  2, kTens,      0, 9,   kCaptain,             3),  // 11
    digit (ca_read,  3, kUnits,     0, 9,   kCaptain,             4),  // 12
    word  (ca_read,  4,                     file::foaltim,        5),  // 13
    digit (fo_set,   0, kAlt1,      0, 3,   kFirstOfficer,        1),  // 14
    digit (fo_set,   1, kAlt2,      0, 9,   kFirstOfficer,        2),  // 15
    digit (fo_set,   2, kAlt3,      0, 9,   kFirstOfficer,        3),  // 16
    digit (fo_set,   3, kAlt4,      0, 9,   kFirstOfficer,        4),  // 17
    word  (ca_read,  5,                     file::onstandby,      6),  // 18
    digit (fo_set,   4, kAlt1,      0, 3,   kFirstOfficer,        5),  // 19
    digit (fo_set,   5, kAlt2,      0, 9,   kFirstOfficer,        6),  // 20
    digit (fo_set,   6, kAlt3,      0, 9,   kFirstOfficer,        7),  // 21
    digit (fo_set,   7, kAlt4,      0, 9,   kFirstOfficer,        8),  // 22
    word  (ca_read,  6,                     file::readingfo,      7),  // 23
    blank (fo_read,  0, thousands_0, hundreds_1_to_9, kFirstOfficer, 1),  // 24
    blank (fo_read,  0, thousands_0, hundreds_0,      kFirstOfficer, 2),  // 25
    digit (fo_read,  0, kThousands, 1, 9,   kFirstOfficer,        1),  // 26
    digit (fo_read,  1, kHundreds,  0, 9,   kFirstOfficer,        2),  // 27
    digit (fo_read,  2, kTens,      0, 9,   kFirstOfficer,        3),  // 28
    digit (fo_read,  3, kUnits,     0, 9,   kFirstOfficer,        4),  // 29
    word  (fo_read,  4,                     file::ftxchecked,     5),  // 30
};

// Into "vspeed" on pfa = 20.
constexpr AppendStep kVspeedReadback[] = {
    //     counter  at  number       range  voice / file     next
    word  (label,    0,                      file::v1capt,    1),  //  1
    digit (vs_ca,    0, kV1Hundreds, 0, 2,   kCaptain,        1),  //  2
    digit (vs_ca,    1, kV1Tens,     0, 9,   kCaptain,        2),  //  3
    digit (vs_ca,    2, kV1Units,    0, 9,   kCaptain,        3),  //  4
    word  (label,    1,                      file::vrcapt,    2),  //  5
    digit (vs_ca,    3, kVrHundreds, 0, 2,   kCaptain,        4),  //  6
    digit (vs_ca,    4, kVrTens,     0, 9,   kCaptain,        5),  //  7
    digit (vs_ca,    5, kVrUnits,    0, 9,   kCaptain,        6),  //  8
    word  (label,    2,                      file::v2capt,    3),  //  9
    digit (vs_ca,    6, kV2Hundreds, 0, 2,   kCaptain,        7),  // 10
    digit (vs_ca,    7, kV2Tens,     0, 9,   kCaptain,        8),  // 11
    digit (vs_ca,    8, kV2Units,    0, 9,   kCaptain,        9),  // 12
    word  (label,    3,                      file::v3capt,    4),  // 13
    digit (vs_ca,    9, kV3Hundreds, 0, 2,   kCaptain,       10),  // 14
    digit (vs_ca,   10, kV3Tens,     0, 9,   kCaptain,       11),  // 15
    digit (vs_ca,   11, kV3Units,    0, 9,   kCaptain,       12),  // 16
    word  (label,    4,                      file::v1fo,      5),  // 17
    digit (vs_fo,    0, kV1Hundreds, 0, 2,   kFirstOfficer,   1),  // 18
    digit (vs_fo,    1, kV1Tens,     0, 9,   kFirstOfficer,   2),  // 19
    digit (vs_fo,    2, kV1Units,    0, 9,   kFirstOfficer,   3),  // 20
    word  (label,    5,                      file::vrfo,      6),  // 21
    digit (vs_fo,    3, kVrHundreds, 0, 2,   kFirstOfficer,   4),  // 22
    digit (vs_fo,    4, kVrTens,     0, 9,   kFirstOfficer,   5),  // 23
    digit (vs_fo,    5, kVrUnits,    0, 9,   kFirstOfficer,   6),  // 24
    word  (label,    6,                      file::v2fo,      7),  // 25
    digit (vs_fo,    6, kV2Hundreds, 0, 2,   kFirstOfficer,   7),  // 26
    digit (vs_fo,    7, kV2Tens,     0, 9,   kFirstOfficer,   8),  // 27
    digit (vs_fo,    8, kV2Units,    0, 9,   kFirstOfficer,   9),  // 28
    word  (label,    7,                      file::v3fo,      8),  // 29
    digit (vs_fo,    9, kV3Hundreds, 0, 2,   kFirstOfficer,  10),  // 30
    digit (vs_fo,   10, kV3Tens,     0, 9,   kFirstOfficer,  11),  // 31
    digit (vs_fo,   11, kV3Units,    0, 9,   kFirstOfficer,  12),  // 32
    word  (vs_fo,   12,                      file::fms,      13),  // 33
};

// Into "pf" on pfa = 11. The first officer's file waits on the captain's counter.
constexpr AppendStep kTransitionCrossCheck[] = {
    //           counter  at  number  range  voice / file     next
    digit       (ca_set,   0, kAlt1,  0, 3,  kCaptain,        1),  //  1
    digit       (ca_set,   1, kAlt2,  0, 9,  kCaptain,        2),  //  2
    digit       (ca_set,   2, kAlt3,  0, 9,  kCaptain,        3),  //  3
    digit       (ca_set,   3, kAlt4,  0, 9,  kCaptain,        4),  //  4
    cross_check (ca_set,   4,                kCaptain,        5),  //  5  translevel listed
    word        (ca_set,   4,                file::tl_blank,  5),  //  6  otherwise
    digit       (fo_set,   0, kAlt1,  0, 3,  kFirstOfficer,   1),  //  7
    digit       (fo_set,   1, kAlt2,  0, 9,  kFirstOfficer,   2),  //  8
    digit       (fo_set,   2, kAlt3,  0, 9,  kFirstOfficer,   3),  //  9
    digit       (fo_set,   3, kAlt4,  0, 9,  kFirstOfficer,   4),  // 10
    cross_check (ca_set,   5,                kFirstOfficer,   6),  // 11  translevel listed
    word        (ca_set,   5,                file::tl_blank,  6),  // 12  otherwise
};
// clang-format on

// Every digit a step speaks indexes a ten-file table: its accepted range must lie within 0 to 9.
template <std::size_t N>
constexpr bool digit_ranges_fit(const AppendStep (&steps)[N]) {
    for (const AppendStep &step : steps) {
        if (step.says == kDigit && (step.when.lo < 0 || step.when.hi > 9 || step.when.lo > step.when.hi)) return false;
        if (step.says == kWord && step.word == nullptr) return false;
    }
    return true;
}
static_assert(digit_ranges_fit(kAltimeterReadback));
static_assert(digit_ranges_fit(kVspeedReadback));
static_assert(digit_ranges_fit(kTransitionCrossCheck));

bool holds(const Condition &c, const Numbers &n) {
    if (c.number == kNone) return true;
    const int32_t v = n.value[c.number];
    return v >= c.lo && v <= c.hi;
}

// The file a step appends; its conditions have been checked, so every index is in range.
const char *file_of(const AppendStep &step, const Numbers &n) {
    switch (step.says) {
    case kWord: return step.word;
    case kDigit: return kDigitFiles[step.voice][n.value[step.when.number]];
    case kBlank: return kBlankFiles[step.voice];
    case kCrossCheck: return kCrossChecks[n.value[kLevelRow]].files[step.voice];
    }
    return nullptr;
}

template <std::size_t N>
void compose(const AppendStep (&steps)[N], const Numbers &n, const char *group) {
    for (const AppendStep &step : steps) {
        int32_t &counter = s.*step.counter;
        if (counter != step.at || !holds(step.when, n) || !holds(step.also, n)) continue;
        frame::group_add(file_of(step, n), group);
        counter = step.next;
    }
}

// A play command plays its group once, when its flag shows the group ready, and marks it played.
void play_once(int32_t command, int32_t State::*flag, int32_t ready, int32_t played, const char *group) {
    if (pfa != command || s.*flag != ready) return;
    frame::group_play(group);
    s.*flag = played;
}

// ---------------------------------------------------------------------------------------------
// Resets: repeated in every update in which their phase holds, so a command written meanwhile is
// cancelled at the next update.

struct Phase {
    int32_t checklist;
    int32_t green;
};

// clang-format off
constexpr Phase kPfResets[] = {
    {12, 4},  // APPROACH, fourth GREEN
    { 6, 0},  // TAXI, before its first GREEN
    { 7, 0},  // BEFORE TAKEOFF, before its first GREEN
};
constexpr Phase kVspeedReset = {6, 0};
// clang-format on

bool in_phase(const Phase &p) { return checklist == p.checklist && green == p.green; }

void pf_resets() {
    for (const Phase &p : kPfResets) {
        if (!in_phase(p)) continue;
        s.altim_added = 0;
        s.ca_set_step = 0;
        s.ca_read_step = 0;
        s.fo_set_step = 0;
        s.fo_read_step = 0;
        s.pf_played = 0;
        frame::group_delete(kPf);
        pfa = 0;
    }
}

// True when it reset: the rest of that update is skipped.
bool vspeed_reset() {
    if (!in_phase(kVspeedReset)) return false;
    pfa = 0;
    s.vs_ca_step = 0;
    s.vs_fo_step = 0;
    s.vs_label_step = 0;
    frame::group_delete(kVspeed);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Published values

// Leading white space, an optional sign, then decimal digits up to the first other character; no
// digits give 0. A value past 32 bits is held at the nearest limit instead of overflowing.
int32_t decimal_value(const char *text) {
    if (text == nullptr) return 0;
    const char *c = text;
    while (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\v' || *c == '\f' || *c == '\r') ++c;
    bool negative = false;
    if (*c == '+' || *c == '-') negative = *c++ == '-';
    int64_t magnitude = 0;
    constexpr int64_t kLimit = int64_t{INT32_MAX} + 1;
    // Ten digits cannot reach past 64 bits, so only the digits after them need the hold at the
    // limit; a flight number has four.
    int digits = 0;
    for (; digits < 10 && *c >= '0' && *c <= '9'; ++c, ++digits) magnitude = magnitude * 10 + (*c - '0');
    if (magnitude > kLimit) magnitude = kLimit;
    for (; *c >= '0' && *c <= '9'; ++c) {
        magnitude = magnitude * 10 + (*c - '0');
        if (magnitude > kLimit) magnitude = kLimit;
    }
    const int64_t v = negative ? -magnitude : magnitude;
    if (v > INT32_MAX) return INT32_MAX;
    return static_cast<int32_t>(v);
}

constexpr const char *kFlightNumberCode = "(A:ATC FLIGHT NUMBER,string)";

// The settings file lies under the current directory. A directory that does not fit the buffer (the
// call then copies nothing and returns the size it needs) finds no file, like a missing one.
constexpr uint32_t kDirectorySize = 300;
constexpr const char *kSettingsFile = "\\PMDG\\MD11gauges.ini";
constexpr const char *kSettingsDefault = "Data not found";

void read_settings() {
    char directory[kDirectorySize];
    char path[kDirectorySize + 32];
    const uint32_t length = plat_get_current_directory(kDirectorySize, directory);
    bool found_path = length > 0 && length < kDirectorySize;
    if (found_path) {
        directory[length] = '\0';
        const int n = std::snprintf(path, sizeof path, "%s%s", directory, kSettingsFile);
        found_path = n > 0 && static_cast<std::size_t>(n) < sizeof path;
    }
    if (!found_path) {
        std::snprintf(settings_text, sizeof settings_text, "%s", kSettingsDefault);
        return;
    }
    plat_get_private_profile_string("DISPLAY", "WeightInKGs", kSettingsDefault, settings_text,
                                    static_cast<uint32_t>(sizeof settings_text), path);
    settings_text[sizeof settings_text - 1] = '\0';
}

// ---------------------------------------------------------------------------------------------
// Service cycle

// After the sound library and the variables are bound.
void initialize() {
    read_settings();
    settings_value = decimal_value(settings_text);
}

void update() {
    // A simulator that gives no flight-number text at all publishes 0, as for an empty text.
    flightnumber = decimal_value(frame::calc_text(kFlightNumberCode));
    unitskg = settings_value;  // published at every update: another gauge may have written it

    if (pfa == kComposeAltimeter) compose(kAltimeterReadback, take_numbers(), kPf);
    play_once(kPlayAltimeter, &State::pf_played, 0, 1, kPf);
    pf_resets();

    if (pfa == kComposeVspeeds) compose(kVspeedReadback, take_numbers(), kVspeed);
    play_once(kPlayVspeeds, &State::vs_label_step, 8, 9, kVspeed);
    if (vspeed_reset()) return;

    if (pfa == kComposeCrossCheck) compose(kTransitionCrossCheck, take_numbers(), kPf);
    play_once(kPlayCrossCheck, &State::pf_played, 0, 1, kPf);
}

void reset_state() { s = State{}; }

constexpr frame::Services kServices{
    .bindings = kBindings, .tokens = kTokens, .initialize = &initialize, .update = &update, .reset = &reset_state};

}  // namespace

FRAME_BACKGROUND_GAUGE("readback", 4352, &frame::gauge_callback<kServices>);
