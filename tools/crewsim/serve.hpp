// `crewsim serve`: the whole panel live in a browser. A local web server hands out one page (built
// into the executable), which asks it several times a second for the panel's state and for the
// trace records it has not seen (no request waits for news, so no page holds a worker), and takes
// the user's clicks, variable and reading edits, window opens and closes and the clock's commands.
//
// The host is single-threaded: one engine thread owns the Sim and runs the clock; every request is
// handed to it as a command and carried out between two updates, exactly where a user's click falls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crew/sim.hpp"
#include "recording.hpp"
#include "web_server.hpp"

namespace crew::scenario {

// How the scenario's steps ended before the session took over, for the page to tell.
struct SessionStart {
    std::size_t steps = 0;  // steps that ran first (0: the set-up only)
    bool failed = false;    // one of them failed
    std::string failure;    // what the run printed of it: step, file and line, what differed
};

struct ServeSettings {
    std::string bind = "127.0.0.1";    // loopback only, unless the user asks otherwise
    int port = 8018;                   // 0: any free port
    std::filesystem::path sound_root;  // the crew's recordings, which the page may play; empty: none
    bool start_running = false;        // the clock runs from the start
    // When set, the session is recorded as a scenario (GET /api/scenario), and written to
    // `record_file` (if given) after every action and at the end.
    std::optional<RecordingStart> recording;
    std::filesystem::path record_file;
    std::vector<std::string> allow_origins;  // origins besides this machine's own names ("http://name:port")
    ServerLimits limits;
    SessionStart start;
};

// One live session over a running host. The engine runs on the thread that calls run(); the HTTP
// server on threads of its own.
class LiveServer {
public:
    LiveServer(Sim &sim, std::function<void()> pump, ServeSettings settings);
    ~LiveServer();
    LiveServer(const LiveServer &) = delete;
    LiveServer &operator=(const LiveServer &) = delete;

    // Binds the socket; false with `error` when it cannot. port() is then the port bound.
    bool listen(std::string &error);
    int port() const;
    // Serves and runs the engine until stop() is called (from any thread or a signal's flag).
    void run();
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Called from a signal handler: asks every live server to stop.
void request_stop_all();

}  // namespace crew::scenario
