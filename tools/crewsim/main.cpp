// crewsim: runs crew scenarios against the replacement host.
//   crewsim run FILE.toml|FOLDER [--quiet] [--trace FILE.jsonl] [--panel FILE]   a scenario (a folder: a flight)
//   crewsim fly [--quiet] [--trace FILE.jsonl] [--panel FILE]                    the built-in default flight
//   crewsim serve [SCENARIO.toml|FOLDER] [--port N] [--panel FILE]               the panel live in a browser
//   crewsim check FILE.toml|FOLDER                                parse only
//   crewsim practice TRACE.jsonl [--allow FILE.md]                a trace against airline practice
// Exit codes: 0 every expectation held, 1 one failed, 2 a bad scenario, bad usage or an output that
// could not be written, 128 + the signal's number when SIGINT or SIGTERM ended the run.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <fstream>
#include <iostream>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "crew/files.hpp"
#include "flight.hpp"
#include "practice.hpp"
#include "runner.hpp"
#include "scenario.hpp"
#ifndef CREWSIM_NO_SERVE  // the Windows test host has no live viewer
#include "serve.hpp"
#endif

namespace {

using namespace crew::scenario;

// SIGINT and SIGTERM end a run at its next update boundary, with its outputs finished; a second
// one ends the process at once, for a run that no longer reaches a boundary.
std::atomic<int> g_interrupt{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch a lock-free atomic");

// The exchange stores the new signal number and hands back the old one in a single step. The first
// Ctrl+C gets 0 back and is only recorded; a SIGTERM after it gets 2 back, so the default action
// is restored and the signal raised again, and the process ends with that signal's own status.
extern "C" void on_interrupt(int signal) {
    if (g_interrupt.exchange(signal) != 0) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

// Called before anything else in main(), so that a signal during parsing is recorded too. `serve`
// later puts its own handlers over these for SIGINT and SIGTERM.
void end_runs_on_interrupt() {
#ifndef _WIN32
    // A reader that goes away (`crewsim fly | head`) is a write that fails, told and handled like
    // any other: the run ends, its files finished, rather than the process killed mid-write.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    for (const int signal : {SIGINT, SIGTERM}) {
#ifdef _WIN32
        // The Windows runtime resets a signal to its default action before it calls the handler,
        // so a second signal of the same kind ends the process there without reaching
        // on_interrupt.
        std::signal(signal, on_interrupt);
#else
        // Unlike std::signal on some systems, sigaction leaves the handler in place after the
        // first delivery, which the second-signal branch of on_interrupt relies on. SA_RESTART
        // lets a read or write that the signal broke into carry on, so that the first Ctrl+C
        // doesn't show up as a failed output.
        struct sigaction action {};
        action.sa_handler = on_interrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(signal, &action, nullptr);
#endif
    }
}

// What the options of `run` and `fly` were set to. An empty string means that the option was not
// given.
struct RunArgs {
    bool quiet = false;
    std::string trace;
    std::string gauges;
    std::string sound_root;
    std::string audio;
    bool overlaps = false;
    std::string played;
    std::string panel;
    std::string timeline;
    bool practice = false;
    std::string allow;
};

// Binds each option to a field of `args` by reference. The parser writes to them only in
// app.parse(), so `args` must outlive that call, and each command needs a RunArgs of its own.
void add_run_options(CLI::App *cmd, RunArgs &args) {
    cmd->add_flag("-q,--quiet", args.quiet, "Print no transcript (failures are still reported)");
    cmd->add_option("--trace", args.trace, "Write every trace record to this JSON Lines file")->type_name("FILE.jsonl");
    cmd->add_option("--gauges", args.gauges, "Load the gauges from this folder instead of the build's")
        ->type_name("DIR");
    cmd->add_option("--sound-root", args.sound_root,
                    "Take the crew's recordings from this folder (it holds sound\\jumpseat\\md11\\...); files "
                    "played that are not there are listed at the end")
        ->type_name("DIR");
    cmd->add_option("--audio", args.audio, "Mix the run's voices into this WAV file, at the time each was played")
        ->type_name("FILE.wav");
    cmd->add_flag("--overlaps", args.overlaps,
                  "List at the end the voices that played over one another and files started again within 3 s");
    cmd->add_option("--played", args.played, "Write every recording played, one path a line, in first-play order")
        ->type_name("FILE.txt");
    cmd->add_option("--timeline", args.timeline,
                    "Draw the run into this SVG file: altitude and speed over time, the crew's phases as bands, "
                    "every voice on its speaker's lane, overlapping voices marked")
        ->type_name("FILE.svg");
    cmd->add_option("--panel", args.panel,
                    "Read this panel.cfg (an aircraft's, with the crew's lines) instead of the scenario's panel")
        ->type_name("FILE");
    cmd->add_flag("--practice", args.practice,
                  "Check the run against airline practice (crewsim practice --rules lists the rules) and list each "
                  "breach at the end; exit 1 when there is one");
    // The parser accepts --allow without --practice; run_sources() is what refuses the pair.
    cmd->add_option("--allow", args.allow,
                    "With --practice: the breaches this Markdown file's table \"Exceptions to airline practice\" "
                    "lists are allowed (docs/flight.md for the default flight)")
        ->type_name("FILE.md");
}

// The exceptions an --allow file lists; false, with the error printed, when it cannot be read.
bool read_allowed(const std::string &file, std::vector<crew::practice::Exception> &allowed) {
    // No file named is no failure: `allowed` stays as it was and the run is judged without
    // exceptions.
    if (file.empty()) return true;
    std::string text, why;
    if (!crew::files::read_input(file, crew::files::kTextLimit, text, why)) {
        std::cerr << fmt::format("--allow: {} {}\n", file, why);
        return false;
    }
    // The text was read, but its table may still be malformed. Both cases end as false, and the
    // callers turn that into exit code 2.
    try {
        allowed = crew::practice::read_exceptions(text, file);
    } catch (const crew::practice::TraceError &e) {
        std::cerr << "--allow: " << e.what() << '\n';
        return false;
    }
    return true;
}

// The verdict of the practice check, `prefix` before each line; true when it is clean.
bool report_practice(std::vector<crew::practice::Breach> breaches,
                     const std::vector<crew::practice::Exception> &allowed, const std::string &allow_file,
                     std::string_view prefix) {
    // Counted here because `breaches` is moved away on the next line. With 5 breaches of which 2
    // are allowed, the verdict keeps 3 and the line reads "3 breaches ... (2 more allowed by
    // FILE)".
    const std::size_t all = breaches.size();
    const crew::practice::Verdict v = crew::practice::against(std::move(breaches), allowed);
    std::cout << fmt::format(
        "{}practice: {} breach{} of airline practice{}\n", prefix, v.breaches.size(),
        v.breaches.size() == 1 ? "" : "es",
        allow_file.empty() ? "" : fmt::format(" ({} more allowed by {})", all - v.breaches.size(), allow_file));
    for (const crew::practice::Breach &b : v.breaches)
        std::cout << prefix << "  " << crew::practice::line_of(b) << '\n';
    // Exceptions that matched no breach are listed as well, each with its line in the allow file,
    // so that a stale entry can be found and taken out of the table.
    for (const crew::practice::Exception &x : v.unseen) {
        std::cout << fmt::format("{}  {}:{}: the exception {} {} did not happen\n", prefix, allow_file, x.line, x.time,
                                 x.rule);
    }
    return v.clean();
}

// Turns command-line options into RunSettings, runs the parsed scenario and returns the exit code.
// With --practice the same run also feeds the practice check, and the two results are combined at
// the end.
int run_sources(const std::vector<Source> &sources, const RunArgs &args) {
    Scenario scenario;
    try {
        scenario = parse(sources);
    } catch (const ScenarioError &e) {
        std::cerr << e.what() << '\n';
        return kBadScenario;
    }
    RunSettings settings;
    settings.quiet = args.quiet;
    // The outputs (trace, audio, played, timeline) are set only when a file was named, so that an
    // empty name is never taken for a file to write. The folders and the panel file are passed on
    // even when empty.
    if (!args.trace.empty()) settings.trace = args.trace;
    settings.gauges_dir = args.gauges;
    settings.sound_root = args.sound_root;
    if (!args.audio.empty()) settings.audio = args.audio;
    settings.overlaps = args.overlaps;
    if (!args.played.empty()) settings.played = args.played;
    settings.panel_file = args.panel;
    if (!args.timeline.empty()) settings.timeline = args.timeline;
    // The run watches the same atomic that the signal handler writes to; being a global, it
    // outlives every run.
    settings.interrupt = &g_interrupt;
    if (!args.practice) {
        // An --allow that would have no effect is refused before the run starts, rather than
        // silently ignored.
        if (!args.allow.empty()) {
            std::cerr << "--allow goes with --practice\n";
            return kBadScenario;
        }
        return run(scenario, settings, std::cout, std::cerr);
    }
    std::vector<crew::practice::Exception> allowed;
    // Read before the run, so that a bad exceptions file is told at once and not after a whole
    // flight.
    if (!read_allowed(args.allow, allowed)) return kBadScenario;
    crew::practice::Check check;
    // Each trace line is parsed back from its JSON text, so the check works from the same form of
    // record that `crewsim practice` reads from a file. It needs no --trace. The lambda holds
    // `check` by reference, so `check` must stay alive until run() returns.
    settings.trace_lines = [&](const std::string &line) { check.add(nlohmann::json::parse(line)); };
    const int rc = run(scenario, settings, std::cout, std::cerr);
    if (rc != kPassed && rc != kFailed) return rc;  // a bad scenario, an output not written, an interrupt
    // finish() comes after run() has returned, when no more lines can arrive. The verdict is
    // printed even with --quiet.
    const bool clean = report_practice(check.finish(), allowed, args.allow, "# ");
    // A breach can only make the result worse: a passed run with one breach not allowed becomes
    // kFailed, while a run with a failed expectation stays kFailed however the practice check
    // went.
    return rc == kPassed && !clean ? kFailed : rc;
}

// `crewsim practice TRACE.jsonl`: a trace written by --trace, checked against airline practice.
int practice_trace(const std::string &trace, const std::string &allow) {
    std::vector<crew::practice::Exception> allowed;
    if (!read_allowed(allow, allowed)) return kBadScenario;
    // The largest possible limit means that no trace is refused for its size. An empty `why` means
    // no objection.
    const std::string why = crew::files::not_an_input(trace, std::numeric_limits<std::uintmax_t>::max());
    std::ifstream in(trace, std::ios::binary);
    // The file can still fail to open after the first test found nothing against it; `why` is
    // empty then, and the message falls back to "cannot be read".
    if (!why.empty() || !in) {
        std::cerr << fmt::format("error: the trace {} {}\n", trace, why.empty() ? "cannot be read" : why);
        return kBadScenario;
    }
    try {
        // check_trace() runs before report_practice() is entered, so a trace that turns out to be
        // malformed prints its error and no verdict at all.
        return report_practice(crew::practice::check_trace(in, trace), allowed, allow, "") ? kPassed : kFailed;
    } catch (const crew::practice::TraceError &e) {
        std::cerr << e.what() << '\n';
        return kBadScenario;
    }
}

// Goes through the rules twice: once for the longest name, then to print them in aligned columns.
void list_rules() {
    const auto rules = crew::practice::rules();
    std::size_t width = 0;
    for (const auto &r : rules) width = std::max(width, r.name.size());
    // The empty string padded to `width` indents the second line. With a longest name of 12
    // characters, both "checks" and "(reads ...)" start after 14 columns.
    for (const auto &r : rules)
        std::cout << fmt::format("{:<{}}  {}\n{:<{}}  (reads {})\n", r.name, width, r.checks, "", width, r.reads);
}

#ifndef CREWSIM_NO_SERVE
// The options of `serve`. The defaults for `bind` and `port` are repeated in the help texts of
// those options, so a change here must be made there too.
struct ServeArgs {
    std::string scenario;
    std::string bind = "127.0.0.1";
    int port = 8018;
    std::string sound_root;
    std::string panel;
    bool setup_only = false;
    bool run_clock = false;
    std::string record;
    std::string trace;
    bool transcript = false;
    std::vector<std::string> allow_origins;
};

// The panel live in a browser: the scenario (or the default flight's set-up) prepares the host, its
// steps run first unless --setup-only, then the page takes over until Ctrl+C.
int serve_sources(std::vector<Source> sources, const ServeArgs &args) {
    Scenario scenario;
    try {
        scenario = parse(sources);
    } catch (const ScenarioError &e) {
        std::cerr << e.what() << '\n';
        return kBadScenario;
    }
    // A scenario without steps counts as one whose steps were not run, just like --setup-only.
    const bool steps_run = !args.setup_only && !scenario.steps.empty();
    // Only the steps go; the rest of the scenario still reaches run() and sets the panel up.
    if (args.setup_only) scenario.steps.clear();
    ServeSettings serve;
    serve.bind = args.bind;
    serve.port = args.port;
    serve.start_running = args.run_clock;
    // What the page plays from: the folder on the command line wins over the one in the scenario.
    serve.sound_root = args.sound_root.empty() ? scenario.options.sound_root : std::filesystem::path(args.sound_root);
    RunSettings settings;
    settings.quiet = !args.transcript;
    settings.sound_root = args.sound_root;
    settings.panel_file = args.panel;
    if (!args.trace.empty()) settings.trace = args.trace;
    settings.interrupt = &g_interrupt;
    if (!args.record.empty()) serve.record_file = args.record;
    serve.allow_origins = args.allow_origins;
    // run() reports a failure of the steps through this string, and the callback below reads it to
    // tell the page. It has to be declared outside the callback and outlive run().
    std::string failure;
    settings.failure = &failure;
    // The callback returns nothing, so a server that could not start leaves its exit code here.
    int served = kPassed;
    // Called from within run(), with the simulation ready. It captures this function's locals by
    // reference and so must not be kept beyond the call to run().
    settings.live = [&](crew::Sim &sim, const std::function<void()> &pump, std::size_t expect_mark) {
        // For example, 12 steps that all held give {12, false, ""}; with --setup-only the count is
        // 0.
        serve.start = SessionStart{steps_run ? scenario.steps.size() : 0, !failure.empty(), failure};
        // Every session can be saved as a scenario from the page; --record also writes it as it goes.
        const std::filesystem::path folder =
            args.record.empty() ? std::filesystem::path() : std::filesystem::absolute(args.record).parent_path();
        // The path is made absolute before its parent is taken, since a bare "a.toml" has an empty
        // parent: started in /tmp, it gives /tmp. Without --record the folder stays empty.
        serve.recording = RecordingStart{sources, steps_run, expect_mark, args.sound_root, args.panel, folder};
        LiveServer server(sim, pump, serve);
        std::string error;
        // Returning here only leaves the callback; run() still finishes, and the code in `served`
        // is what the command ends with.
        if (!server.listen(error)) {
            std::cerr << "error: " << error << '\n';
            served = kBadScenario;
            return;
        }
        // From here on a signal stops the server instead of setting g_interrupt. This waits until
        // listening has succeeded, so that an interrupt while the steps run still ends the run
        // through on_interrupt.
        std::signal(SIGINT, [](int) { request_stop_all(); });
        std::signal(SIGTERM, [](int) { request_stop_all(); });
        // Prints the port the server really has, which differs from the option when that was 0.
        // std::endl flushes, so that a program reading through a pipe gets the address before
        // run() blocks.
        std::cout << fmt::format("crewsim serve: http://{}:{}/ (Ctrl+C to stop)", url_host(serve.bind), server.port())
                  << std::endl;
        server.run();
    };
    const int rc = run(scenario, settings, std::cout, std::cerr);
    // A server that failed to start takes precedence over whatever the run itself returned.
    return served != kPassed ? served : rc;
}

#endif

// `ok` is how callers tell a failure, already printed here, from the list itself; they must test
// it before using the result.
std::vector<Source> read_or_report(const std::string &path, bool &ok) {
    try {
        ok = true;
        return read_sources(path);
    } catch (const ScenarioError &e) {
        std::cerr << e.what() << '\n';
        ok = false;
        return {};
    }
}

}  // namespace

// Declares the commands, parses the arguments, then goes through the commands one by one; each
// branch returns, and `check` is what remains at the end. Exceptions not handled here go to
// main().
static int crewsim_main(int argc, char **argv) {
    CLI::App app{
        "crewsim: runs crew scenarios against the replacement host.\n"
        "Exit codes: 0 every expectation held, 1 one failed, 2 a bad scenario, bad usage or an output that could\n"
        "not be written, 130 (SIGINT, Ctrl+C) or 143 (SIGTERM) interrupted: the run ends at its next update, its\n"
        "outputs finished, the trace's last record saying so. Every output is written beside its file and put in\n"
        "place only when complete.",
        "crewsim"};
    app.require_subcommand(1);
    // The one help page shows every command with its options, so `crewsim --help` is the whole tool.
    app.footer(
        "Commands and options:\n"
        "  crewsim run FILE.toml|FOLDER [--quiet] [--trace FILE.jsonl] [--gauges DIR] [--panel FILE]\n"
        "                               [--sound-root DIR] [--audio FILE.wav] [--overlaps] [--played FILE.txt]\n"
        "                               [--timeline FILE.svg]\n"
        "  crewsim fly [--quiet] [--trace FILE.jsonl] [--gauges DIR] [--panel FILE] [--sound-root DIR]\n"
        "              [--audio FILE.wav] [--overlaps] [--played FILE.txt] [--timeline FILE.svg] [--list] [--print]\n"
        "  crewsim serve [SCENARIO.toml|FOLDER] [--port N] [--bind ADDR] [--sound-root DIR] [--panel FILE]\n"
        "                [--record FILE.toml] [--trace FILE.jsonl] [--allow-origin ORIGIN] [--setup-only] [--run]\n"
        "                [--transcript]\n"
        "  crewsim check FILE.toml|FOLDER\n"
        "  crewsim practice TRACE.jsonl [--allow FILE.md] | --rules\n"
        "  (run and fly also take --practice [--allow FILE.md])\n"
        "  crewsim COMMAND --help   what each option does\n"
        "\n"
        "The scenario format, every key and the default flight: docs/scenarios.md");

    // The parser keeps references to these variables, so they live in this function and not in
    // narrower blocks. `run` and `fly` each have their own set.
    RunArgs run_args;
    std::string run_path;
    CLI::App *run_cmd =
        app.add_subcommand("run", "Run a scenario file (a folder: its *.toml files in name order, as a flight)");
    run_cmd->add_option("FILE", run_path, "Scenario file or flight folder")->required();
    add_run_options(run_cmd, run_args);

    RunArgs fly_args;
    bool fly_list = false;
    bool fly_print = false;
    CLI::App *fly_cmd = app.add_subcommand("fly", "Run the built-in default flight");
    add_run_options(fly_cmd, fly_args);
    fly_cmd->add_flag("--list", fly_list, "List the flight's files instead of running it");
    fly_cmd->add_flag("--print", fly_print, "Print the flight's files instead of running it");

#ifndef CREWSIM_NO_SERVE
    ServeArgs serve_args;
    CLI::App *serve_cmd = app.add_subcommand(
        "serve", "Show the whole panel live in a browser: click it, edit variables, run the clock, hear the crew");
    serve_cmd->add_option(
        "SCENARIO", serve_args.scenario,
        "Scenario file or flight folder that sets up the panel (default: the default flight's set-up)");
    serve_cmd->add_option("--bind", serve_args.bind, "Address to listen on (default 127.0.0.1: this machine only)")
        ->type_name("ADDR");
    serve_cmd->add_option("--port", serve_args.port, "Port to listen on (default 8018; 0: any free port)")
        ->check(CLI::Range(0, 65535));
    serve_cmd
        ->add_option("--sound-root", serve_args.sound_root, "Folder with the crew's recordings; the page plays them")
        ->type_name("DIR");
    serve_cmd
        ->add_option("--panel", serve_args.panel,
                     "Read this panel.cfg (an aircraft's, with the crew's lines) instead of the scenario's panel")
        ->type_name("FILE");
    serve_cmd
        ->add_option("--record", serve_args.record,
                     "Write the session as a scenario that replays it (after every action and at the end)")
        ->type_name("FILE.toml");
    serve_cmd
        ->add_option("--trace", serve_args.trace, "Write every trace record of the session to this JSON Lines file")
        ->type_name("FILE.jsonl");
    serve_cmd
        ->add_option("--allow-origin", serve_args.allow_origins,
                     "Also answer pages from this origin (http://NAME:PORT), as when the server is reached under "
                     "a name of this machine; repeatable")
        ->type_name("ORIGIN")
        ->check([](const std::string &o) {
            // A validator answers with an empty string to accept the value and with the error text
            // to refuse it.
            return AddressPolicy::normal_origin(o).empty() ? "an origin is http://NAME[:PORT] or https://NAME[:PORT]"
                                                           : "";
        });
    serve_cmd->add_flag("--setup-only", serve_args.setup_only, "Do not run the scenario's steps first");
    serve_cmd->add_flag("--run", serve_args.run_clock, "Start with the clock running (18 updates a second)");
    serve_cmd->add_flag("--transcript", serve_args.transcript, "Also print the transcript here");

#else
    // Keeps the name declared for the parse-error test below, which checks for null before it
    // dereferences.
    CLI::App *serve_cmd = nullptr;
#endif

    std::string check_path;
    CLI::App *check_cmd = app.add_subcommand("check", "Parse a scenario file or flight folder without running it");
    check_cmd->add_option("FILE", check_path, "Scenario file or flight folder")->required();

    std::string practice_path, practice_allow;
    bool practice_rules = false;
    CLI::App *practice_cmd = app.add_subcommand(
        "practice", "Check a flight's trace (written with --trace) against airline practice, listing each breach");
    // Not marked required, because `--rules` works without a trace; the missing case is caught
    // after parsing.
    practice_cmd->add_option("TRACE", practice_path, "The trace, JSON Lines")->type_name("TRACE.jsonl");
    practice_cmd
        ->add_option("--allow", practice_allow,
                     "The breaches this Markdown file's table \"Exceptions to airline practice\" lists are allowed, "
                     "and each must happen (docs/flight.md for the default flight)")
        ->type_name("FILE.md");
    practice_cmd->add_flag("--rules", practice_rules, "List the rules: what each checks and the records it reads");
    practice_cmd->footer(
        "Each breach is a line: its time in the trace, the rule, and why. Exit codes: 0 no breach (none beyond "
        "those allowed, and every one allowed happened), 1 a breach, 2 a trace or file that cannot be read.\n");

    // No command at all: the short help says what there is to run.
    if (argc <= 1) {
        std::cerr << app.help();
        return kBadScenario;
    }

    try {
        // --help arrives as an exception too, with exit code 0, so the handler below must not
        // treat every ParseError as a mistake.
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        // A mistyped command reads to the parser as no command at all; say which word it did not know.
        if (e.get_exit_code() != 0 && argc > 1 && !*run_cmd && !*fly_cmd && !*check_cmd && !*practice_cmd &&
            !(serve_cmd && *serve_cmd)) {
            // `crewsim fyl` gives "unknown command 'fyl'", and a first word with a leading dash is
            // called an option.
            std::cerr << fmt::format(
                "unknown {} '{}' (commands: run, fly, serve, check, practice)\n"
                "Run with --help for more information.\n",
                argv[1][0] == '-' ? "option" : "command", argv[1]);
            return kBadScenario;
        }
        // exit() prints the help or the error. The parser has many error numbers of its own; all
        // of them become 2 here, to keep to the documented exit codes.
        return app.exit(e) == 0 ? 0 : kBadScenario;
    }

    if (*run_cmd) {
        bool ok = false;
        const auto sources = read_or_report(run_path, ok);
        return ok ? run_sources(sources, run_args) : kBadScenario;
    }
    if (*fly_cmd) {
        const auto sources = default_flight();
        if (sources.empty()) {
            std::cerr << "error: this build holds no default flight (scenarios/fly was empty)\n";
            return kBadScenario;
        }
        // Neither flag runs anything, so the run options given beside them have no effect. With
        // both, --print wins.
        if (fly_list || fly_print) {
            for (const auto &s : sources) {
                if (fly_print) {
                    // The header starts with '#', a comment in TOML. A file without a final
                    // newline gets one, or the next header would be glued to its last line.
                    std::cout << fmt::format("# ==> {} <==\n{}", s.name, s.text);
                    if (!s.text.empty() && s.text.back() != '\n') std::cout << '\n';
                } else {
                    std::cout << s.name << '\n';
                }
            }
            return kPassed;
        }
        return run_sources(sources, fly_args);
    }
    if (*practice_cmd) {
        if (practice_rules) {
            list_rules();
            return kPassed;
        }
        // Tested after --rules, which needs no trace.
        if (practice_path.empty()) {
            std::cerr << "practice: give the trace to check (TRACE.jsonl), or --rules\n";
            return kBadScenario;
        }
        return practice_trace(practice_path, practice_allow);
    }
#ifndef CREWSIM_NO_SERVE
    if (*serve_cmd) {
        if (serve_args.scenario.empty()) {
            auto flight = default_flight();
            // Must come before the resize: growing an empty list to 1 would make up a blank source
            // instead of reporting the problem.
            if (flight.empty()) {
                std::cerr << "error: this build holds no default flight to set the panel up from\n";
                return kBadScenario;
            }
            // The files are in name order, so the set-up file has to sort first in the folder; a
            // new file with an earlier name would be taken in its place.
            flight.resize(1);  // the set-up file alone
            return serve_sources(std::move(flight), serve_args);
        }
        bool ok = false;
        auto sources = read_or_report(serve_args.scenario, ok);
        return ok ? serve_sources(std::move(sources), serve_args) : kBadScenario;
    }
#endif
    // One command is required and the others have returned, so this is `check`.
    bool ok = false;
    const auto sources = read_or_report(check_path, ok);
    if (!ok) return kBadScenario;
    try {
        const Scenario scenario = parse(sources);
        // A single source is reported by its own name, several by the path that was given.
        std::cout << fmt::format("{}: {} steps\n", sources.size() == 1 ? sources.front().name : check_path,
                                 scenario.steps.size());
    } catch (const ScenarioError &e) {
        std::cerr << e.what() << '\n';
        return kBadScenario;
    }
    return kPassed;
}

// Installs the signal handlers, runs the tool and settles the final exit code. Output is flushed
// here, while a failure can still change that code.
int main(int argc, char **argv) {
    end_runs_on_interrupt();
    try {
        const int rc = crewsim_main(argc, argv);
        // What the standard output could not take (a full disk, a closed pipe) is a failure too.
        if (!(std::cout << std::flush)) {
            // With code 2 a message has normally been printed already, so this one is left out.
            // Any other code, even 0 or that of an interrupt, is replaced by 2.
            if (rc != kBadScenario) std::cerr << "error: cannot write to the standard output\n";
            return kBadScenario;
        }
        return rc;
    } catch (const std::exception &e) {
        // Catches what no command handled itself, so that it ends in a message and exit code 2
        // rather than in std::terminate.
        std::cerr << "error: " << crew::files::printable(e.what()) << '\n';
        return kBadScenario;
    }
}
