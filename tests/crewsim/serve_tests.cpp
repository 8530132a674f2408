// The viewer's server in process: its routes answer with the page and the panel, every command a
// request carries reaches the host between updates, and whatever is malformed, unknown, foreign or
// outside the sound folder is refused with a clear status and served never. Clients that send
// slowly, never, too much or from elsewhere do not keep the page from being served.
#include <arpa/inet.h>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "serve.hpp"
#include "voice_table.hpp"

namespace {

namespace fs = std::filesystem;
using crew::scenario::LiveServer;
using crew::scenario::ServeSettings;
using json = nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

using Clock = std::chrono::steady_clock;

// A raw connection, for what no well-behaved client sends.
class Socket {
public:
    // A failed connect does not throw; it leaves connected() false, which a test should check
    // before relying on an answer. The descriptor belongs to this object and is closed with it.
    Socket(const char *address, int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, address, &a.sin_addr);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0;
    }
    ~Socket() { ::close(fd_); }
    // A copy would hold the same descriptor, and the second destructor would close it again, by
    // then perhaps another connection's.
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    bool connected() const { return connected_; }
    // MSG_NOSIGNAL matters because the server may already have hung up: without it the write would
    // raise SIGPIPE and end the test process. With it the call gives false, which the chunk loop
    // uses to stop. True means that at least one byte was taken.
    bool send(std::string_view data) { return ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL) > 0; }
    // Whether the server has closed the connection (after any answer), within `within`.
    bool closed_within(std::chrono::milliseconds within) {
        // The deadline is fixed on entry, so data trickling in does not extend it. A zero or
        // negative `within` returns false without reading.
        const auto until = Clock::now() + within;
        char buf[4096];
        while (Clock::now() < until) {
            pollfd p{fd_, POLLIN, 0};
            // Waits in slices of 50 ms, so a silent server cannot hold the loop much past its
            // deadline.
            if (::poll(&p, 1, 50) > 0) {
                const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
                // Zero is an orderly close and a negative result an error such as a reset. Both
                // count as the server having closed.
                if (n <= 0) return true;
                received_.append(buf, static_cast<std::size_t>(n));
            }
        }
        return false;
    }
    const std::string &received() const { return received_; }

private:
    int fd_;
    bool connected_ = false;
    // Grows over successive calls of closed_within, so an answer sent before the close can be read
    // afterwards.
    std::string received_;
};

class Served : public ::testing::Test {
protected:
    // Called by SetUp once the default port and sound folder are set and before the server is
    // built, so an override can add to the defaults or replace them.
    virtual void configure(ServeSettings &) {}
    const char *address() const { return bind_.c_str(); }

