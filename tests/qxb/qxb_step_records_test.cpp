// The z step as records and tables: step and pass rows, the pass head, the
// order of the kernel calls, the boundary marks of a pillar, the power
// kept by the evanescent split, and results that do not depend on the
// number of threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>

#include "phases.h"
#include "qxb_testing.h"
#include "step_kernels.h"
#include "step_phases.h"

namespace {

using qxbtest::HeaderValues;
using qxbtest::inputText;
using qxbtest::layer;
using qxbtest::material;

std::string slab() {
  HeaderValues h;
  h.npass = 2;
  h.theta = 10;
  h.edge_x = 0.1;
  h.margin = 1;
  return inputText(h, material(1.5), "", "",
                   layer(0, 0, 0.5) + layer(1, 0, 0.5) + layer(0, 0, 0.5));
}

TEST(QxbStepRecords, StepAndPassRows) {
  qxbtest::QxbRun r(slab());
  r.upTo("run_init");
  qxb::QxbState& s = r.s;
  s.beam.PK0 = 2;
  s.steps.STEP_Z(7) = 0.35e-6;
  qxb::StepValues& v = s.step;
  v.NEFF = 1.5;
  v.PK = 1;
  v.PWR_T = 0.25;
  v.PWR_R = 0.125;
  v.PWR_A = 0.0625;
  v.PWR_S = 0;
  v.QCOMP = 1;
  EXPECT_EQ(qxb::STEP_ROW(s, 7),
            " * -     7     1   0.3500   1.50000    0.5000    0.250000  0.125000  0.062500  "
            "0.000000  0.437500  1.000000");
  // Fields too narrow for their values are asterisks.
  s.steps.STEP_Z(7) = 12345.6e-6;
  v.PK = 2 * 123456.0;
  v.PWR_T = 1234567.0;
  EXPECT_EQ(qxb::STEP_ROW(s, 7),
            " * -     7     1*********   1.50000**********************  0.125000  "
            "0.062500  0.000000**********  1.000000");
  v.PWR_T = 0.925264;
  v.CUM_R = 0.074663;
  v.CUM_A = 0.000073;
  v.PWR_S = 0;
  v.RMSQ = 0;
  EXPECT_EQ(qxb::PASS_ROW(s),
            std::string(48, ' ') + " 0.925264  0.074663  0.000073  0.000000  1.000000  0.000000");
  EXPECT_EQ(qxb::PASS_HEAD(2), "\n 2-Backward\n" + std::string(qxb::STEP_HEAD));
  EXPECT_EQ(qxb::PASS_HEAD(3), "\n 3-Forward\n" + std::string(qxb::STEP_HEAD));
  // Every label ends over the last column of its field, except "z(um)",
  // which stands four columns right of the z values (columns 17-25).
  const std::string head = qxb::STEP_HEAD;
  const struct {
    const char* label;
    std::size_t last;
  } cols[] = {{"Step", 10},      {"Layer", 16},       {"z(um)", 29},     {"neff", 35},
              {"pk/pk0", 45},    {"Transmitted", 57}, {"Reflected", 67}, {"Absorbed", 77},
              {"Scattered", 87}, {"Total", 97},       {"Compens", 107}};
  for (const auto& c : cols)
    EXPECT_EQ(head.find(c.label) + std::string(c.label).size(), c.last) << c.label;
  EXPECT_EQ(head.size(), 107u);
  EXPECT_EQ(qxb::STEP_ROW(s, 7).size(), 107u);
}

TEST(QxbStepRecords, KernelCallOrder) {
  using P = std::vector<std::pair<int, int>>;
  const struct {
    int bnd;
    std::vector<int> nb, cur;
    P calls;
  } cases[] = {
      {0, {0}, {0}, {{0, 0}}},
      {0, {0, 1}, {0, 1, 2}, {{0, 0}, {1, 1}, {2, 2}}},
      {1, {0, 1}, {0, 1, 2}, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}},
      {1, {0}, {0, 3}, {{0, 0}, {0, 3}}},
  };
  for (const auto& c : cases) {
    P got;
    for (const auto& k : qxb::kernelCalls(c.bnd, c.nb, c.cur)) got.push_back({k.s_nb, k.s});
    EXPECT_EQ(got, c.calls);
  }
}

