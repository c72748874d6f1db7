// Compressed stores of the layer matrices: append, expansion, sparse
// product and compression rate.
#include "mode_store.h"

#include <cfloat>
#include <cmath>
#include <new>
#include <stdexcept>
#include <string>

#include "input_error.h"

namespace qxr {

// VAL, ROW and COL run in parallel: entry p, counted from 1, sits at index p - 1 of all three, so
// they are emptied together. The capacity stays, unlike after release().
void ModeStore::clear() {
  VAL.clear();
  ROW.clear();
  COL.clear();
}

// Only a hint: when the memory cannot be had, the failure is swallowed and the vectors grow as
// entries are appended.
void ModeStore::reserve(std::int64_t entries) {
  if (entries <= count()) return;
  try {
    const auto n = static_cast<std::size_t>(entries);
    VAL.reserve(n);
    ROW.reserve(n);
    COL.reserve(n);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
}

// Swapping with an empty temporary gives the memory back, which clear() would not do.
void ModeStore::release() {
  std::vector<cplxf>().swap(VAL);
  std::vector<std::int16_t>().swap(ROW);
  std::vector<std::int16_t>().swap(COL);
}

namespace {

// Nearest single-precision value; a part too small for a normal single-
// precision number is flushed to 0, whatever the thread's FTZ mode.
float toSingle(double v) {
  float f = static_cast<float>(v);
  if (std::fabs(f) < FLT_MIN) f = 0.0f;
  return f;
}

// Tests the double values before rounding, so 1e-50 is kept and then stored as 0; entry counts
// follow the double matrix.
bool keep(const cplx& v) {
  const double re = v.real(), im = v.imag();
  if (std::isnan(re) || std::isnan(im)) return false;
  return re != 0.0 || im != 0.0;
}

}  // namespace

std::int64_t STORE_APPEND(ModeStore& s, const cplx* M, int n, int ld, std::int64_t& start) {
  // Checked before the first append, so a refused matrix leaves the store unchanged.
  if (n > MAX_STORE_ORDER) {
    throw std::length_error("matrix order " + std::to_string(n) +
                            " exceeds the 16-bit row numbers of the compressed stores");
  }
  std::int64_t added = 0;
  for (int j = 1; j <= n; ++j) {
    const cplx* col = M + static_cast<std::size_t>(j - 1) * ld;
    for (int r = 1; r <= n; ++r) {
      const cplx v = col[r - 1];
      if (!keep(v)) continue;
      s.VAL.emplace_back(toSingle(v.real()), toSingle(v.imag()));
      s.ROW.push_back(static_cast<std::int16_t>(r));
      s.COL.push_back(static_cast<std::int16_t>(j));
      ++added;
      // Set after the push, so it is the 1-based position of the first kept entry: 11 when the
      // store held 10. The caller passes 0; a matrix without kept entries leaves it 0, which
      // readers take as all zero.
      if (start == 0) start = s.count();
    }
  }
  return added;
}

// Clears M first, because dropped elements have no entry to overwrite old values. Returns the
// position after the block: start 11 with 4 entries reads 11..14 and gives 15.
std::int64_t STORE_EXPAND(const ModeStore& s, std::int64_t start, std::int64_t entries, cplx* M,
                          int n, int ld) {
  for (int j = 0; j < n; ++j) {
    cplx* col = M + static_cast<std::size_t>(j) * ld;
    for (int r = 0; r < n; ++r) col[r] = cplx(0.0, 0.0);
  }
  if (start <= 0 || entries <= 0) return start;
  for (std::int64_t p = start; p < start + entries; ++p) {
    const std::size_t q = static_cast<std::size_t>(p - 1);
    const int r = s.ROW[q], c = s.COL[q];
    const cplxf v = s.VAL[q];
    M[static_cast<std::size_t>(c - 1) * ld + (r - 1)] = cplx(v.real(), v.imag());
  }
  return start + entries;
}

// y is zeroed before x is read, so the two must not overlap.
void STORE_MATVEC(const ModeStore& s, std::int64_t start, std::int64_t entries, const cplx* x,
                  cplx* y, int n) {
  for (int r = 0; r < n; ++r) y[r] = cplx(0.0, 0.0);
  if (start <= 0 || entries <= 0) return;
  for (std::int64_t p = start; p < start + entries; ++p) {
    const std::size_t q = static_cast<std::size_t>(p - 1);
    const cplxf v = s.VAL[q];
    y[s.ROW[q] - 1] += cplx(v.real(), v.imag()) * x[s.COL[q] - 1];
  }
}

// Share of the order x order elements that are stored, in single precision: 8 entries at order 4
// give 0.5.
double STORE_RATE(std::int64_t entries, int order) {
  const float o = static_cast<float>(order);
  const float denom = o * o;
  return static_cast<double>(static_cast<float>(entries) / denom);
}

// Turns an oversized harmonic count into an input error, ahead of the length_error STORE_APPEND
// would throw.
void REFUSE_LARGE_NH(int NH) {
  if (NH > MAX_STORE_NH) {
    throw qx::InputError("qxr.dat", 3,
                         "the harmonic rule keeps NH = " + std::to_string(NH) +
                             " harmonics; the layer matrices of order 2*NH = " +
                             std::to_string(2L * NH) + " exceed the 16-bit row numbers (at most " +
                             std::to_string(MAX_STORE_NH) + " harmonics)");
  }
}

}  // namespace qxr