    void SetUp() override {
        root_ = fs::temp_directory_path() / ("crew_serve_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "sounds/sound/jumpseat/md11/tx");
        // Just enough bytes to compare a body with; nothing here plays the file.
        std::ofstream(root_ / "sounds/sound/jumpseat/md11/tx/2.wav") << "RIFF....WAVE";
        std::ofstream(root_ / "secret.wav") << "not for the page";
        // A link whose own path is inside the sound folder while its target is outside. Checking
        // the path's text alone would let it through.
        fs::create_symlink(root_ / "secret.wav", root_ / "sounds/sound/jumpseat/md11/tx/link.wav");

        crew::Options options;
        options.modules = {"simvars", "deckbar"};
        options.open = {30000};
        sim_.emplace(options);
        ServeSettings settings;
        // Port 0 lets the system pick a free port, so test runs do not collide. The real number is
        // known after listen(), through server_->port().
        settings.port = 0;
        // The root is the folder above "sound", which is why the URLs in these tests read
        // /sounds/sound/...
        settings.sound_root = root_ / "sounds";
        configure(settings);
        // Copied after configure(), so the client and the raw sockets follow an address that an
        // override has chosen.
        bind_ = settings.bind;
        server_ = std::make_unique<LiveServer>(
            *sim_, [] {}, settings);
        std::string error;
        // Must come before the thread starts. If it fails, SetUp returns with engine_ not started,
        // and TearDown, which gtest still calls, skips the join.
        ASSERT_TRUE(server_->listen(error)) << error;
        // From here on the server's loop works on sim_ in this thread. The tests therefore look at
        // the host and change it through requests, not through sim_ directly.
        engine_ = std::thread([this] { server_->run(); });
        client_ = std::make_unique<httplib::Client>(bind_, server_->port());
        auto layout = client_->Get("/api/layout");
        ASSERT_TRUE(layout);
        // The layout is a plain read that needs no token, and it hands out the one that commands
        // must carry.
        token_ = json::parse(layout->body)["token"];
    }
    void TearDown() override {
        // The order matters: stop() lets run() return, the join waits until it has, and only then
        // is the server destroyed, followed by the host it was built on.
        server_->stop();
        if (engine_.joinable()) engine_.join();
        server_.reset();
        sim_.reset();
        fs::remove_all(root_);
    }

    httplib::Headers with_token() const { return {{"X-Crewsim-Token", token_}}; }
    // Sends the token and the JSON type with the body, so a refusal in a test comes from the route
    // or the body and not from a missing header.
    httplib::Result post(const std::string &route, const std::string &body) {
        return client_->Post(route, with_token(), body, "application/json");
    }
    json state() {
        auto r = client_->Get("/api/frame");
        EXPECT_TRUE(r);
        return json::parse(r->body);
    }
    // Takes the query without its question mark and expects 200. Queries that should be refused go
    // through client_ directly.
    json records(const std::string &query) {
        auto r = client_->Get("/api/records?" + query);
        EXPECT_TRUE(r);
        EXPECT_EQ(r->status, 200) << query << ": " << r->body;
        return json::parse(r->body);
    }
    // Joins the records' lines, one to a row, from the first on. It asks for 5000 records, far
    // more than the short tests using it produce.
    std::string transcript() {
        std::string out;
        const json page = records("from=0&count=5000");
        for (const auto &r : page["records"]) out += r["line"].get<std::string>() + "\n";
        return out;
    }

    fs::path root_;
    // Declared before server_, so that it also outlives the server when members are destroyed in
    // reverse order.
    std::optional<crew::Sim> sim_;
    std::unique_ptr<LiveServer> server_;
    std::thread engine_;
    std::unique_ptr<httplib::Client> client_;
    std::string bind_, token_;
};

TEST_F(Served, HandsOutThePageAndThePanelItDraws) {
    auto page = client_->Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_THAT(page->get_header_value("Content-Type"), HasSubstr("text/html"));
    EXPECT_THAT(page->body, HasSubstr("/app.js"));
    ASSERT_EQ(client_->Get("/app.js")->status, 200);

    auto layout = client_->Get("/api/layout");
    ASSERT_TRUE(layout);
    const json l = json::parse(layout->body);
    std::vector<std::string> areas;
    std::vector<int> images;
    for (const auto &g : l["gauges"]) {
        // The layout holds other gauges as well; the checks below are about the deck bar alone.
        if (g["name"] != "deckbar") continue;
        for (const auto &a : g["areas"]) areas.push_back(a["name"]);
        // The bar as large as its face, and each image element by its bitmap (docs/artwork.md).
        EXPECT_EQ(g.at("width"), 944);
        EXPECT_EQ(g.at("height"), 56);
        // A resource of -1 marks an element without a bitmap, which is left out of the list.
        for (const auto &e : g["elements"])
            if (e.at("resource") != -1) images.push_back(e.at("resource"));
    }
    EXPECT_THAT(areas, ::testing::Contains("GREEN"));
    // ElementsAre wants exactly these nine in this order, so an added, missing or reordered
    // picture fails. The areas above need only include GREEN.
    EXPECT_THAT(images, ::testing::ElementsAre(5120, 5376, 5632, 5636, 5640, 5644, 5648, 5652, 5656));
}

TEST_F(Served, CarriesAClickAndTheClockToTheHost) {
    // The host starts at update 0, so three steps must answer 3.
    auto step = post("/api/clock", R"({"action":"step","count":3})");
    ASSERT_TRUE(step);
    EXPECT_EQ(step->status, 200);
    EXPECT_EQ(json::parse(step->body)["update"], 3);

    auto click = post("/api/click", R"({"gauge":"deckbar","area":"GREEN","button":"left"})");
    ASSERT_TRUE(click);
    EXPECT_EQ(click->status, 200);
    EXPECT_EQ(json::parse(click->body)["taken"], true);
    // A step without a count is one update, from 3 to 4. The click was taken beforehand, and its
    // effect on `green` is looked for after this update.
    ASSERT_EQ(post("/api/clock", R"({"action":"step"})")->status, 200);
    const json s = state();
    EXPECT_EQ(s["update"], 4);
    EXPECT_THAT(transcript(), HasSubstr("left click GREEN"));
    EXPECT_EQ(s["vars"]["green"], 1);

    ASSERT_EQ(post("/api/var", R"({"name":"checklist","value":6})")->status, 200);
    // No step in between: a variable that was set shows in the next frame with the clock standing
    // still.
    EXPECT_EQ(state()["vars"]["checklist"], 6);
}

TEST_F(Served, RefusesWhatIsMalformedOrUnknownWithAClearStatus) {
    // A body that is malformed or has a value out of range gets 400; a well-formed one naming
    // something that does not exist gets 404. The values sit just past their limits where they
    // can: 4294967296 is 2^32, one more than 32 bits can hold, and a count of 0 is one below the
    // least allowed.
    struct Case {
        const char *route, *body;
        int status;
        const char *says;
    };
    // clang-format off
    const Case cases[] = {
        {"/api/click",  "{not json",                                     400, "not a JSON object"},
        {"/api/click",  "[1,2]",                                         400, "not a JSON object"},
        {"/api/click",  R"({"area":"GREEN"})",                           400, "needs \"gauge\""},
        {"/api/click",  R"({"gauge":"nosuch","area":"GREEN"})",          404, "no gauge 'nosuch'"},
        {"/api/click",  R"({"gauge":"deckbar","area":"NOSUCH"})",        404, "no mouse area 'NOSUCH'"},
        {"/api/click",  R"({"gauge":"deckbar","area":"GREEN","button":"middle"})", 400, "left, right or release"},
        {"/api/click",  R"({"gauge":"deckbar","x":"1","y":2})",          400, "integers"},
        {"/api/var",    R"({"name":"nosuch","value":1})",                404, "no shared variable"},
        {"/api/var",    R"({"name":"green","value":4294967296})",        400, "32 bits"},
        {"/api/var",    R"({"name":"green","value":1.5})",               400, "integer"},
        {"/api/token",  R"({"id":-1,"value":1})",                        400, "token variable id"},
        {"/api/window", R"({"ident":12345,"open":true})",                404, "12345"},
        {"/api/clock",  R"({"action":"fly"})",                           400, "run, pause or step"},
        {"/api/clock",  R"({"action":"step","count":0})",                400, "1 to 100000"},
        {"/api/clock",  R"({"speed":-2})",                               400, "above 0"},
    };
    // clang-format on
    for (const Case &c : cases) {
        auto r = post(c.route, c.body);
        ASSERT_TRUE(r) << c.route << " " << c.body;
        EXPECT_EQ(r->status, c.status) << c.route << " " << c.body;
        // Refusals carry a JSON body with an "error" text. The table gives only a part of it, so
        // the rest of the wording may change freely.
        EXPECT_THAT(json::parse(r->body)["error"].get<std::string>(), HasSubstr(c.says)) << c.route << " " << c.body;
    }
    // A command that is not JSON at all, as a form of another site would post it.
    auto form =
        client_->Post("/api/click", with_token(), "gauge=deckbar&area=GREEN", "application/x-www-form-urlencoded");
    // The request carries a valid token, so the content type is what gets it refused.
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 415);
    auto unknown = client_->Get("/api/nothing");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    EXPECT_THAT(unknown->body, HasSubstr("no such route"));
    // Nothing of it reached the host.
    EXPECT_EQ(state()["vars"]["green"], 0);
}

