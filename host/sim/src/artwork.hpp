// The gauges' artwork as the build drew it (art/, docs/artwork.md): the manifest in the gauges
// folder, artwork/manifest.json, lists every bitmap of every gauge with its size, as the gauge
// files carry them. The simulator takes a gauge's size from the face bitmap in its file; the host
// takes it from here, the same drawing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace crew {

struct BitmapSize {
    int width = 0, height = 0;
    bool operator==(const BitmapSize &) const = default;
};

class Artwork {
public:
    static constexpr const char *kManifest = "artwork/manifest.json";  // under the gauges folder

    // The manifest under the gauges folder. A folder without one (a test's own gauges) knows no
    // bitmap. Throws LoadError "file: what is wrong" for a manifest it cannot read.
    static Artwork read(const std::filesystem::path &gauges_dir);

    std::optional<BitmapSize> bitmap(std::string_view gauge, int32_t id) const;
    std::optional<BitmapSize> face(std::string_view gauge) const;  // its face bitmap's size

private:
    struct Gauge {
        int32_t face = 0;
        std::map<int32_t, BitmapSize> bitmaps;
    };
    std::map<std::string, Gauge, std::less<>> gauges_;
};

}  // namespace crew
