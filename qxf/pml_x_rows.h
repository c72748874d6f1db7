// The rows of the blocks -x and +x (mx, px) of one kind of half step, done
// by the passes that walk them: row (j, k) of component c of -x, then of
// +x, each when the block has it, once per half step (a flag per component
// and row, pmlrows::RowFlags); rest() does the rows no pass reached.
//
// Held keeps what the components refer to (the step inputs `in`, and for
// the E side the pole factors) and builds them: held.make<Comp>(B, pb)
// returns component Comp of block B.  Comp<M, c, T> is the E or H
// component c of a block, with row(j, k, N) (N = DZ / DZK(k)) and
// owns(i, j, k).
#pragma once

#include <vector>

#include "parallel.h"
#include "pml.h"
#include "pml_rows.h"

namespace qxf {

template <template <Model, int, class> class Comp, Model M, class T, class Held>
class XRowsOf final : public XBlockRows {
 public:
  template <class PB>
  XRowsOf(PmlBlock& mx, PmlBlock& px, PB& pb, Held held)
      : held_(std::move(held)),
        fzm_(pmlrows::zFactors(mx.K0, mx.K1, held_.in.DZ, *held_.in.DZK)),
        fzp_(pmlrows::zFactors(px.K0, px.K1, held_.in.DZ, *held_.in.DZK)),
        km_(mx.K0),
        kp_(px.K0),
        m0_(held_.template make<Comp<M, 0, T>>(mx, pb)),
        m1_(held_.template make<Comp<M, 1, T>>(mx, pb)),
        m2_(held_.template make<Comp<M, 2, T>>(mx, pb)),
        p0_(held_.template make<Comp<M, 0, T>>(px, pb)),
        p1_(held_.template make<Comp<M, 1, T>>(px, pb)),
        p2_(held_.template make<Comp<M, 2, T>>(px, pb)),
        flags_(mx, px),
        cells_(double(mx.I1 - mx.I0 + px.I1 - px.I0 + 2) * (mx.J1 - mx.J0 + 1)) {}

  void row(int c, int j, int k) const override {
    if (!flags_.take(c, j, k)) return;
    const double Nm = fzm_[static_cast<std::size_t>(k - km_)];
    const double Np = fzp_[static_cast<std::size_t>(k - kp_)];
    // The two blocks' rows read and write the same field rows: their
    // pointers are formed once.
    const auto pair = [&](const auto& m, const auto& p) {
      const bool hm = m.hasRow(j, k), hp = p.hasRow(j, k);
      if (!hm && !hp) return;
      const auto r = hm ? m.at(j, k) : p.at(j, k);
      if (hm) m.cells(r, j, k, Nm);
      if (hp) p.cells(r, j, k, Np);
    };
    if (c == 0)
      pair(m0_, p0_);
    else if (c == 1)
      pair(m1_, p1_);
    else
      pair(m2_, p2_);
  }
  bool owns(int c, int i, int j, int k) const override {
    if (c == 0) return m0_.owns(i, j, k) || p0_.owns(i, j, k);
    if (c == 1) return m1_.owns(i, j, k) || p1_.owns(i, j, k);
    return m2_.owns(i, j, k) || p2_.owns(i, j, k);
  }
  void restPlane(int k) const override {
    for (int c = 0; c < 3; ++c)
      for (int j = flags_.j0(); j <= flags_.j1(); ++j) row(c, j, k);
  }
  int k0() const override { return flags_.k0(); }
  int k1() const override { return flags_.k1(); }
  double cellsPerPlane() const override { return cells_; }
  void rest() const override {
    const std::vector<pmlrows::RowFlags::Row> left = flags_.left();
    const long n = static_cast<long>(left.size());
#pragma omp parallel for schedule(static) if (qx::parallelWorth(n * 16))
    for (long q = 0; q < n; ++q) {
      const auto& r = left[static_cast<std::size_t>(q)];
      row(r.c, r.j, r.k);
    }
  }

 private:
  Held held_;
  std::vector<double> fzm_, fzp_;
  int km_, kp_;
  Comp<M, 0, T> m0_;
  Comp<M, 1, T> m1_;
  Comp<M, 2, T> m2_;
  Comp<M, 0, T> p0_;
  Comp<M, 1, T> p1_;
  Comp<M, 2, T> p2_;
  pmlrows::RowFlags flags_;
  double cells_;
};

}  // namespace qxf