TEST_F(Served, ServesRecordingsFromTheSoundFolderAndNothingOutsideIt) {
    auto ok = client_->Get("/sounds/sound/jumpseat/md11/tx/2.wav");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->body, "RIFF....WAVE");
    // In turn: an escaped slash climbing out of the folder, the link to the file outside, a file
    // that is not there, backslashes (%5C) as separators, an absolute path, and a folder in place
    // of a file. They get the same 404, so the status does not tell a missing file from one that
    // is withheld.
    for (const char *path :
         {"/sounds/..%2Fsecret.wav", "/sounds/sound/jumpseat/md11/tx/link.wav",
          "/sounds/sound/jumpseat/md11/tx/nosuch.wav", "/sounds/sound%5Cjumpseat%5Cmd11%5Ctx%5C2.wav",
          "/sounds/%2Fetc%2Fpasswd", "/sounds/sound/jumpseat/md11/tx"}) {
        auto r = client_->Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
        EXPECT_THAT(r->body, Not(HasSubstr("not for the page"))) << path;
    }
}

TEST_F(Served, PagesTheWholeHistoryBothWaysAndFindsInIt) {
    // Makes a history of 5 + 3 * 20 = 65 updates with six mouse events in it, long enough to need
    // several pages.
    ASSERT_EQ(post("/api/clock", R"({"action":"step","count":5})")->status, 200);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(post("/api/click", R"({"gauge":"deckbar","area":"GREEN","button":"left"})")->status, 200);
        ASSERT_EQ(post("/api/click", R"({"gauge":"deckbar","area":"GREEN","button":"release"})")->status, 200);
        ASSERT_EQ(post("/api/clock", R"({"action":"step","count":20})")->status, 200);
    }
    const json all = records("from=0&count=5000");
    const std::size_t total = all["total"];
    // Shows that 5000 was enough to fetch everything. The comparisons below use this answer as the
    // full history.
    ASSERT_EQ(all["records"].size(), total);
    // More than 20 records means at least three pages of 7, so the loop below really crosses page
    // borders.
    ASSERT_GT(total, 20u);

    // Back from the end, a page at a time, to the first record: the same records in the same order.
    std::vector<json> back;
    // `before` is an exclusive end, and each page's `from` becomes the next one's. With 30 records
    // and full pages, the pages would be 23 to 29, 16 to 22, 9 to 15, 2 to 8 and then 0 to 1.
    std::size_t before = total;
    while (before > 0) {
        const json page = records("before=" + std::to_string(before) + "&count=7");
        ASSERT_LE(page["records"].size(), 7u);
        // Guarantees that the loop ends: a page that did not move back would be asked for again
        // without end.
        ASSERT_LT(page["from"].get<std::size_t>(), before);
        // Pages arrive last first, but the records inside a page run forwards, so each page goes
        // in front as a block.
        back.insert(back.begin(), page["records"].begin(), page["records"].end());
        before = page["from"];
    }
    // An ASSERT, because the loop below indexes both lists up to `total`.
    ASSERT_EQ(back.size(), total);
    for (std::size_t i = 0; i < total; ++i) EXPECT_EQ(back[i], all["records"][i]) << i;

    // The crew's own: every voice and every click of the captain, nothing else.
    const json crew = records("from=0&count=5000&crew=1");
    std::set<std::string> kinds;
    for (const auto &r : crew["records"]) {
        kinds.insert(r["kind"]);
        // The fields checked below belong to sounds; a click has no file to look up.
        if (r["kind"] != "sound.play") continue;
        // Each voice with its speaker and words, from the table the voice pack is made from.
        const crew::scenario::Line *line = crew::scenario::voice_line(r["files"][0].get<std::string>());
        // Null means that the table has no line for this file. Stopping here keeps the next two
        // lines from reading through it.
        ASSERT_NE(line, nullptr) << r["files"][0];
        EXPECT_EQ(r["voice"][0]["speaker"], std::string(line->speaker));
        EXPECT_EQ(r["voice"][0]["words"], std::string(line->words));
    }
    // A set drops repeats, so this asks that both kinds occur at least once and that no third one
    // does.
    EXPECT_THAT(kinds, ::testing::UnorderedElementsAre("click", "sound.play"));
    // A search matches without regard to case, and what it finds is all that matches.
    const json found = records("from=0&count=5000&q=gReEn");
    // The expected number is counted here from the full history, lower-casing each line and
    // looking for "green", so the server's search is checked against a separate count.
    std::size_t expected = 0;
    for (const auto &r : all["records"]) {
        std::string line = r["line"];
        // The parameter is unsigned char because tolower is undefined for negative values other
        // than EOF, which a plain char above 127 can be.
        std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::tolower(c); });
        expected += line.find("green") != std::string::npos;
    }
    EXPECT_EQ(found["records"].size(), expected);
    EXPECT_GE(expected, 6u);  // three presses and three releases at least

    // A number that is not one, two starting points that exclude each other, and a negative count.
    for (const char *bad : {"from=x", "from=1&before=2", "count=-1"}) {
        auto r = client_->Get(std::string("/api/records?") + bad);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400) << bad;
    }
}

