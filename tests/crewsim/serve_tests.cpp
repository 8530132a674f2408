// The viewer's server in process: its routes answer with the page and the panel, every command a
// request carries reaches the host between updates, and whatever is malformed, unknown or outside
// the sound folder is refused with a clear status and served never.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "serve.hpp"

namespace {

namespace fs = std::filesystem;
using crew::scenario::LiveServer;
using crew::scenario::ServeSettings;
using json = nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

// Runs a LiveServer on a thread of its own and talks to it over HTTP as the page would. SetUp
// builds a host with two modules, a folder of sounds and the server; the tests then send requests
// with post() or the client and read the effect from the answer or from /api/state. The simulator
// is used through the server alone once the thread runs. TearDown has to stop and join that thread
// before the server and the host go away.
class Served : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("crew_serve_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "sounds/sound/jumpseat/md11/tx");
        // Just enough content to recognise in an answer; nothing here decodes it as sound.
        std::ofstream(root_ / "sounds/sound/jumpseat/md11/tx/2.wav") << "RIFF....WAVE";
        // Lies next to the sound folder and not in it, so its text must not turn up in any answer.
        std::ofstream(root_ / "secret.wav") << "not for the page";
        // A link that lies inside the folder but leads out of it: checking the requested path as
        // text would let it through, so the server has to look at where it really ends.
        fs::create_symlink(root_ / "secret.wav", root_ / "sounds/sound/jumpseat/md11/tx/link.wav");

        crew::Options options;
        options.modules = {"simvars", "deckbar"};
        options.open = {30000};
        sim_.emplace(options);
        ServeSettings settings;
        // Port 0 lets the system choose a free one, so parallel runs do not collide. The actual
        // number comes from port() once listen() has succeeded.
        settings.port = 0;
        settings.sound_root = root_ / "sounds";
        // The server is given the host by dereferencing sim_, which therefore has to be filled
        // first and reset last. The empty function stands where a caller could pass work of its
        // own.
        server_ = std::make_unique<LiveServer>(
            *sim_, [] {}, settings);
        std::string error;
        // Listening comes before the thread starts, so the port is known when the client is made.
        // If it fails, SetUp ends here with engine_ not started.
        ASSERT_TRUE(server_->listen(error)) << error;
        engine_ = std::thread([this] { server_->run(); });
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    }
    // GoogleTest calls this even after a fatal failure in SetUp, hence the check that the thread
    // is joinable. The order is fixed: stop() lets run() return, join waits for it, and then the
    // server and the host it works on can be destroyed.
    void TearDown() override {
        server_->stop();
        if (engine_.joinable()) engine_.join();
        server_.reset();
        sim_.reset();
        fs::remove_all(root_);
    }

    httplib::Result post(const std::string &route, const std::string &body) {
        return client_->Post(route, body, "application/json");
    }
    // Fetches a fresh snapshot each time, so a test sees what its last request changed.
    json state() {
        auto r = client_->Get("/api/state");
        EXPECT_TRUE(r);
        return json::parse(r->body);
    }
    // Joins the reported lines into one text, so a test can look for a phrase without knowing
    // which line holds it.
    static std::string transcript(const json &s) {
        std::string out;
        for (const auto &l : s["lines"]) out += l.get<std::string>() + "\n";
        return out;
    }

