// The check of airline practice over a flight's trace: one table of rules, each a thing a line
// pilot expects of a day's flying (placard speeds, the gear, the lights, the spoilers, the
// brakes, power at the gate, the doors and slides, the crew speaking one at a time and at a
// human pace, every phase in its order), each reading the trace's records (docs/trace-schema.json)
// as they come. Used by `crewsim practice TRACE.jsonl` and `crewsim fly --practice`.
//
//   crew::practice::Check check;
//   for (each line of the trace) check.add(nlohmann::json::parse(line));
//   for (const Breach &b : check.finish()) std::cout << line_of(b) << '\n';
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace crew::practice {

// One place where the flight breaks a rule: when (seconds into the trace), which rule, and why.
struct Breach {
    double time_s = 0.0;
    std::string rule;
    std::string why;
};

// A rule as the help and the docs show it.
struct RuleInfo {
    std::string_view name;    // "250-below-10000"
    std::string_view checks;  // what a pilot expects
    std::string_view reads;   // the records it reads
};
std::vector<RuleInfo> rules();

class Check {
public:
    Check();
    ~Check();
    Check(const Check &) = delete;
    Check &operator=(const Check &) = delete;

    // One record of the trace as its JSON line holds it, in the trace's order. A record of a kind
    // no rule reads is passed over; std::invalid_argument for one that is not an object or whose
    // fields have the wrong types.
    void add(const nlohmann::json &record);
    // Every breach, in time order (rules in table order within one time), once the trace has ended.
    std::vector<Breach> finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A trace that cannot be read; the message begins "FILE:LINE: ".
struct TraceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Every breach in a JSON Lines trace (`name` is how messages call it). Throws TraceError.
std::vector<Breach> check_trace(std::istream &in, const std::string &name);

// A time as the transcript writes it: "74:18.83" (minutes, seconds to the hundredth).
std::string clock(double seconds);
// "74:18.83  shutdown-power  why".
std::string line_of(const Breach &b);

// The breaches a flight is allowed: the rows of the table under the heading "## Exceptions to
// airline practice" of a Markdown file (docs/flight.md), `| rule | time | why |`, the time as
// clock() writes it.
struct Exception {
    std::string rule;
    std::string time;
    std::string why;
    int line = 0;
};
// Throws TraceError ("FILE:LINE: ...") for a row that is not one, or a rule no table has.
std::vector<Exception> read_exceptions(const std::string &text, const std::string &name);

// The breaches the exceptions do not list, and the exceptions that no breach matched.
struct Verdict {
    std::vector<Breach> breaches;
    std::vector<Exception> unseen;
    bool clean() const { return breaches.empty() && unseen.empty(); }
};
Verdict against(std::vector<Breach> breaches, const std::vector<Exception> &allowed);

}  // namespace crew::practice