TEST_F(Served, ServesTheGaugesPicturesAndNothingBesideThem) {
    auto face = client_->Get("/artwork/deckbar/5120.png");
    ASSERT_TRUE(face);
    EXPECT_EQ(face->status, 200);
    EXPECT_EQ(face->get_header_value("Content-Type"), "image/png");
    // A PNG file starts with the byte 0x89 followed by the letters PNG, hence the offset of 1.
    EXPECT_EQ(face->body.substr(1, 3), "PNG");
    EXPECT_EQ(client_->Get("/artwork/manifest.json")->status, 200);
    EXPECT_TRUE(json::parse(client_->Get("/api/layout")->body)["artwork"]);
    // Climbing out of the folder, another extension for a picture that does exist, an absolute
    // path, and a missing picture.
    for (const char *path : {"/artwork/..%2Fdeckbar.so", "/artwork/deckbar/5120.bmp", "/artwork/%2Fetc%2Fpasswd",
                             "/artwork/deckbar/nosuch.png"}) {
        auto r = client_->Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
    }
}

TEST_F(Served, AnswersAWrongMethodWithWhatTheRouteTakesAndABodilessCommandAtOnce) {
    struct Case {
        const char *method, *path, *allow;
    };
    // Covers both kinds of route: commands take POST alone, while the page and the frame are reads
    // and take GET and HEAD. `Allow` must match to the letter, order included.
    for (const Case &c :
         {Case{"PUT", "/api/click", "POST"}, Case{"GET", "/api/clock", "POST"}, Case{"POST", "/api/frame", "GET, HEAD"},
          Case{"DELETE", "/", "GET, HEAD"}, Case{"OPTIONS", "/api/var", "POST"}}) {
        httplib::Request req;
        req.method = c.method;
        req.path = c.path;
        // With the token in place, the method is what is wrong with the request.
        req.headers = with_token();
        auto r = client_->send(req);
        ASSERT_TRUE(r) << c.method << " " << c.path;
        EXPECT_EQ(r->status, 405) << c.method << " " << c.path;
        EXPECT_EQ(r->get_header_value("Allow"), c.allow) << c.method << " " << c.path;
    }
    // A POST with neither a length nor chunks has no body: refused as such, at once.
    Socket s(address(), server_->port());
    ASSERT_TRUE(s.connected());
    // Taken before sending, so the second bound below covers the whole exchange. The wait of 3 s
    // merely lets a late close be reported as late; under one second is what passes, which a
    // server waiting for a body would miss.
    const auto sent = Clock::now();
    ASSERT_TRUE(
        s.send(fmt::format("POST /api/clock HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nX-Crewsim-Token: {}\r\n"
                           "Content-Type: application/json\r\n\r\n",
                           server_->port(), token_)));
    ASSERT_TRUE(s.closed_within(std::chrono::milliseconds(3000)));
    EXPECT_LT(Clock::now() - sent, std::chrono::milliseconds(1000));
    EXPECT_THAT(s.received(), HasSubstr("400 Bad Request"));
    EXPECT_THAT(s.received(), HasSubstr("has no body"));
}

