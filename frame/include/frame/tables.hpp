// Bounded look-ups in a module's tables. A shared variable can hold any value another gauge
// writes, so a table is only ever read through these: a value outside it finds no row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace frame {

// A text held in a table's row, of at most 15 characters. The text writers copy it whole, as they
// copy a literal, where a text reached through a pointer goes over character by character.
using RowText = char[16];

// A row of a table picked by value, with the text it shows.
struct TextRow {
    int32_t value;
    RowText text;
};

// Row `index` of the table (an array, or a std::array), or null outside it.
template <typename Rows>
constexpr auto row_at(const Rows &rows, int32_t index) -> decltype(&rows[0]) {
    const auto at = static_cast<std::size_t>(index);
    return index >= 0 && at < std::size(rows) ? &rows[at] : nullptr;
}

// The index of the table's last row.
template <typename Rows>
constexpr int32_t last_row(const Rows &rows) {
    return static_cast<int32_t>(std::size(rows)) - 1;
}

// The first row whose `value` is `value`, or null when none is.
template <typename Row, std::size_t N>
constexpr const Row *row_with(const Row (&rows)[N], int32_t value) {
    for (const Row &row : rows) {
        if (row.value == value) return &row;
    }
    return nullptr;
}

}  // namespace frame
