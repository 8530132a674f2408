// The drawn artwork against the gauges that use it: every image element of every gauge (a face, a
// lit face, each image of a lamp) finds its bitmap in the build's artwork at the size the panel
// was designed for, as an image the viewer draws and as the 24-bit bitmap the gauge file carries,
// and the host sizes each gauge by its face. (tests/windows checks the bitmaps inside the gauge
// files themselves.)
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "artwork.hpp"
#include "crew/sim.hpp"

namespace {

// Every bitmap of every gauge at the size its panel was designed for: the face, the lit face and
// each lamp with its four images (idle by day, idle at night, active by day, active at night).
struct DesignBitmap {
    const char *gauge;
    int32_t id;
    int width, height;
    int images;
    const char *what;
};
// clang-format off
constexpr DesignBitmap kDesign[] = {
    {"deckbar",      5120, 944, 56,  1, "face"},
    {"deckbar",      5376, 944, 56,  1, "lit face"},
    {"deckbar",      5632, 37,  37,  4, "GREEN key"},
    {"deckbar",      5636, 37,  37,  4, "RED key"},
    {"deckbar",      5640, 35,  21,  4, "PA lamp"},
    {"deckbar",      5644, 36,  21,  4, "PNL lamp"},
    {"deckbar",      5648, 37,  23,  4, "PSR lamp"},
    {"deckbar",      5652, 36,  23,  4, "ENG lamp"},
    {"deckbar",      5656, 36,  23,  4, "GA lamp"},
    {"rampdesk",     8448, 496, 172, 1, "face"},
    {"rampdesk",     8704, 496, 172, 1, "lit face"},
    {"rampdeskwide", 8448, 496, 172, 1, "face"},
    {"rampdeskwide", 8704, 496, 172, 1, "lit face"},
    {"fopanel",      4864, 55,  49,  1, "face, all black"},
    {"cabinpa",      6400, 448, 460, 1, "face"},
    {"cabinpa",      8192, 448, 460, 1, "lit face"},
    {"pushstart",    5120, 497, 249, 1, "face"},
    {"pushstart",    5376, 497, 249, 1, "lit face"},
    {"arrbrief",     5120, 448, 169, 1, "face"},
    {"arrbrief",     5376, 448, 169, 1, "lit face"},
    {"depbrief",     5120, 496, 347, 1, "face"},
    {"depbrief",     5376, 496, 347, 1, "lit face"},
    {"pursercall",   5120, 448, 139, 1, "face"},
    {"pursercall",   5376, 448, 139, 1, "lit face"},
    {"readback",     4352, 55,  49,  1, "face, all black"},
    {"simvars",      4096, 55,  49,  1, "face, all black"},
};
// clang-format on

const DesignBitmap *design(const std::string &gauge, int32_t id) {
    for (const DesignBitmap &b : kDesign)
        if (gauge == b.gauge && id == b.id) return &b;
    return nullptr;
}

std::vector<unsigned char> read_bytes(const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t big_endian(const std::vector<unsigned char> &b, std::size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}
uint32_t little_endian(const std::vector<unsigned char> &b, std::size_t at, int bytes = 4) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
    return v;
}

// A PNG's size from its header chunk.
std::pair<int, int> png_size(const std::filesystem::path &file) {
    const auto b = read_bytes(file);
    static constexpr std::array<unsigned char, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() < 24 || !std::equal(kSignature.begin(), kSignature.end(), b.begin())) return {-1, -1};
    return {static_cast<int>(big_endian(b, 16)), static_cast<int>(big_endian(b, 20))};
}

// A 24-bit uncompressed bitmap file: its size and whether it has pure black pixels, and only those.
struct BitmapFile {
    bool ok = false;
    int width = 0, height = 0;
    bool any_black = false, all_black = true;
};
BitmapFile read_bitmap(const std::filesystem::path &file) {
    const auto b = read_bytes(file);
    BitmapFile out;
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return out;
    const uint32_t pixels = little_endian(b, 10);
    out.width = static_cast<int>(little_endian(b, 18));
    out.height = static_cast<int>(little_endian(b, 22));
    if (little_endian(b, 28, 2) != 24 || little_endian(b, 30) != 0 || out.width <= 0 || out.height <= 0) return out;
    const std::size_t row = (static_cast<std::size_t>(out.width) * 3 + 3) / 4 * 4;
    if (b.size() < pixels + row * static_cast<std::size_t>(out.height)) return out;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const std::size_t at = pixels + row * static_cast<std::size_t>(y) + 3 * static_cast<std::size_t>(x);
            const bool black = b[at] == 0 && b[at + 1] == 0 && b[at + 2] == 0;
            out.any_black |= black;
            out.all_black &= black;
        }
    out.ok = true;
    return out;
}

