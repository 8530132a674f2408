// The trace recorder: every record carries the update and the module whose callback is running,
// and what leaves the modules through the platform (posted messages, keys, sounds) becomes records.
#include <fmt/format.h>

#include "sim_impl.hpp"

namespace crew {

using namespace detail;

namespace {

// Virtual-key codes: 0x10 to 0x12 are Shift, Ctrl and Alt without a side, 0xA0 to 0xA5 their left
// and right variants.
bool is_modifier(uint8_t vk) { return vk == 0x10 || vk == 0x11 || vk == 0x12 || (vk >= 0xA0 && vk <= 0xA5); }

// Digits and capital letters have virtual-key codes equal to their ASCII codes, so the code itself
// is the name. A key without a name here shows its code in hex: 0x70 gives "VK_0x70".
std::string key_name(uint8_t vk) {
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return std::string(1, static_cast<char>(vk));
    if (vk == 0x26) return "Up";
    if (vk == 0x28) return "Down";
    return fmt::format("VK_0x{:02X}", vk);
}

}  // namespace

// Fill the returned record before calling this again: when not recording, each call hands out the
// same scratch_, which still holds the fields of its last use beyond the three set here.
Record &Sim::Impl::record(Kind kind) {
    // Not recording: the record is filled and forgotten (its strings keep their room, so this
    // allocates nothing once warm).
    Record &r = options_.record ? trace_.emplace_back() : scratch_;
    r.update = updates_;
    r.kind = kind;
    if (current_)
        r.module = current_->name;
    else
        r.module.clear();
    return r;
}

void Sim::Impl::problem(std::string text) { record(Kind::Problem).text = std::move(text); }

// ---------------------------------------------------------------------------------------------
// What leaves the modules through the platform

void Sim::Impl::posted(PlatWindow, std::string_view title, const platform::PostedMessage &m) {
    Record &r = record(Kind::Mouse);
    r.text = std::string(title);
    r.id = m.message;
    r.value = static_cast<int64_t>(m.wparam);
    const auto lp = static_cast<uint64_t>(m.lparam);
    r.x = static_cast<int32_t>(lp & 0xFFFFu);
    // The high word of lparam passes through int16_t to keep its sign: 0xFFFE becomes -2, not
    // 65534.
    r.y = static_cast<int16_t>(static_cast<uint16_t>((lp >> 16) & 0xFFFFu));
    if (aircraft_) aircraft_mouse(title, m);
}

void Sim::Impl::post_skipped(std::string_view title, uint32_t message) {
    Record &r = record(Kind::MouseSkipped);
    r.text = std::string(title);
    r.id = message;
}

// Each press or release gets its raw record; only the press of a non-modifier key also makes a
// Keystroke. The prefixes have a fixed order whatever was pressed first, so Up with Ctrl and Shift
// held gives "Shift+Ctrl+Up".
void Sim::Impl::key(uint8_t vk, bool down) {
    record(down ? Kind::KeyDown : Kind::KeyUp).id = vk;
    if (!down || is_modifier(vk)) return;
    std::string text;
    if (platform::key_held(0x10) || platform::key_held(0xA0) || platform::key_held(0xA1)) text += "Shift+";
    if (platform::key_held(0x11) || platform::key_held(0xA2) || platform::key_held(0xA3)) text += "Ctrl+";
    if (platform::key_held(0x12) || platform::key_held(0xA4) || platform::key_held(0xA5)) text += "Alt+";
    text += key_name(vk);
    // Copied, not moved, because the aircraft is handed the same text below, whether or not the
    // host records.
    record(Kind::Keystroke).text = text;
    if (aircraft_) {
        aircraft_->keystroke(text);
        aircraft_records();
    }
}

void Sim::Impl::sound(const platform::SoundEvent &e) {
    switch (e.op) {
    case platform::SoundOp::Play: {
        Record &r = record(Kind::SoundPlay);
        r.text = std::string(e.path);
        r.length_s = e.length_s;
        break;
    }
    case platform::SoundOp::GroupAdd: {
        Record &r = record(Kind::GroupAdd);
        r.group = std::string(e.group);
        r.text = std::string(e.path);
        break;
    }
    case platform::SoundOp::GroupPlay: {
        Record &r = record(Kind::GroupPlay);
        r.group = std::string(e.group);
        // The file list comes by pointer and may be null, so it is tested before the copy.
        if (e.files) r.files = *e.files;
        r.length_s = e.length_s;
        break;
    }
    case platform::SoundOp::GroupDelete: {
        Record &r = record(Kind::GroupDelete);
        r.group = std::string(e.group);
        // Here only the presence of a file list is kept, as 1 or 0.
        r.value = e.files ? 1 : 0;
        break;
    }
    case platform::SoundOp::Terminate: record(Kind::SoundTerminate); break;
    case platform::SoundOp::BrokenFile:
        problem(fmt::format("sound file '{}' is there but is not a sound: {}", e.path, e.detail));
        break;
    }
}

}  // namespace crew