TEST_F(Served, RefusesABodyOverTheLimitWhetherItComesWithALengthOrInChunks) {
    // 102400 bytes, above the limit of 65536. They are spaces, so a server that skipped the size
    // check would answer 400 for bad JSON and not 413.
    const std::string big(100 * 1024, ' ');
    auto sized = post("/api/clock", big);
    ASSERT_TRUE(sized);
    EXPECT_EQ(sized->status, 413);

    Socket s(address(), server_->port());
    ASSERT_TRUE(s.connected());
    ASSERT_TRUE(
        s.send(fmt::format("POST /api/clock HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nX-Crewsim-Token: {}\r\n"
                           "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n",
                           server_->port(), token_)));
    // One chunk as HTTP frames it: the size in hexadecimal, here 2000 for 8192, then the data,
    // each closed by a line end.
    const std::string chunk = fmt::format("{:x}\r\n{}\r\n", 8192, std::string(8192, ' '));
    // Eight chunks make 65536 bytes, exactly the limit, and the ninth goes over it. The
    // terminating zero chunk is not sent, so the refusal has to come from counting what has
    // arrived. A failed send, once the server has closed, ends the loop early.
    for (int i = 0; i < 128 && s.send(chunk); ++i) {  // up to a megabyte, until the server stops reading
    }
    ASSERT_TRUE(s.closed_within(std::chrono::milliseconds(5000)));
    EXPECT_THAT(s.received(), HasSubstr("413"));
    EXPECT_THAT(s.received(), HasSubstr("at most 65536 bytes"));
    EXPECT_EQ(state()["update"], 0);  // the clock never heard of it
}

