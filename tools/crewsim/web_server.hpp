// The viewer's HTTP server, made to hold against clients that misbehave. Every connection carries
// one request. Until it has arrived whole (head and body) it waits in one thread that watches every
// such connection at once, so a client that sends slowly or not at all holds no worker; one that
// has not sent its request within the deadline, or sends more than the byte limit, is dropped. A
// worker then answers it, and each write of the answer must go through within a timeout. Which
// names and origins may talk to it is decided by `AddressPolicy`, whatever address it is bound to.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace crew::scenario {

struct ServerLimits {
    int workers = 32;                                     // requests served at once
    std::chrono::milliseconds request_time{3000};         // to send one whole request
    std::chrono::milliseconds write_time{5000};           // for each write of the answer to go through
    std::size_t body_bytes = 64 * 1024;                   // a request body, chunked or not
    static constexpr std::size_t kHeadBytes = 32 * 1024;  // the request line and headers
};

class GuardedServer : public httplib::Server {
public:
    explicit GuardedServer(const ServerLimits &limits);
    ~GuardedServer() override;
    GuardedServer(const GuardedServer &) = delete;
    GuardedServer &operator=(const GuardedServer &) = delete;

    // After binding: lets the system hold many connections not yet accepted, so that a burst of
    // them is not left waiting for the client's retries (the library asks for room for five).
    void widen_backlog();
    // After stop(): drops the connections still sending and waits for the answers being written.
    void finish();

private:
    struct Pending {
        socket_t sock;
        std::string data;  // what arrived so far
        std::chrono::steady_clock::time_point deadline;
    };
    bool process_and_close_socket(socket_t sock) override;  // hands the connection to the waiting room
    void waiting_room();
    void answer(const Pending &p);

    ServerLimits limits_;
    std::mutex mutex_;
    std::vector<Pending> arrived_;  // accepted, not yet watched
    int wake_[2] = {-1, -1};
    std::atomic<bool> finishing_{false};
    std::unique_ptr<httplib::ThreadPool> workers_;
    std::thread room_;
};

// Whether `data` holds a whole request: its head, and the body its head announces (by length, or
// chunked up to the last chunk). Past the byte limit it counts as whole, for the worker to refuse.
bool request_complete(std::string_view data);

// An address as it goes into a URL: an IPv6 address in brackets.
std::string url_host(std::string_view address);

// Which Host headers and Origins a request may carry. A browser page elsewhere reaches this server
// only through a name of its own that points here (refused by the Host check) or by sending the
// user's browser here from its own origin (refused by the Origin check). Allowed: the address the
// server was started on, the loopback names, the address literal the connection arrived at (never
// a name another site controls), and whatever `--allow-origin` adds. Names compare without case.
class AddressPolicy {
public:
    AddressPolicy(std::string bind, int port, std::vector<std::string> allowed_origins);

    // `local_addr` is the address the request's connection arrived at.
    bool host_allowed(std::string_view host, std::string_view local_addr) const;
    // An absent Origin is a request no browser page made elsewhere (or a plain same-origin load).
    bool origin_allowed(std::string_view origin, std::string_view local_addr) const;

    // An origin as the command line gives it, as compared: "http://name:port" in lower case, or ""
    // when it is not one.
    static std::string normal_origin(std::string_view origin);

private:
    std::vector<std::string> hosts_;    // "name:port", lower case
    std::vector<std::string> origins_;  // from --allow-origin, normalised
    int port_;
};

}  // namespace crew::scenario
