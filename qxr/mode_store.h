// Compressed stores of the layer matrices.
//
// The dense 2NH x 2NH matrices of the layers (the electric and magnetic
// mode matrices W and V, and the two matrices per layer that the sweeps
// keep for their second pass) are held only as their nonzero entries:
// single-precision complex values with 16-bit 1-based row and column
// numbers, matrix after matrix, column by column and by row within a
// column.  Entry p of a store (p = 1..count) is VAL[p-1], ROW[p-1],
// COL[p-1]; a start value is the index p of a matrix's first entry, 0 while
// none is stored.  The stores grow on demand; reserve() gives one room for
// its estimated size beforehand.
//
// Keep rule: an entry is stored when its magnitude is greater than 0; exact
// zeros and entries with a NaN part are dropped.  A stored value is rounded
// to single precision; a part below the smallest normal single-precision
// number becomes 0 and the entry still occupies its slot.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace qxr {

using cplx = std::complex<double>;
using cplxf = std::complex<float>;

// Largest matrix order whose row and column numbers fit in 16 bits.
constexpr int MAX_STORE_ORDER = 32767;
// Largest number of kept harmonics (the layer matrices have order 2 NH).
constexpr int MAX_STORE_NH = MAX_STORE_ORDER / 2;

struct ModeStore {
  std::vector<cplxf> VAL;
  std::vector<std::int16_t> ROW, COL;

  std::int64_t count() const { return static_cast<std::int64_t>(VAL.size()); }
  void clear();
  // Room for `entries` entries, so that a store that stays within its
  // estimate never moves (a move holds the old and the new copy at once).
  // The pages are touched only as entries arrive; a reservation the
  // system refuses is skipped and the store grows on demand.
  void reserve(std::int64_t entries);
  void release();
};

// Appends the nonzero entries of the n x n matrix M (leading dimension ld)
// column by column; start is set to the index of the first appended entry
// when it is still 0.  Returns the number of entries appended.  Throws
// std::length_error when n exceeds MAX_STORE_ORDER.
std::int64_t STORE_APPEND(ModeStore& s, const cplx* M, int n, int ld, std::int64_t& start);

// Expands the matrix of `entries` entries beginning at `start` into the
// dense n x n matrix M (leading dimension ld): stored positions take their
// widened value, every other position 0.  start = 0 (nothing stored) gives
// the zero matrix.  Returns the read position after the matrix (start +
// entries).
std::int64_t STORE_EXPAND(const ModeStore& s, std::int64_t start, std::int64_t entries, cplx* M,
                          int n, int ld);

// y := M x straight from the store (y of length n is overwritten).
void STORE_MATVEC(const ModeStore& s, std::int64_t start, std::int64_t entries, const cplx* x,
                  cplx* y, int n);

// Compression rate: entries / (2NH)^2 in single precision, as a double.
double STORE_RATE(std::int64_t entries, int order);

// Refuses (qx::InputError on "qxr.dat") a number of kept harmonics whose
// matrix rows would not fit the 16-bit row numbers of the stores.
void REFUSE_LARGE_NH(int NH);

}  // namespace qxr
