// When a grid loop is worth a team of threads.
//
// Loops over fewer elements than PARALLEL_MIN_WORK run on the calling
// thread: starting and joining a team costs more than such a loop, and far
// more on a loaded machine.  Every loop gives the same result either way.
#pragma once

namespace qx {

constexpr long PARALLEL_MIN_WORK = 16384;

}  // namespace qx