    fs::path root_;
    // An optional, because the host is built from options that SetUp puts together, and destroyed
    // at a chosen moment.
    std::optional<crew::Sim> sim_;
    std::unique_ptr<LiveServer> server_;
    // Has to be joined before the fixture is destroyed: a std::thread that is still joinable ends
    // the whole program in its destructor.
    std::thread engine_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(Served, HandsOutThePageAndThePanelItDraws) {
    auto page = client_->Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_THAT(page->get_header_value("Content-Type"), HasSubstr("text/html"));
    // The page must refer to its script by the same route that is requested next.
    EXPECT_THAT(page->body, HasSubstr("/app.js"));
    ASSERT_EQ(client_->Get("/app.js")->status, 200);

    auto layout = client_->Get("/api/layout");
    ASSERT_TRUE(layout);
    const json l = json::parse(layout->body);
    // Collects the area names of the deckbar gauge alone, so an area of that name on another gauge
    // cannot satisfy the check.
    std::vector<std::string> areas;
    for (const auto &g : l["gauges"])
        if (g["name"] == "deckbar")
            for (const auto &a : g["areas"]) areas.push_back(a["name"]);
    EXPECT_THAT(areas, ::testing::Contains("GREEN"));
}

// Follows one click from the request to the state the host reports, with the clock stepped by hand
// so that the update numbers are exact.
TEST_F(Served, CarriesAClickAndTheClockToTheHost) {
    auto step = post("/api/clock", R"({"action":"step","count":3})");
    ASSERT_TRUE(step);
    EXPECT_EQ(step->status, 200);
    // The answer gives the number reached after the three updates, so the request is answered once
    // they are done.
    EXPECT_EQ(json::parse(step->body)["update"], 3);

    auto click = post("/api/click", R"({"gauge":"deckbar","area":"GREEN","button":"left"})");
    ASSERT_TRUE(click);
    EXPECT_EQ(click->status, 200);
    EXPECT_EQ(json::parse(click->body)["taken"], true);
    // Without a count the clock steps once, which takes the update from 3 to 4.
    ASSERT_EQ(post("/api/clock", R"({"action":"step"})")->status, 200);
    const json s = state();
    EXPECT_EQ(s["update"], 4);
    EXPECT_THAT(transcript(s), HasSubstr("left click GREEN"));
    EXPECT_EQ(s["vars"]["green"], 1);

    ASSERT_EQ(post("/api/var", R"({"name":"checklist","value":6})")->status, 200);
    // Visible with no clock step between: setting a variable does not wait for the next update.
    EXPECT_EQ(state()["vars"]["checklist"], 6);
}

TEST_F(Served, RefusesWhatIsMalformedOrUnknownWithAClearStatus) {
    // A request and the refusal due to it. Malformed or out-of-range content gives 400, and a
    // well-formed request for a name or window that does not exist gives 404. For instance
    // 4294967296 is 2 to the power of 32, one more than 32 bits can hold, so that row is a 400.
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
        // Checks that an answer arrived at all; its status and body are read through the result
        // right after.
        ASSERT_TRUE(r) << c.route << " " << c.body;
        EXPECT_EQ(r->status, c.status) << c.route << " " << c.body;
        // A refusal is itself JSON, with the reason under "error", so the page can show it as it
        // is.
        EXPECT_THAT(json::parse(r->body)["error"].get<std::string>(), HasSubstr(c.says)) << c.route << " " << c.body;
    }
    // A command that is not JSON at all, as a form of another site would post it.
    auto form = client_->Post("/api/click", "gauge=deckbar&area=GREEN", "application/x-www-form-urlencoded");
    ASSERT_TRUE(form);
    // Refused for its content type, 415, before the question of whether the body makes sense: the
    // same route gives 400 for broken JSON sent as JSON.
    EXPECT_EQ(form->status, 415);
    auto unknown = client_->Get("/api/nothing");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    EXPECT_THAT(unknown->body, HasSubstr("no such route"));
    // Nothing of it reached the host.
    EXPECT_EQ(state()["vars"]["green"], 0);
}

// One recording is served as it lies on disk, and each other path must look the same as a file
// that is not there.
TEST_F(Served, ServesRecordingsFromTheSoundFolderAndNothingOutsideIt) {
    auto ok = client_->Get("/sounds/sound/jumpseat/md11/tx/2.wav");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->body, "RIFF....WAVE");
    // In turn: an encoded slash that climbs out of the folder, the link leading outside, a file
    // that does not exist, encoded backslashes in place of slashes, an absolute path, and a
    // directory.
    for (const char *path :
         {"/sounds/..%2Fsecret.wav", "/sounds/sound/jumpseat/md11/tx/link.wav",
          "/sounds/sound/jumpseat/md11/tx/nosuch.wav", "/sounds/sound%5Cjumpseat%5Cmd11%5Ctx%5C2.wav",
          "/sounds/%2Fetc%2Fpasswd", "/sounds/sound/jumpseat/md11/tx"}) {
        auto r = client_->Get(path);
        ASSERT_TRUE(r) << path;
        // The same 404 throughout, so the answer does not tell whether something exists outside
        // the folder.
        EXPECT_EQ(r->status, 404) << path;
        EXPECT_THAT(r->body, Not(HasSubstr("not for the page"))) << path;
    }
}

// The connection goes to the right address and port, but the Host header carries another name, as
// it would if a foreign name were made to point at this machine.
TEST_F(Served, AnswersOnlyToTheAddressItWasStartedOn) {
    // The port in the header is the real one, so the name alone is the reason for the refusal.
    httplib::Headers foreign{{"Host", "crew.example:" + std::to_string(server_->port())}};
    auto r = client_->Get("/api/state", foreign);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);
}

}  // namespace