TEST(QxbStepRecords, LayerSlotsSkipEmptyEntries) {
  HeaderValues h;
  const std::string in =
      inputText(h, material(1.5), "",
                qxbtest::element(1, 0, 0, 2, 0, 0, 1, 1) + qxbtest::element(1, 0, 0, 2, 0, 0, 2, 2),
                layer(0, 0, 0.5, {1, 2}) + layer(0, 0, 0.5));
  qxbtest::QxbRun r(in);
  r.upTo("read_input");
  r.s.layers.LAYER_ELEM(1, 1) = 0;  // an empty position below LAY_NSLOT
  EXPECT_EQ(qxb::layerSlots(r.s, 1), (std::vector<int>{0, 2}));
  EXPECT_EQ(qxb::layerSlots(r.s, 2), (std::vector<int>{0}));
}

// Round pillar of n = 1.5 (layer 2) in air, on glass (layer 3).
std::string pillar() {
  HeaderValues h;
  h.npass = 2;
  h.range_x = h.range_y = 3;
  h.grid = 0.1;
  h.wx = h.wy = 2;
  h.pol = 3;
  h.theta = 5;
  return inputText(h, material(1.5), "", qxbtest::element(1, 0, 0, 2, 0, 0, 1, 1),
                   layer(0, 0, 0.3) + layer(0, 0, 0.5, {1}) + layer(1, 0, 0.3));
}

int firstStepOf(const qxb::QxbState& s, int L) {
  for (int k = 0; k <= s.steps.NZSTEP; ++k)
    if (s.steps.STEP_LAYER(k) == L) return k;
  return -1;
}

TEST(QxbStepRecords, BoundaryMarksOfAPillar) {
  qxbtest::QxbRun r(pillar());
  r.upTo("run_init");
  qxb::QxbState& s = r.s;
  qxb::STEP_WORK_INIT(s);
  const int NZ = s.steps.NZSTEP, NS = s.steps.NSLOT_MAX;
  const int into2 = firstStepOf(s, 2), into3 = firstStepOf(s, 3);
  auto marks = [&]() {
    std::vector<std::tuple<int, int, int>> v;
    for (int k = 0; k <= NZ; ++k)
      for (int p = 0; p <= NS; ++p)
        for (int q = 0; q <= NS; ++q)
          if (s.results.BNDMASK(k, p, q) == 1) v.emplace_back(k, p, q);
    return v;
  };
  using T = std::vector<std::tuple<int, int, int>>;
  // Down: air to pillar marks (background, pillar) only; pillar layer to
  // glass marks the background cells, which change from air to glass.
  qxb::FORWARD_PASS(s, 1);
  EXPECT_EQ(marks(), (T{{into2, 0, 1}, {into3, 0, 0}}));
  // Up: glass to the pillar layer marks its air cells; the pillar layer to
  // air marks the cells that leave the pillar.
  qxb::BACKWARD_PASS(s, 2);
  EXPECT_EQ(marks(), (T{{into2 - 1, 1, 0}, {into3 - 1, 0, 0}}));
}

