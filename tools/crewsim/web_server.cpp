/*
 * Runs an HTTP server in which slow clients wait outside the worker threads, and decides which
 * Host and Origin values are accepted. An accepted socket is queued under a mutex, and a byte in a
 * pipe wakes the one thread that polls the waiting connections. When a request is whole, or has
 * filled its byte limit, a worker takes over the socket, replays the buffered bytes through a
 * stream with deadlines, answers and closes. Shutdown stops the polling thread before the workers,
 * because that thread feeds them. The address policy keeps its own state and shares none with the
 * server.
 */
#include "web_server.hpp"

#include <fmt/format.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <stdexcept>

namespace crew::scenario {

namespace {

using Clock = std::chrono::steady_clock;

std::string lower(std::string_view s) {
    std::string out(s);
    // The unsigned char parameter matters: tolower is undefined for the negative values a plain
    // char can hold.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Waits for `events` on the socket until `until`; false when the time is up or the socket failed.
bool wait_for(int sock, short events, Clock::time_point until) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{sock, events, 0};
        // Sleeps at most a second at a time; after a timeout or a signal the loop works out the
        // time left afresh.
        const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
        // A hang-up counts as ready, so the caller's next recv or send finds out that the peer has
        // gone.
        if (n > 0) return (p.revents & (events | POLLHUP)) != 0 && (p.revents & POLLNVAL) == 0;
        if (n < 0 && errno != EINTR) return false;
    }
}

void address_of(int sock, bool peer, std::string &ip, int &port) {
    sockaddr_storage addr{};
    socklen_t len = sizeof(addr);
    auto *a = reinterpret_cast<sockaddr *>(&addr);
    // On failure ip and port keep whatever the caller put in them.
    if ((peer ? ::getpeername(sock, a, &len) : ::getsockname(sock, a, &len)) != 0) return;
    std::array<char, NI_MAXHOST> host{};
    std::array<char, NI_MAXSERV> serv{};
    if (::getnameinfo(a, len, host.data(), host.size(), serv.data(), serv.size(), NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return;
    ip = host.data();
    port = std::atoi(serv.data());
}

// One request's connection: what the waiting room read first, then the socket, whose reads give up
// once the request's deadline has passed or its byte limit is read; each write gives up after the
// write timeout, and every write once the answer's own deadline has passed.
class GuardedStream final : public httplib::Stream {
public:
    // The bytes already read count towards max_bytes. The answer's deadline runs from
    // construction, so the time spent handling the request is part of it: a write time of 10 s
    // allows 40 s in all.
    GuardedStream(int sock, std::string arrived, Clock::time_point deadline, std::chrono::milliseconds write_time,
                  std::size_t max_bytes)
        : sock_(sock),
          arrived_(std::move(arrived)),
          deadline_(deadline),
          write_time_(write_time),
          answer_deadline_(Clock::now() + 4 * write_time),
          max_bytes_(max_bytes),
          taken_(arrived_.size()) {}

    bool is_readable() const override { return pos_ < arrived_.size() || wait_for(sock_, POLLIN, deadline_); }
    bool is_writable() const override {
        return Clock::now() < answer_deadline_ &&
               wait_for(sock_, POLLOUT, std::min(answer_deadline_, Clock::now() + write_time_));
    }

    // Hands out buffered bytes first and goes to the socket only when they are used up. It returns
    // what is at hand, which may be less than size.
    ssize_t read(char *ptr, size_t size) override {
        if (pos_ == arrived_.size()) {
            if (taken_ >= max_bytes_ || !wait_for(sock_, POLLIN, deadline_)) return -1;
            // Asks for no more than the limit leaves: with 100 bytes to go, the buffer is 100
            // bytes, not 4096.
            arrived_.resize(std::min<std::size_t>(4096, max_bytes_ - taken_));
            ssize_t n;
            do {
                n = ::recv(sock_, arrived_.data(), arrived_.size(), 0);
            } while (n < 0 && errno == EINTR);
            if (n <= 0) {
                // The buffer was resized for recv and holds no data now; without clearing it, the
                // next read would hand out its zero bytes as input.
                arrived_.clear();
                pos_ = 0;
                return n;
            }
            taken_ += static_cast<std::size_t>(n);
            arrived_.resize(static_cast<std::size_t>(n));
            pos_ = 0;
        }
        const std::size_t n = std::min(size, arrived_.size() - pos_);
        std::copy_n(arrived_.data() + pos_, n, ptr);
        pos_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char *ptr, size_t size) override {
        if (!is_writable()) return -1;
        ssize_t n;
        do {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
            // SIGPIPE, which would end the process. The count returned may be below size.
            n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override { address_of(sock_, true, ip, port); }
    void get_local_ip_and_port(std::string &ip, int &port) const override { address_of(sock_, false, ip, port); }
    socket_t socket() const override { return sock_; }

private:
    int sock_;
    std::string arrived_;
    std::size_t pos_ = 0;
    Clock::time_point deadline_;
    std::chrono::milliseconds write_time_;
    Clock::time_point answer_deadline_;
    std::size_t max_bytes_;
    std::size_t taken_;
};

void close_gently(int sock) {
    // What the client may still be sending (a body refused unread) is read and dropped for a
    // moment, since closing with it unread would reset the connection and could destroy the answer
    // before the client reads it.
    ::shutdown(sock, SHUT_WR);
    const auto until = Clock::now() + std::chrono::milliseconds(500);
    std::array<char, 16384> sink{};
    // The end time is fixed before the loop and the total stops at about 1 MiB, so a client that
    // keeps sending cannot hold the worker for long.
    for (std::size_t drained = 0; drained < (1u << 20) && wait_for(sock, POLLIN, until);) {
        const ssize_t n = ::recv(sock, sink.data(), sink.size(), 0);
        if (n <= 0) break;
        drained += static_cast<std::size_t>(n);
    }
    ::close(sock);
}

// Starts after the first newline, so the request line is skipped. The name must be given in lower
// case, as only the header's side is folded. The first match wins, a missing header and an empty
// one both give an empty view, and the result points into head.
std::string_view header_value(std::string_view head, std::string_view name) {
    for (std::size_t at = head.find('\n'); at != std::string_view::npos; at = head.find('\n', at + 1)) {
        std::string_view line = head.substr(at + 1, head.find('\n', at + 1) - at - 1);
        if (line.size() <= name.size() || line[name.size()] != ':') continue;
        if (lower(line.substr(0, name.size())) != name) continue;
        line.remove_prefix(name.size() + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        return line;
    }
    return {};
}

// "host:port" of a Host header or an origin's authority, with the scheme's port when it has none.
std::string with_port(std::string_view authority, std::string_view default_port) {
    // A colon inside brackets belongs to an IPv6 address: "[::1]" gets the default port, while
    // "[::1]:8080" already has one.
    const std::size_t bracket = authority.rfind(']');
    const std::size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket))
        return lower(authority);
    return lower(authority) + ":" + std::string(default_port);
}

}  // namespace

bool request_complete(std::string_view data) {
    const std::size_t end = data.find("\r\n\r\n");
    if (end == std::string_view::npos) return false;
    // The head keeps its last line break, and the body starts after the blank line.
    const std::string_view head = data.substr(0, end + 2), body = data.substr(end + 4);
    if (lower(header_value(head, "transfer-encoding")).find("chunked") != std::string::npos)
        return body.starts_with("0\r\n\r\n") || body.ends_with("\r\n0\r\n\r\n");
    const std::string_view length = header_value(head, "content-length");
    if (length.empty()) return true;
    std::size_t n = 0;
    for (const char c : length) {
        // The bound is tested before each digit is added, so n stays below about ten times 2^30
        // and cannot wrap in 64 bits.
        if (c < '0' || c > '9' || n > (1u << 30)) return true;  // malformed or huge: the worker refuses it
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return body.size() >= n;
}

GuardedServer::GuardedServer(const ServerLimits &limits) : limits_(limits) {
    // Accepting only hands a connection over, so two threads do it.
    new_task_queue = [] { return new httplib::ThreadPool(2); };
    // One request per connection, since a worker closes the socket after its answer.
    set_keep_alive_max_count(1);
    set_payload_max_length(limits_.body_bytes);
    workers_ = std::make_unique<httplib::ThreadPool>(static_cast<std::size_t>(std::max(1, limits_.workers)));
    if (::pipe(wake_) != 0) throw std::runtime_error("cannot make the web server's wake-up pipe");
    // Started last, because the thread uses the pipe and the workers straight away.
    room_ = std::thread([this] { waiting_room(); });
}

GuardedServer::~GuardedServer() {
    finish();
    ::close(wake_[0]);
    ::close(wake_[1]);
}

// Listening again on a socket that already listens only changes its queue length, so the socket
// must be bound by now.
void GuardedServer::widen_backlog() { ::listen(svr_sock_, SOMAXCONN); }

void GuardedServer::finish() {
    // Makes a second call do nothing, so the destructor can follow an explicit finish().
    if (finishing_.exchange(true)) return;
    const char c = 0;
    [[maybe_unused]] const auto ignored = ::write(wake_[1], &c, 1);
    if (room_.joinable()) room_.join();
    // Comes after the join, when nothing can be enqueued any more; requests already queued are
    // still answered.
    workers_->shutdown();
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
    {
        // finishing_ is tested under the mutex that the waiting room takes for its last sweep of
        // arrived_. At shutdown a socket is therefore either queued in time to be closed there, or
        // closed here.
        std::lock_guard lock(mutex_);
        if (!finishing_) {
            arrived_.push_back(Pending{sock, {}, Clock::now() + limits_.request_time});
            sock = -1;
        }
    }
    if (sock >= 0) {
        ::close(sock);
        return false;
    }
    // The poll under way does not include the new socket, so it has to be woken to take it in.
    const char c = 0;
    [[maybe_unused]] const auto ignored = ::write(wake_[1], &c, 1);
    return true;
}

// Watches every connection whose request has not arrived whole: reads what comes, hands a whole
// request to a worker, drops one that is too slow, gone, or one too many.
void GuardedServer::waiting_room() {
    constexpr std::size_t kMaxWaiting = 256;
    const std::size_t max_bytes = ServerLimits::kHeadBytes + limits_.body_bytes;
    std::vector<Pending> waiting;
    std::vector<pollfd> polls;
    std::array<char, 16384> buffer{};
    while (!finishing_) {
        {
            std::lock_guard lock(mutex_);
            // Moved out under the lock so that polling and reading need no mutex; only this thread
            // touches waiting.
            for (Pending &p : arrived_) waiting.push_back(std::move(p));
            arrived_.clear();
        }
        while (waiting.size() > kMaxWaiting) {  // the oldest goes first
            ::close(waiting.front().sock);
            waiting.erase(waiting.begin());
        }
        auto next = Clock::now() + std::chrono::milliseconds(250);
        // Slot 0 is the wake-up pipe, so waiting[i] belongs to polls[i + 1]. The list must not
        // change between here and the loop that reads the results.
        polls.assign(1, pollfd{wake_[0], POLLIN, 0});
        for (const Pending &p : waiting) {
            polls.push_back(pollfd{p.sock, POLLIN, 0});
            next = std::min(next, p.deadline);
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        // The cast drops fractions of a millisecond, so one is added: with 3.7 ms left it waits 4,
        // where 3 would wake before the deadline and spin.
        if (::poll(polls.data(), polls.size(), static_cast<int>(std::max<long long>(wait, 0) + 1)) < 0 &&
            errno != EINTR)
            break;
        if (polls[0].revents & POLLIN) {
            [[maybe_unused]] const auto ignored = ::read(wake_[0], buffer.data(), buffer.size());
        }
        const auto now = Clock::now();
        std::vector<Pending> still;
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            Pending &p = waiting[i];
            bool gone = false;
            if (polls[i + 1].revents != 0) {
                // A connection kept waiting holds fewer than max_bytes, so the size asked for is
                // above zero and a result of 0 means the client closed its side.
                const ssize_t n = ::recv(p.sock, buffer.data(), std::min(buffer.size(), max_bytes - p.data.size()), 0);
                if (n > 0) {
                    p.data.append(buffer.data(), static_cast<std::size_t>(n));
                } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                    gone = true;
                }
            }
            // A request that is whole when its time runs out is still answered.
            if (gone || (now >= p.deadline && !request_complete(p.data))) {
                ::close(p.sock);
            } else if (request_complete(p.data) || p.data.size() >= max_bytes) {
                // The job copies p, as the list is replaced below, and from here the worker owns
                // the socket. A request that filled the limit goes over unfinished; the stream
                // then refuses to read further.
                workers_->enqueue([this, p] { answer(p); });
            } else {
                still.push_back(std::move(p));
            }
        }
        waiting.swap(still);
    }
    // Connections handed to a worker are in neither list, and answer() closes those.
    for (const Pending &p : waiting) ::close(p.sock);
    std::lock_guard lock(mutex_);
    for (const Pending &p : arrived_) ::close(p.sock);
    arrived_.clear();
}

void GuardedServer::answer(const Pending &p) {
    {
        // Takes over the deadline set on arrival, so time spent in the waiting room or the
        // workers' queue is not given back.
        GuardedStream stream(p.sock, p.data, p.deadline, limits_.write_time,
                             ServerLimits::kHeadBytes + limits_.body_bytes);
        bool closed = false;
        process_request(stream, true, closed, nullptr);
    }
    close_gently(p.sock);
}

std::string url_host(std::string_view address) {
    if (address.find(':') != std::string_view::npos && !address.starts_with('[')) return fmt::format("[{}]", address);
    return std::string(address);
}

AddressPolicy::AddressPolicy(std::string bind, int port, std::vector<std::string> allowed_origins) : port_(port) {
    const std::string p = std::to_string(port);
    // With port 8080 this gives entries such as "localhost:8080", in the same lower-case host:port
    // form that host_allowed() compares.
    for (const std::string &name :
         {url_host(bind), std::string("127.0.0.1"), std::string("localhost"), std::string("[::1]")})
        hosts_.push_back(lower(name) + ":" + p);
    for (const std::string &o : allowed_origins) {
        const std::string n = normal_origin(o);
        // An entry that is not a web origin is skipped without an error.
        if (n.empty()) continue;
        origins_.push_back(n);
        // The origin's host is accepted in a Host header too, not just in an Origin.
        hosts_.push_back(n.substr(n.find("://") + 3));
    }
}

std::string AddressPolicy::normal_origin(std::string_view origin) {
    std::string o = lower(origin);
    while (o.ends_with('/')) o.pop_back();
    std::string_view scheme, port;
    if (o.starts_with("http://")) {
        scheme = "http://";
        port = "80";
    } else if (o.starts_with("https://")) {
        scheme = "https://";
        port = "443";
    } else {
        return {};
    }
    const std::string_view authority = std::string_view(o).substr(scheme.size());
    if (authority.empty() || authority.find_first_of("/?#@ ") != std::string_view::npos) return {};
    return std::string(scheme) + with_port(authority, port);
}

bool AddressPolicy::host_allowed(std::string_view host, std::string_view local_addr) const {
    if (host.empty()) return false;
    // A Host without a port means 80, so it matches only an entry that has port 80.
    const std::string h = with_port(host, "80");
    if (std::find(hosts_.begin(), hosts_.end(), h) != hosts_.end()) return true;
    // The address literal the connection came to: a name no other site can point here.
    return !local_addr.empty() && h == lower(url_host(local_addr)) + ":" + std::to_string(port_);
}

bool AddressPolicy::origin_allowed(std::string_view origin, std::string_view local_addr) const {
    // A request without an Origin passes here, which leaves the decision to the Host check.
    if (origin.empty()) return true;
    const std::string o = normal_origin(origin);
    if (o.empty()) return false;  // "null" and anything that is not a web origin
    if (std::find(origins_.begin(), origins_.end(), o) != origins_.end()) return true;
    return o.starts_with("http://") && host_allowed(std::string_view(o).substr(7), local_addr);
}

}  // namespace crew::scenario