class Artwork : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::ifstream in(crew::default_gauges_dir() / crew::Artwork::kManifest);
        ASSERT_TRUE(in) << "no artwork manifest in " << crew::default_gauges_dir();
        manifest_ = new nlohmann::json(nlohmann::json::parse(in));
    }
    static void TearDownTestSuite() { delete manifest_; }
    static const nlohmann::json &manifest() { return *manifest_; }
    static inline nlohmann::json *manifest_ = nullptr;
};

TEST_F(Artwork, EveryImageOfEveryGaugeIsDrawnAtItsDesignSize) {
    crew::Sim sim;  // the shipped panel: every gauge
    const crew::PanelLayout layout = sim.layout();
    ASSERT_EQ(layout.gauges.size(), 11u);
    const crew::Artwork art = crew::Artwork::read(crew::default_gauges_dir());
    std::set<std::pair<std::string, int32_t>> used;
    for (const crew::GaugeLayout &g : layout.gauges) {
        for (const crew::ElementLayout &e : g.elements) {
            if (e.resource < 0) continue;
            SCOPED_TRACE(g.name + " element " + std::to_string(e.index) + ", bitmap " + std::to_string(e.resource));
            const DesignBitmap *d = design(g.name, e.resource);
            ASSERT_NE(d, nullptr) << "an image the panel's design does not have";
            used.emplace(g.name, e.resource);
            EXPECT_EQ(e.type == 4 ? e.image_count : 1, d->images);
            for (int i = 0; i < d->images; ++i) {
                const auto size = art.bitmap(g.name, e.resource + i);
                ASSERT_TRUE(size) << "image " << i << " is not drawn";
                EXPECT_EQ(*size, (crew::BitmapSize{d->width, d->height})) << "image " << i;
            }
        }
    }
    for (const DesignBitmap &d : kDesign)
        EXPECT_TRUE(used.count({d.gauge, d.id}))
            << d.gauge << " " << d.id << " (" << d.what << ") is used by no element";
}

// What the viewer draws and what the gauge file carries are the same pictures at the same sizes:
// every bitmap of the manifest as a PNG and as a 24-bit bitmap, pure black exactly where the
// gauge is transparent (all of an all-black face, nowhere on a drawn one).
TEST_F(Artwork, EveryBitmapIsAPngForTheViewerAndA24BitBitmapForTheGaugeFile) {
    const std::filesystem::path artwork = crew::default_gauges_dir() / "artwork";
    int checked = 0;
    for (const auto &[gauge, entry] : manifest().at("gauges").items()) {
        for (const nlohmann::json &b : entry.at("bitmaps")) {
            const int32_t id = b.at("id");
            SCOPED_TRACE(gauge + " " + std::to_string(id));
            const std::pair<int, int> size{b.at("width"), b.at("height")};
            EXPECT_EQ(png_size(artwork / b.at("image").get<std::string>()), size);
            const BitmapFile bmp =
                read_bitmap(std::filesystem::path(CREW_ART_DIR) / gauge / (std::to_string(id) + ".bmp"));
            ASSERT_TRUE(bmp.ok) << "not a 24-bit uncompressed bitmap";
            EXPECT_EQ((std::pair{bmp.width, bmp.height}), size);
            if (b.at("transparent").get<bool>())
                EXPECT_TRUE(bmp.all_black) << "a transparent face draws something";
            else
                EXPECT_FALSE(bmp.any_black) << "pure black in a drawn image would not be drawn";
            ++checked;
        }
        for (const char *picture : {"picture", "night_picture"}) {
            if (!entry.contains(picture)) continue;
            EXPECT_EQ(png_size(artwork / entry.at(picture).get<std::string>()),
                      (std::pair<int, int>{entry.at("width"), entry.at("height")}))
                << gauge << " " << picture;
        }
    }
    EXPECT_GT(checked, 0);
}

// Every gauge of the shipped panel, placed without a width and height, takes its face's size as
// its own box, which the scenario runner checks clicks against; fopanel's click areas lie around
// its small black face, and its box reaches them.
TEST_F(Artwork, AGaugeIsAsLargeAsItsFace) {
    crew::Sim sim;
    std::map<std::string, std::pair<int, int>> boxes;
    for (const crew::GaugeLayout &g : sim.layout().gauges) boxes[g.name] = {g.width, g.height};
    for (const DesignBitmap &d : kDesign) {
        if (std::string(d.what) == "face" || std::string(d.what) == "face, all black") {
            const std::pair<int, int> expected =
                std::string(d.gauge) == "fopanel" ? std::pair{306, 133} : std::pair{d.width, d.height};
            EXPECT_EQ(sim.face_size(d.gauge), expected) << d.gauge;
            EXPECT_EQ(boxes[d.gauge], expected) << d.gauge << " in the layout";
        }
    }
}

}  // namespace
