// Spectral multipliers of the step kernels, cached.
//
// The sample split of a kernel call depends only on the kernel, its
// indices (entry side and slot, real and imaginary parts), the polarisation,
// the step length and the spectral steps, so all steps of a layer (and all
// slot pairs of equal indices) share one table.  A table holds, per
// spectral sample in transform order (step_frame.h), the case of the
// sample and the factors that the kernel applies to it: the propagation
// phase E = cos phi - i sin phi, the transmission and reflection factors B
// and C, and the real decay factors d = exp(-c) and e = sqrt(1 - exp(-2 c)).
// The kernel applies them in the order of its formulas, so a cached table
// gives the same values as evaluating the formulas at every step.
#pragma once

#include <complex>
#include <cstdint>
#include <map>
#include <vector>

namespace qxb {

struct SplitTable {
  std::vector<std::uint8_t> code;
  std::vector<std::complex<double>> E, B, C;
  std::vector<double> d, e;
  std::size_t bytes() const {
    return code.size() + (E.size() + B.size() + C.size()) * 16 + (d.size() + e.size()) * 8;
  }
};

struct SplitKey {
  int kind = 0;      // the kernel
  int pol = 0;       // polarisation code
  double v[8] = {};  // indices, angle, step length, spectral steps, wave number
  bool operator<(const SplitKey& o) const;
};

class SpectralCache {
 public:
  // The table of key, or null.
  const SplitTable* find(const SplitKey& key) const;
  // Stores a table; the cache is emptied first when it would grow beyond
  // its memory budget.
  const SplitTable& put(const SplitKey& key, SplitTable&& table);
  std::size_t size() const { return map_.size(); }

  static constexpr std::size_t BUDGET = std::size_t(512) << 20;

 private:
  std::map<SplitKey, SplitTable> map_;
  std::size_t bytes_ = 0;
};

}  // namespace qxb