TEST(QxbStepRecords, EvanescentSplitKeepsThePowerItSplits) {
  const long NX = 64;
  qx::FArray<std::complex<double>, 2> W(NX, 1), S2(NX, 1), S3(NX, 1);
  auto fwd = qx::Transform2D::plan(W, qx::Transform2D::Forward);
  auto bwd = qx::Transform2D::plan(W, qx::Transform2D::Backward);
  std::vector<std::int8_t> slots(NX, 0);
  std::vector<double> att_t(NX, 1.0), att_a(NX, 0.0);
  qxb::StepFrame F;
  F.G = qxb::makeGeom(NX, 1, NX / 2 + 1, 1);
  F.FFTWORK = W.data();
  F.SPEC2 = S2.data();
  F.SPEC3 = S3.data();
  F.PLAN_FWD = &fwd;
  F.PLAN_BWD = &bwd;
  F.SLOT_CUR = F.SLOT_PREV = slots.data();
  F.ATT_T = att_t.data();
  F.ATT_A = att_a.data();
  const double dx = 0.1e-6, lambda = 0.6328e-6;
  F.K0 = 2 * 3.141592653589793 / lambda;
  F.DXs = lambda / dx / NX;
  F.DYs = F.DXs;
  // A field with content on both sides of the cone of n = 1.2.
  std::vector<double> re(NX), im(NX);
  for (long i = 0; i < NX; ++i) {
    re[i] = std::cos(0.3 * i) + 0.5 * std::cos(2.5 * i);
    im[i] = std::sin(1.1 * i);
  }
  double P = 0;
  for (long i = 0; i < NX; ++i) P += re[i] * re[i] + im[i] * im[i];
  for (double dz : {0.01e-6, 0.1e-6, 10e-6}) {
    std::vector<std::vector<double>> o(6, std::vector<double>(NX, 0.0));
    std::vector<double> ad(NX, 0.0), none(NX, 0.0);
    qxb::StepOutputs out;
    out.FPROP_OUT_RE = o[0].data();
    out.FPROP_OUT_IM = o[1].data();
    out.FEVAN_OUT_RE = o[2].data();
    out.FEVAN_OUT_IM = o[3].data();
    out.REFL_RE = o[4].data();
    out.REFL_IM = o[5].data();
    out.ABS_DENS = ad.data();
    qxb::SpectralCache cache;
    qxb::EvnCall c;
    c.F = c.n = 1.2;
    c.dz = dz;
    c.cells = NX;
    ASSERT_EQ(qxb::EVN(F, cache, c, re.data(), im.data(), out), qxb::KernelStatus::Done);
    double prop = 0, evan = 0, refl = 0;
    for (long i = 0; i < NX; ++i) {
      prop += o[0][i] * o[0][i] + o[1][i] * o[1][i];
      evan += o[2][i] * o[2][i] + o[3][i] * o[3][i];
      refl += o[4][i] * o[4][i] + o[5][i] * o[5][i];
    }
    EXPECT_GT(prop, 0.1 * P);
    EXPECT_GT(refl, 0.0);
    EXPECT_NEAR((prop + evan + refl) / P, 1.0, 1e-12) << dz;
    // A share without power adds nothing.
    std::vector<double> before = o[0];
    EXPECT_EQ(qxb::EVN(F, cache, c, none.data(), none.data(), out), qxb::KernelStatus::NoPower);
    EXPECT_EQ(o[0], before);
  }
}

TEST(QxbStepRecords, ResultsDoNotDependOnTheThreadCount) {
  for (const std::string& in : {slab(), pillar()}) {
    std::string console[2];
    std::vector<double> ints[2];
    const int threads[2] = {1, 8};
    for (int t = 0; t < 2; ++t) {
      omp_set_num_threads(threads[t]);
      qxbtest::QxbRun r(in);
      r.upTo("passes");
      console[t] = r.console.str();
      const auto& a = r.s.results.INT_PASS;
      ints[t].assign(a.data(), a.data() + a.size());
      const auto& z = r.s.results.MAT_ZFLOW2;
      ints[t].insert(ints[t].end(), z.data(), z.data() + z.size());
    }
    omp_set_num_threads(4);
    EXPECT_EQ(console[0], console[1]);
    EXPECT_TRUE(ints[0] == ints[1]);
  }
}

}  // namespace
