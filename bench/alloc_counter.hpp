// Counts every global operator new of the process, so a run can show that a stretch of work
// allocated nothing.
#pragma once

#include <cstdint>

namespace crew::bench {
std::uint64_t allocations();
}
