// The y and z blocks of a half step and the x blocks' rows no other pass
// reaches, handed to the interior sweep plane by plane (SweepPlanes,
// stepping.h).  Rows is the block-row walker of one kind of half step
// (BlockRowsOf the E or H components): it names its block B, its planes
// k0..k1, its rows j0..j1, and does plane(k, xrows).  Plane k does the blocks in
// the order they were added (face order), each x-block row that a block
// row shares going first, then the x rows left over.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "pml.h"
#include "pml_rows.h"
#include "stepping.h"

namespace qxf {

// The three components of a block row by row: row (j, k) updates the
// rows of components 0, 1, 2 that it holds; each depends only on the
// other field and its own parts.  With xrows (the x blocks' rows, when B
// is a y or z block), the x blocks' row of a component comes first, so
// that the cells they share end with this block's value, as when the x
// blocks are updated before.  Comp<M, c, T> is the E or H component c of
// a block, built from (B, pb, in, more...).
template <template <Model, int, class> class Comp, Model M, class T>
struct BlockRowsOf {
  const PmlBlock& B;
  const std::vector<double> fz;
  const Comp<M, 0, T> cx;
  const Comp<M, 1, T> cy;
  const Comp<M, 2, T> cz;
  const int k0, k1, j0, j1;

  template <class PB, class... More>
  BlockRowsOf(PmlBlock& b, PB& pb, const PmlStepInputs& in, const More&... more)
      : B(b),
        fz(pmlrows::zFactors(b.K0, b.K1, in.DZ, *in.DZK)),
        cx(b, pb, in, more...),
        cy(b, pb, in, more...),
        cz(b, pb, in, more...),
        k0(std::min({cx.r0[2], cy.r0[2], cz.r0[2]})),
        k1(std::max({cx.r1[2], cy.r1[2], cz.r1[2]})),
        j0(std::min({cx.r0[1], cy.r0[1], cz.r0[1]})),
        j1(std::max({cx.r1[1], cy.r1[1], cz.r1[1]})) {}

  void row(int j, int k, const SweepRows* xrows) const {
    const double N = fz[static_cast<std::size_t>(k - B.K0)];
    if (xrows && cx.hasRow(j, k)) xrows->row(0, j, k);
    cx.row(j, k, N);
    if (xrows && cy.hasRow(j, k)) xrows->row(1, j, k);
    cy.row(j, k, N);
    if (xrows && cz.hasRow(j, k)) xrows->row(2, j, k);
    cz.row(j, k, N);
  }
  // The rows of plane k, when the block has them.
  void plane(int k, const SweepRows* xrows) const {
    if (k < k0 || k > k1) return;
    for (int j = j0; j <= j1; ++j) row(j, k, xrows);
  }
};

template <class Rows>
class BlockPlanes : public SweepPlanes {
 public:
  explicit BlockPlanes(const XBlockRows* xrows) : xrows_(xrows) {
    if (xrows) lo_ = xrows->k0(), hi_ = xrows->k1();
  }
  void add(std::unique_ptr<Rows> b) {
    lo_ = std::min(lo_, b->k0);
    hi_ = std::max(hi_, b->k1);
    blocks_.push_back(std::move(b));
  }
  int lo() const override { return lo_; }
  int hi() const override { return hi_; }
  // A block cell costs about 2.25 times an interior cell (as measured on
  // the benchmark grid; the split parts double the bytes of a cell), an
  // x-block cell in its short rows about three times.
  double weight(int k) const override {
    double w = xrows_ && k >= xrows_->k0() && k <= xrows_->k1() ? 3 * xrows_->cellsPerPlane() : 0;
    for (const auto& b : blocks_)
      if (k >= b->k0 && k <= b->k1) w += 2.25 * (b->B.I1 - b->B.I0 + 1) * (b->j1 - b->j0 + 1);
    return w;
  }
  void plane(int k) const override {
    for (const auto& b : blocks_) b->plane(k, xrows_);
    if (xrows_) xrows_->restPlane(k);
  }

 private:
  const XBlockRows* xrows_;
  std::vector<std::unique_ptr<Rows>> blocks_;
  int lo_ = 1 << 30, hi_ = -(1 << 30);
};

}  // namespace qxf
