// A day of flying: the default flight back to back through the scenario runner (no transcript, no
// files) until the day's updates are flown. Prints the time, the peak memory, and the memory at
// each tenth of the day, which stays flat when a run keeps only a bounded trace.
//   crew_day [--one-run] [UPDATES]     (default 777600: 12 hours at 18 updates a second)
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "flight.hpp"
#include "runner.hpp"
#include "scenario.hpp"

namespace {

using namespace crew::scenario;

struct NullBuffer : std::streambuf {
    int overflow(int c) override { return c; }
};

long resident_kib() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char **argv) {
    // --one-run: the day in one host, the flight's steps again and again; the gauges do not start
    // each flight from the state the first one starts from, so the later flights' waits (`wait`
    // and `until`) are left out and their expectations check nothing (each still ends what the
    // next one reads).
    // Otherwise every flight is a run of its own, checked in full.
    bool one_run = false;
    int64_t day = 777600;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--one-run")
            one_run = true;
        else
            day = std::atoll(argv[i]);
    }
    const Scenario flight = parse(default_flight());
    NullBuffer null_buffer;
    std::ostream null(&null_buffer);
    RunSettings settings;
    settings.quiet = true;

    // One flight, for its number of updates (its waits end when they hold).
    int64_t per_flight = 0;
    settings.updates = &per_flight;
    if (run(flight, settings, null, std::cerr) != kPassed || per_flight <= 0) return 1;
    const int64_t flights = (day + per_flight - 1) / per_flight;

    Scenario whole = flight;
    if (one_run) {
        for (int64_t i = 1; i < flights; ++i) {
            for (const Step &s : flight.steps) {
                if (std::holds_alternative<Wait>(s.action) || std::holds_alternative<Until>(s.action)) continue;
                Step copy = s;
                if (std::holds_alternative<Expect>(s.action))
                    copy.action = Expect{};  // checks nothing, marks its place
                whole.steps.push_back(std::move(copy));
            }
        }
    }

    std::atomic<bool> done{false};
    std::mutex m;
    std::vector<std::pair<double, long>> samples;  // seconds, KiB
    const auto start = std::chrono::steady_clock::now();
    std::thread sampler([&] {
        while (!done) {
            const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            {
                std::lock_guard lock(m);
                samples.emplace_back(t, resident_kib());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    int rc = kPassed;
    int64_t updates = 0;
    for (int64_t i = 0; i < (one_run ? 1 : flights) && rc == kPassed; ++i) {
        int64_t made = 0;
        settings.updates = &made;
        rc = run(whole, settings, null, std::cerr);
        updates += made;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    done = true;
    sampler.join();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%lld flights of %lld updates%s: %lld updates in %.2f s, %.3f us per update, peak %.1f MB%s\n",
                static_cast<long long>(flights), static_cast<long long>(per_flight), one_run ? " in one run" : "",
                static_cast<long long>(updates), seconds, seconds * 1e6 / static_cast<double>(updates),
                static_cast<double>(usage.ru_maxrss) / 1024.0, rc == kPassed ? "" : " (the run FAILED)");
    std::printf("resident memory at each tenth of the day:");
    for (int tenth = 1; tenth <= 10; ++tenth) {
        long kib = 0;
        for (const auto &[t, k] : samples)
            if (t <= seconds * tenth / 10) kib = k;
        std::printf(" %.1f", static_cast<double>(kib) / 1024.0);
    }
    std::printf(" MB\n");
    return rc;
}
