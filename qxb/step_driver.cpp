// FLD: one z step of a pass with its power compensation.
//
// The field entering the step is the propagating part FPROP and the
// evanescent part FEVAN (and from pass 2 on the counter-propagating share
// SCAT with the reflection REFL_STORE(step) of the previous pass).  The
// outputs FPROP_OUT, FEVAN_OUT, REFL, SCATN and ABS_DENS are cleared, the
// kernels add every slot's share: all TREF calls (passes after the first),
// then all PRP calls, then all EVN calls, one per slot (s, s) when the
// step has no marked slot pair, else one per pair (s_nb outer over the
// slots of the neighbour step's layer, s inner over the step's layer).
// The factor
//   QCOMP = sqrt(entry / exit),  entry = PWR_T (+ PWR_S + PWR_IN_R after
//   pass 1), exit = PWR_OUT + PWR_R + PWR_A (+ PWR_SCATN after pass 1),
// (1 when either is not positive, and in coherent mode whenever SCATN
// carries no power) restores the balance; the outputs scaled by it (the
// absorption by QCOMP^2) are handed on as the field of the next step, and
// with two passes or more the reflected field is stored under the
// neighbour step, where the next pass takes it up.  Then HNDL0 and HNDL.
#include <cmath>
#include <memory>
#include <vector>

#include "step_cache.h"
#include "step_kernels.h"
#include "step_phases.h"

