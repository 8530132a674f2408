// Bounded look-ups in a module's tables. A shared variable can hold any value another gauge
// writes, so a table is only ever read through these: a value outside it finds no row.
#pragma once

#include <cstddef>
#include <cstdint>

namespace frame {

// A text held in a table's row, of at most 15 characters. The text writers copy it whole, as they
// copy a literal, where a text reached through a pointer goes over character by character.
using RowText = char[16];

// A row of a table picked by value, with the text it shows.
struct TextRow {
    int32_t value;
    RowText text;
};

// Row `index` of the table, or null outside it.
template <typename Row, std::size_t N>
constexpr const Row *row_at(const Row (&rows)[N], int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < N ? &rows[index] : nullptr;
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
