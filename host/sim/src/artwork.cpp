// Reader of the artwork manifest (artwork.hpp).
#include "artwork.hpp"

#include <fmt/format.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "crew/sim.hpp"

namespace crew {

// Parses the JSON manifest in the gauges folder into a table of bitmap sizes per gauge, which the
// two lookups then search. A manifest that cannot be opened gives an empty table, so both lookups
// answer nullopt; one that opens but is malformed throws LoadError naming the file.
Artwork Artwork::read(const std::filesystem::path &gauges_dir) {
    const std::filesystem::path file = gauges_dir / kManifest;
    Artwork art;
    std::ifstream in(file, std::ios::binary);
    if (!in) return art;
    const std::string name = file.string();
    try {
        const nlohmann::json manifest = nlohmann::json::parse(in);
        for (const auto &[gauge, entry] : manifest.at("gauges").items()) {
            Gauge g;
            g.face = entry.at("face").get<int32_t>();
            for (const nlohmann::json &b : entry.at("bitmaps")) {
                const BitmapSize size{b.at("width").get<int>(), b.at("height").get<int>()};
                // A 0 x 40 bitmap is refused here; this LoadError is no json exception, so it
                // passes the catch below unchanged.
                if (size.width <= 0 || size.height <= 0)
                    throw LoadError(fmt::format("{}: bitmap {} of '{}' is {} x {}", name, b.at("id").dump(), gauge,
                                                size.width, size.height));
                // A repeated id overwrites the earlier size.
                g.bitmaps[b.at("id").get<int32_t>()] = size;
            }
            // Checked once the whole list is read, so the face may stand anywhere in it; face()
            // relies on this.
            if (!g.bitmaps.count(g.face))
                throw LoadError(fmt::format("{}: the face {} of '{}' is not among its bitmaps", name, g.face, gauge));
            art.gauges_.emplace(gauge, std::move(g));
        }
    } catch (const nlohmann::json::exception &e) {
        throw LoadError(fmt::format("{}: not an artwork manifest: {}", name, e.what()));
    }
    return art;
}

std::optional<BitmapSize> Artwork::bitmap(std::string_view gauge, int32_t id) const {
    const auto g = gauges_.find(gauge);
    if (g == gauges_.end()) return std::nullopt;
    const auto b = g->second.bitmaps.find(id);
    if (b == g->second.bitmaps.end()) return std::nullopt;
    return b->second;
}

// The at() finds its entry because read() rejects a gauge whose face has no bitmap.
std::optional<BitmapSize> Artwork::face(std::string_view gauge) const {
    const auto g = gauges_.find(gauge);
    if (g == gauges_.end()) return std::nullopt;
    return g->second.bitmaps.at(g->second.face);
}

}  // namespace crew