namespace qxb {

namespace {

struct SlotTables {
  std::vector<int> slots, slots_nb;
  std::vector<double> n, k, n_nb;  // per slot 0..NSLOT_MAX
};

SlotTables slotTables(const QxbState& s, int L, int Lnb) {
  SlotTables t;
  t.slots = layerSlots(s, L);
  t.slots_nb = layerSlots(s, Lnb);
  const int NS = s.steps.NSLOT_MAX;
  for (int q = 0; q <= NS; ++q) {
    t.n.push_back(s.st.MAT_N(slotMaterial(s, L, q)));
    t.k.push_back(s.st.MAT_K(slotMaterial(s, L, q)));
    t.n_nb.push_back(s.st.MAT_N(slotMaterial(s, Lnb, q)));
  }
  return t;
}

// Entry powers PWR_T, PWR_S, PWR_IN_R, and the outputs cleared.
void entryPowers(QxbState& s, const SpectralGeom& G, int step) {
  Fields& f = s.fields;
  const double* fpr = f.FPROP_RE.data();
  const double* fpi = f.FPROP_IM.data();
  const double* fer = f.FEVAN_RE.data();
  const double* fei = f.FEVAN_IM.data();
  const double* scr = f.SCAT_RE.data();
  const double* sci = f.SCAT_IM.data();
  const double* rsr = &s.results.REFL_STORE_RE(1, 1, step);
  const double* rsi = &s.results.REFL_STORE_IM(1, 1, step);
  double* clear[] = {f.FPROP_OUT_RE.data(), f.FPROP_OUT_IM.data(), f.FEVAN_OUT_RE.data(),
                     f.FEVAN_OUT_IM.data(), f.REFL_RE.data(),      f.REFL_IM.data(),
                     f.SCATN_RE.data(),     f.SCATN_IM.data(),     f.ABS_DENS.data()};
  BlockSums sums(G, 3);
  forBlocks(G, [&](long b) {
    long k0 = 0, k1 = 0;
    blockRange(G, b, &k0, &k1);
    double t = 0, sc = 0, ir = 0;
    for (long k = k0; k < k1; ++k) {
      const double er = fpr[k] + fer[k], ei = fpi[k] + fei[k];
      t += er * er + ei * ei;
      sc += scr[k] * scr[k] + sci[k] * sci[k];
      ir += rsr[k] * rsr[k] + rsi[k] * rsi[k];
    }
    for (double* a : clear)
      for (long k = k0; k < k1; ++k) a[k] = 0;
    double* o = sums.at(b);
    o[0] = t;
    o[1] = sc;
    o[2] = ir;
  });
  s.step.PWR_T = sums.total(0);
  s.step.PWR_S = sums.total(1);
  s.step.PWR_IN_R = sums.total(2);
}

// Per-cell attenuation of the step and the cell counts of the slot pairs.
void cellTables(QxbState& s, const SpectralGeom& G, int L, double dz, const SlotTables& t) {
  const int NS = s.steps.NSLOT_MAX;
  StepWork& w = s.work;
  const double* zc = s.fields.ZCOS.data();
  const bool margin = s.run.MARGIN > 0;
  const double* ext = margin ? &s.maps.MRG_EXT(1, 1, L) : nullptr;
  const std::int8_t* cur = s.maps.SLOT_CUR.data();
  const std::int8_t* prev = s.maps.SLOT_PREV.data();
  double* at = w.ATT_T.data();
  double* aa = w.ATT_A.data();
  const double kdz = s.run.K0 * dz, kdz2 = 2 * s.run.K0 * dz;
  const std::size_t np = static_cast<std::size_t>(NS + 1) * (NS + 1);
  const std::size_t npair = t.slots.size() * t.slots_nb.size();
  std::vector<int> ci(static_cast<std::size_t>(NS) + 1, -1),
      pi(static_cast<std::size_t>(NS) + 1, -1);
  for (std::size_t q = 0; q < t.slots.size(); ++q)
    ci[static_cast<std::size_t>(t.slots[q])] = static_cast<int>(q);
  for (std::size_t q = 0; q < t.slots_nb.size(); ++q)
    pi[static_cast<std::size_t>(t.slots_nb[q])] = static_cast<int>(q);
  // Per block: the pair counts, then the counts per current slot.
  const std::size_t per = npair + static_cast<std::size_t>(NS) + 1;
  std::vector<long> counts(static_cast<std::size_t>(G.nblocks) * per, 0);
  forBlocks(G, [&](long b) {
    long k0 = 0, k1 = 0;
    blockRange(G, b, &k0, &k1);
    long* c = counts.data() + static_cast<std::size_t>(b) * per;
    for (long k = k0; k < k1; ++k) {
      const int sc = cur[k];
      double kk = t.k[static_cast<std::size_t>(sc)];
      if (margin) kk += ext[k];
      const double kp = kk / zc[k];
      at[k] = std::exp(-kdz * kp);
      aa[k] = 1 - std::exp(-kdz2 * kp);
      const int a = ci[static_cast<std::size_t>(sc)], p = pi[static_cast<std::size_t>(prev[k])];
      if (a >= 0 && p >= 0) ++c[static_cast<std::size_t>(a) * t.slots_nb.size() + p];
      if (sc >= 0 && sc <= NS) ++c[npair + static_cast<std::size_t>(sc)];
    }
  });
  w.PAIR_COUNT.assign(np + static_cast<std::size_t>(NS) + 1, 0);
  for (long b = 0; b < G.nblocks; ++b) {
    const long* c = counts.data() + static_cast<std::size_t>(b) * per;
    for (std::size_t a = 0; a < t.slots.size(); ++a)
      for (std::size_t p = 0; p < t.slots_nb.size(); ++p)
        w.PAIR_COUNT[static_cast<std::size_t>(t.slots_nb[p]) +
                     static_cast<std::size_t>(NS + 1) * t.slots[a]] += c[a * t.slots_nb.size() + p];
    for (std::size_t q = 0; q <= static_cast<std::size_t>(NS); ++q)
      w.PAIR_COUNT[np + q] += c[npair + q];
  }
}

long shareCells(const QxbState& s, const Share& sh) {
  const std::size_t NS1 = static_cast<std::size_t>(s.steps.NSLOT_MAX) + 1;
  const std::vector<long>& c = s.work.PAIR_COUNT;
  if (sh.pair) return c[static_cast<std::size_t>(sh.s_nb) + NS1 * sh.s];
  return c[NS1 * NS1 + static_cast<std::size_t>(sh.s)];
}

// The frame of the kernels: geometry, transform arrays, slot maps, the
// per-cell attenuation and the spectral steps DXs = LAMBDA / DX / NX.
StepFrame makeFrame(QxbState& s) {
  StepFrame F;
  Grid& g = s.grid;
  F.G = makeGeom(g.NX, g.NY, g.IC, g.JC);
  Fields& f = s.fields;
  F.FFTWORK = f.FFTWORK.data();
  F.SPEC2 = f.SPEC2.data();
  F.SPEC3 = f.SPEC3.data();
  F.PLAN_FWD = &f.PLAN_FWD;
  F.PLAN_BWD = &f.PLAN_BWD;
  F.SLOT_CUR = s.maps.SLOT_CUR.data();
  F.SLOT_PREV = s.maps.SLOT_PREV.data();
  F.ATT_T = s.work.ATT_T.data();
  F.ATT_A = s.work.ATT_A.data();
  F.K0 = s.run.K0;
  SET_DXDY(s);
  F.DXs = (s.run.LAMBDA * 1.0) / g.DX / static_cast<double>(g.NX);
  F.DYs = (s.run.LAMBDA * 1.0) / g.DY / static_cast<double>(g.NY);
  return F;
}

StepOutputs outputsOf(Fields& f) {
  StepOutputs o;
  o.FPROP_OUT_RE = f.FPROP_OUT_RE.data();
  o.FPROP_OUT_IM = f.FPROP_OUT_IM.data();
  o.FEVAN_OUT_RE = f.FEVAN_OUT_RE.data();
  o.FEVAN_OUT_IM = f.FEVAN_OUT_IM.data();
  o.REFL_RE = f.REFL_RE.data();
  o.REFL_IM = f.REFL_IM.data();
  o.SCATN_RE = f.SCATN_RE.data();
  o.SCATN_IM = f.SCATN_IM.data();
  o.ABS_DENS = f.ABS_DENS.data();
  return o;
}

// The calls of one kernel in their order: per slot, or per slot pair.
template <class K>
void sweep(const QxbState& s, const SlotTables& t, K&& kernel) {
  const bool pair = s.step.BND_STEP == 1;
  for (const SlotPair& c : kernelCalls(s.step.BND_STEP, t.slots_nb, t.slots))
    kernel(Share{c.s, c.s_nb, pair});
}

void kernelSweeps(QxbState& s, int pass, int step, int nb, int L, double dz, const SlotTables& t) {
  const StepFrame F = makeFrame(s);
  const StepOutputs out = outputsOf(s.fields);
  SpectralCache& cache = *s.work.cache;
  Fields& f = s.fields;
  Results& r = s.results;
  const bool pairs = s.step.BND_STEP == 1;
  auto entryIndex = [&](const Share& sh) {
    return pairs ? t.n_nb[static_cast<std::size_t>(sh.s_nb)] : t.n[static_cast<std::size_t>(sh.s)];
  };
  if (pass > 1) {
    const bool thick = s.step.NEFF * s.layers.THICK(L) > 0.25 * s.run.LAMBDA;
    sweep(s, t, [&](const Share& sh) {
      TrefCall c;
      c.sh = sh;
      c.n_s = t.n[static_cast<std::size_t>(sh.s)];
      c.dz = dz;
      c.marked = r.BNDMASK(step, sh.s_nb, sh.s) == 1;
      c.thick = thick;
      c.cells = shareCells(s, sh);
      TrefMarks m;
      m.part = &r.PARTMARK(step, sh.s);
      m.thin = &r.THINMARK(step, sh.s);
      m.part_nb = r.PARTMARK(nb, sh.s);
      m.thin_nb = r.THINMARK(nb, sh.s);
      TREF(F, cache, c, &r.REFL_STORE_RE(1, 1, step), &r.REFL_STORE_IM(1, 1, step),
           f.SCAT_RE.data(), f.SCAT_IM.data(), m, out);
    });
  }
  sweep(s, t, [&](const Share& sh) {
    PrpCall c;
    c.sh = sh;
    c.n_e = entryIndex(sh);
    c.n_s = t.n[static_cast<std::size_t>(sh.s)];
    c.k_s = t.k[static_cast<std::size_t>(sh.s)];
    c.dz = dz;
    c.POL_CODE = s.hdr.POL_CODE;
    c.POL_ANG = s.run.POL_ANG;
    c.slot_n = t.n.data();
    c.marked = r.BNDMASK(step, sh.s_nb, sh.s) == 1;
    c.cells = shareCells(s, sh);
    PRP(F, cache, c, f.FPROP_RE.data(), f.FPROP_IM.data(), r.PARTMARK(step, sh.s), out);
  });
  sweep(s, t, [&](const Share& sh) {
    EvnCall c;
    c.sh = sh;
    c.F = entryIndex(sh);
    c.n = t.n[static_cast<std::size_t>(sh.s)];
    c.dz = dz;
    c.cells = shareCells(s, sh);
    EVN(F, cache, c, f.FEVAN_RE.data(), f.FEVAN_IM.data(), out);
  });
}

// Output powers PWR_OUT, PWR_R, PWR_A, PWR_SCATN.
void exitPowers(QxbState& s, const SpectralGeom& G) {
  const Fields& f = s.fields;
  const double* por = f.FPROP_OUT_RE.data();
  const double* poi = f.FPROP_OUT_IM.data();
  const double* eor = f.FEVAN_OUT_RE.data();
  const double* eoi = f.FEVAN_OUT_IM.data();
  const double* rr = f.REFL_RE.data();
  const double* ri = f.REFL_IM.data();
  const double* sr = f.SCATN_RE.data();
  const double* si = f.SCATN_IM.data();
  const double* ad = f.ABS_DENS.data();
  BlockSums sums(G, 4);
  forBlocks(G, [&](long b) {
    long k0 = 0, k1 = 0;
    blockRange(G, b, &k0, &k1);
    double o = 0, rf = 0, a = 0, sc = 0;
    for (long k = k0; k < k1; ++k) {
      const double er = por[k] + eor[k], ei = poi[k] + eoi[k];
      o += er * er + ei * ei;
      rf += rr[k] * rr[k] + ri[k] * ri[k];
      a += ad[k];
      sc += sr[k] * sr[k] + si[k] * si[k];
    }
    double* v = sums.at(b);
    v[0] = o;
    v[1] = rf;
    v[2] = a;
    v[3] = sc;
  });
  s.step.PWR_OUT = sums.total(0);
  s.step.PWR_R = sums.total(1);
  s.step.PWR_A = sums.total(2);
  s.step.PWR_SCATN = sums.total(3);
}

double compensation(const StepValues& v, int pass, int COHERENT) {
  double q = 1;
  if (pass == 1) {
    const double den = v.PWR_OUT + v.PWR_R + v.PWR_A;
    if (v.PWR_T > 0 && den > 0) q = std::sqrt(v.PWR_T / den);
  } else {
    const double num = v.PWR_S + v.PWR_T + v.PWR_IN_R;
    const double den = v.PWR_SCATN + v.PWR_OUT + v.PWR_R + v.PWR_A;
    if (num > 0 && den > 0) q = std::sqrt(num / den);
  }
  if (COHERENT == 1 && v.PWR_SCATN == 0) q = 1;
  return q;
}

// The compensated outputs become the field of the next step; the
// reflection is stored under the neighbour step.
void handOver(QxbState& s, const SpectralGeom& G, int nb) {
  Fields& f = s.fields;
  const double Q = s.step.QCOMP;
  const bool store = s.run.NPASS >= 2;
  double* rsr = &s.results.REFL_STORE_RE(1, 1, nb);
  double* rsi = &s.results.REFL_STORE_IM(1, 1, nb);
  forBlocks(G, [&](long b) {
    long k0 = 0, k1 = 0;
    blockRange(G, b, &k0, &k1);
    for (long k = k0; k < k1; ++k) {
      f.REFL_RE.data()[k] *= Q;
      f.REFL_IM.data()[k] *= Q;
      f.FPROP_RE.data()[k] = f.FPROP_OUT_RE.data()[k] * Q;
      f.FPROP_IM.data()[k] = f.FPROP_OUT_IM.data()[k] * Q;
      f.FEVAN_RE.data()[k] = f.FEVAN_OUT_RE.data()[k] * Q;
      f.FEVAN_IM.data()[k] = f.FEVAN_OUT_IM.data()[k] * Q;
      f.ABS_DENS.data()[k] = f.ABS_DENS.data()[k] * Q * Q;
      f.SCAT_RE.data()[k] = f.SCATN_RE.data()[k] * Q;
      f.SCAT_IM.data()[k] = f.SCATN_IM.data()[k] * Q;
      if (store) {
        rsr[k] = f.REFL_RE.data()[k];
        rsi[k] = f.REFL_IM.data()[k];
      }
    }
  });
}

}  // namespace

void FLD(QxbState& s, int pass, int step) {
  const int nb = neighbourStep(s, step);
  const int L = stepLayer(s, step), Lnb = stepLayer(s, nb);
  const double dz = s.steps.STEP_DZ(step);
  const SlotTables t = slotTables(s, L, Lnb);
  StepValues& v = s.step;
  v.BND_STEP = 0;
  for (int q = 0; q <= s.layers.LAY_NSLOT(L); ++q)
    for (int p = 0; p <= s.layers.LAY_NSLOT(Lnb); ++p)
      if (s.results.BNDMASK(step, p, q) == 1) v.BND_STEP = 1;

  const SpectralGeom G = makeGeom(s.grid.NX, s.grid.NY, s.grid.IC, s.grid.JC);
  entryPowers(s, G, step);
  cellTables(s, G, L, dz, t);
  kernelSweeps(s, pass, step, nb, L, dz, t);
  exitPowers(s, G);
  v.QCOMP = compensation(v, pass, s.run.COHERENT);
  if (v.QCOMP != 1) {
    v.SUM_T += v.PWR_T;
    v.SUM_TQ2 += v.PWR_T * (v.QCOMP - 1) * (v.QCOMP - 1);
  }
  handOver(s, G, nb);
  HNDL0(s, pass, step);
  HNDL(s, pass, step);
}

}  // namespace qxb
