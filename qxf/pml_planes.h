// The y and z blocks of a half step and the x blocks' rows no other pass
// reaches, handed to the interior sweep plane by plane (SweepPlanes,
// stepping.h).  Rows is the block-row walker of one kind of half step
// (EBlockRows or HBlockRows): it names its block B, its planes k0..k1,
// its rows j0..j1, and does plane(k, xrows).  Plane k does the blocks in
// the order they were added (face order), each x-block row that a block
// row shares going first, then the x rows left over.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "pml.h"
#include "stepping.h"

namespace qxf {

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
  // x-block cell in its short rows about four times.
  double weight(int k) const override {
    double w = xrows_ && k >= xrows_->k0() && k <= xrows_->k1() ? 4 * xrows_->cellsPerPlane() : 0;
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