// A server with two workers and a short deadline, bound to an address that is neither of the
// loopback names, reached by a page under another name as well.
class Guarded : public Served {
protected:
    // Changes only what is named here; the free port and the sound folder set by SetUp stay.
    void configure(ServeSettings &s) override {
        s.bind = "127.0.0.2";
        s.limits.workers = 2;
        s.limits.request_time = std::chrono::milliseconds(3000);
        // An origin without a port means port 80, the default for http.
        s.allow_origins = {"http://crew.example"};
    }
};

TEST_F(Guarded, KeepsServingThePageWhileMoreClientsThanWorkersSendSlowlyNeverOrPoll) {
    // Taken before the first connection opens, so the time allowed for dropping them counts from
    // before the earliest one.
    const auto start = Clock::now();
    std::vector<std::unique_ptr<Socket>> silent, slow;
    // Twelve of each kind make 24 unfinished connections against two workers. If a worker were
    // tied to a connection until its request was whole, two of them would be enough to block the
    // page.
    for (int i = 0; i < 12; ++i) {
        silent.push_back(std::make_unique<Socket>(address(), server_->port()));
        slow.push_back(std::make_unique<Socket>(address(), server_->port()));
        ASSERT_TRUE(slow.back()->send("GET / HTTP/1.1\r\n"));
    }
    std::atomic<bool> done{false};
    // The steady trickle defeats a limit on idle time, so what has to end these connections is a
    // limit on the request as a whole. Sends to a connection already dropped fail, and the result
    // is ignored. Sharing the sockets with the main thread works because send() reads fd_ alone,
    // while closed_within() changes only received_.
    std::thread dribble([&] {  // a header line every 200 ms, never the end of the head
        while (!done) {
            for (auto &s : slow) s->send("X-Slow: 1\r\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    std::atomic<int> polled{0}, failed{0};
    std::vector<std::thread> pages;
    for (int i = 0; i < 6; ++i) {  // pages asking for the state several times faster than a page does
        pages.emplace_back([&] {
            // A client per thread, so the pollers do not queue behind one another on one
            // connection.
            httplib::Client c(address(), server_->port());
            while (!done) {
                auto r = c.Get("/api/frame");
                (r && r->status == 200 ? polled : failed)++;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    // Gives the stalled connections and the pollers time to reach the server before the page is
    // asked for.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto asked = Clock::now();
    auto page = httplib::Client(address(), server_->port()).Get("/");
    const auto answered = Clock::now();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // Well before the 3 s deadline frees any worker a stalled client might hold; a loaded machine
    // gets the rest.
    EXPECT_LT(answered - asked, std::chrono::milliseconds(2000));

    // Every connection that never finished its request is dropped at the deadline.
    const auto dropped_by = start + std::chrono::milliseconds(7000);
    // Worked out afresh for each socket, so the 24 checks share one end time and do not get 7 s
    // apiece. Once it has passed, the remaining checks fail at once.
    auto left = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(dropped_by - Clock::now()); };
    for (auto &s : silent) EXPECT_TRUE(s->closed_within(left()));
    for (auto &s : slow) EXPECT_TRUE(s->closed_within(left()));
    // Set after the checks, so the trickle and the polling go on until the last connection is
    // dropped. The joins must follow before the counters are read, and before the threads go out
    // of scope, as destroying a joinable thread terminates the process.
    done = true;
    dribble.join();
    for (auto &t : pages) t.join();
    // Shows that the pollers really were answered meanwhile; no failures would mean little had
    // they hardly run.
    EXPECT_GT(polled, 10);
    EXPECT_EQ(failed, 0);
}

TEST_F(Guarded, AnswersOnlyToItsOwnNamesAndPagesWhateverTheAddress) {
    const std::string port = std::to_string(server_->port());
    struct Case {
        std::string host, origin, site;
        bool command;  // a command, else a read
        int status;
    };
    const std::string own = "127.0.0.2:" + port;
    // clang-format off
    const Case cases[] = {
        {"crew.example:" + port,  "",                            "",            false, 403},  // a name pointing here
        {"evil.example",          "",                            "",            true,  403},
        {own,                     "",                            "",            false, 200},
        {"LocalHost:" + port,     "",                            "",            false, 200},  // names have no case
        {"[::1]:" + port,         "",                            "",            false, 200},
        {"127.0.0.1:" + port,     "",                            "",            false, 200},
        {own,                     "http://evil.example",         "",            true,  403},  // a page elsewhere
        {own,                     "http://evil.example",         "",            false, 403},
        {own,                     "null",                        "",            true,  403},
        {own,                     "http://127.0.0.2:" + port,    "",            true,  200},
        {own,                     "http://localhost:" + port,    "same-site",   true,  200},
        {own,                     "",                            "cross-site",  true,  403},
        {"crew.example",          "http://crew.example",         "",            true,  200},  // --allow-origin
        {"Crew.Example:80",       "http://CREW.example:80/",     "",            true,  200},
        {own,                     "http://crew.example:8080",    "",            true,  403},
    };
    // clang-format on
    int stepped = 0;
    for (const Case &c : cases) {
        // The token goes along in every case, so a 403 in this table comes from the names and not
        // from a missing token.
        httplib::Headers h = with_token();
        h.emplace("Host", c.host);
        if (!c.origin.empty()) h.emplace("Origin", c.origin);
        if (!c.site.empty()) h.emplace("Sec-Fetch-Site", c.site);
        auto r = c.command ? client_->Post("/api/clock", h, R"({"action":"step"})", "application/json")
                           : client_->Get("/api/layout", h);
        ASSERT_TRUE(r) << c.host << " " << c.origin;
        EXPECT_EQ(r->status, c.status) << c.host << " " << c.origin << " " << c.site;
        // Counts commands that should be let in. The table has four, so the clock must end at 4,
        // and a refused command that still took effect would push it higher.
        stepped += c.command && c.status == 200;
    }
    EXPECT_EQ(state()["update"], stepped);  // only the commands let in moved the clock

    // A command without the session's token is refused too, whoever sends it.
    auto tokenless = client_->Post("/api/clock", R"({"action":"step"})", "application/json");
    ASSERT_TRUE(tokenless);
    EXPECT_EQ(tokenless->status, 403);
    EXPECT_EQ(state()["update"], stepped);
}

// With a length of 4, "ab" is still waiting for two bytes and "abcd" is whole. A chunked body is
// whole at the zero chunk and the blank line after it, not at the end of some data chunk. Header
// names and the word "chunked" match in either case. The huge length counts as whole although no
// body came, so the server can answer without waiting for it.
TEST(Requests, AreWholeOnceTheirHeadAndTheBodyItAnnouncesHaveArrived) {
    struct Case {
        const char *data;
        bool whole;
    };
    // clang-format off
    const Case cases[] = {
        {"GET / HTTP/1.1\r\nHost: a\r\n",                                                   false},
        {"GET / HTTP/1.1\r\nHost: a\r\n\r\n",                                               true},
        {"POST /x HTTP/1.1\r\ncontent-length: 4\r\n\r\nab",                                 false},
        {"POST /x HTTP/1.1\r\nContent-Length:  4\r\n\r\nabcd",                              true},
        {"POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n",             false},
        {"POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n0\r\n\r\n",    true},
        {"POST /x HTTP/1.1\r\ntransfer-encoding: Chunked\r\n\r\n0\r\n\r\n",                 true},
        {"POST /x HTTP/1.1\r\nContent-Length: 99999999999999\r\n\r\n",                       true},  // refused at once
    };
    // clang-format on
    for (const Case &c : cases) EXPECT_EQ(crew::scenario::request_complete(c.data), c.whole) << c.data;
}

// Without brackets the colons of an IPv6 address would run into the one before the port. The zone
// after the percent sign stays inside the brackets as it is, and names and IPv4 addresses come
// back unchanged.
TEST(Addresses, GoIntoAUrlWithIPv6InBrackets) {
    EXPECT_EQ(crew::scenario::url_host("::1"), "[::1]");
    EXPECT_EQ(crew::scenario::url_host("fe80::1%eth0"), "[fe80::1%eth0]");
    EXPECT_EQ(crew::scenario::url_host("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(crew::scenario::url_host("localhost"), "localhost");
}

}  // namespace
