// Files the tests read back and make: a file's whole text, and a Windows bitmap as an aircraft
// folder holds one (a window's background).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace crew_test {

// The file's bytes; empty when it cannot be read.
inline std::string file_text(const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One bit per pixel, with the old 12-byte core header or the usual 40-byte info header, drawn bottom
// up or top down.
enum class BitmapHeader { Core, Info };

inline void write_bitmap(const std::filesystem::path &file, int width, int height,
                         BitmapHeader header = BitmapHeader::Info, bool top_down = false) {
    std::filesystem::create_directories(file.parent_path());
    std::string out;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const bool core = header == BitmapHeader::Core;
    const uint32_t info = core ? 12 : 40, palette = core ? 2 * 3 : 2 * 4;
    const uint32_t row = static_cast<uint32_t>((width + 31) / 32 * 4);
    const uint32_t offset = 14 + info + palette, size = offset + row * static_cast<uint32_t>(height);
    out += "BM";
    put(size, 4);
    put(0, 4);
    put(offset, 4);
    put(info, 4);
    if (core) {
        put(static_cast<uint32_t>(width), 2);
        put(static_cast<uint32_t>(height), 2);
        put(1, 2);  // planes
        put(1, 2);  // bits per pixel
        put(0x000000, 3);
        put(0xFFFFFF, 3);
    } else {
        put(static_cast<uint32_t>(width), 4);
        put(static_cast<uint32_t>(top_down ? -height : height), 4);
        put(1, 2);
        put(1, 2);
        put(0, 4);  // no compression
        put(row * static_cast<uint32_t>(height), 4);
        put(2835, 4);  // 72 dots per inch
        put(2835, 4);
        put(2, 4);
        put(0, 4);
        put(0x000000, 4);
        put(0xFFFFFF, 4);
    }
    out.append(row * static_cast<std::size_t>(height), '\x55');
    std::ofstream(file, std::ios::binary) << out;
}

}  // namespace crew_test
