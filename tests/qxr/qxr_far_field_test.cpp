// Far field of qxr: the window and the accumulation of FRE on hand-made
// fields, the blocks of "i_far.out" of a one-order field, and the far field
// of the bundled grating, whose peaks must lie where the grating equation
// puts the orders.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "efficiencies.h"
#include "layer_solution.h"
#include "results.h"
#include "solver_run.h"
#include "constants.h"

using namespace qxrtest;
using cplx = std::complex<double>;

namespace {

constexpr double PI = qx::qxr_const::PI;
constexpr double LAMBDA = 0.6328e-6;

// A state for FRE: an NX x NY grid with steps dx, dy (1 along an absent
// axis), its far grid and plan.
struct FarState {
  qxr::QxrState s;
  FarState(int NX, int NY, double dx, double dy) {
    s.grid.NX = NX;
    s.grid.NY = NY;
    s.grid.IC = NX / 2 + 1;
    s.grid.JC = NY / 2 + 1;
    s.grid.DX = dx;
    s.grid.DY = dy;
    s.inc.LAMBDA = LAMBDA;
    s.inc.NINC = 1.0;
    s.grid.FX = NX == 1 ? 1 : 8 * NX;
    s.grid.FY = NY == 1 ? 1 : 8 * NY;
    s.grid.FMAX = std::max(s.grid.FX, s.grid.FY);
    s.fft.FFTWORK.allocate(qx::Range(NX), qx::Range(NY));
    s.fft.FFTSAVE.allocate(qx::Range(NX), qx::Range(NY));
    s.fft.FARBUF.allocate(qx::Range(s.grid.FX), qx::Range(s.grid.FY));
    s.fft.FARSAVE.allocate(qx::Range(s.grid.FX), qx::Range(s.grid.FY));
    s.field.INTENSITY_MAP.allocate(qx::Range(NX == 1 ? 1 : 4 * NX),
                                   qx::Range(NY == 1 ? 1 : 4 * NY));
    s.fft.PLAN_FAR = qx::Transform2D::plan(s.fft.FARBUF, qx::Transform2D::Forward);
  }
  struct Window {
    int I1, I2, J1, J2, NI, NJ;
  };
  Window fre(double n) {
    Window w{};
    qxr::FRE(s, n, w.I1, w.I2, w.J1, w.J2, w.NI, w.NJ);
    return w;
  }
  // Column (or row) of the largest accumulated value.
  int argmax(int n, bool alongY = false) {
    int best = 1;
    for (int k = 1; k <= n; ++k) {
      const double v = alongY ? s.field.INTENSITY_MAP(1, k) : s.field.INTENSITY_MAP(k, 1);
      const double b = alongY ? s.field.INTENSITY_MAP(1, best) : s.field.INTENSITY_MAP(best, 1);
      if (v > b) best = k;
    }
    return best;
  }
};

std::vector<long long> numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<long long> v;
  long long x;
  while (in >> x) v.push_back(x);
  return v;
}

struct Block {
  long n1 = 0, n2 = 0, minusE = 0;
  std::vector<std::vector<long long>> rows;
};

// The blocks of "i_far.out" and whether an end record follows the last.
std::vector<Block> farBlocks(const std::vector<std::string>& lines, bool& ended) {
  std::vector<Block> out;
  std::size_t k = 0;
  ended = false;
  while (k < lines.size()) {
    if (lines[k] == " c") {
      ended = k + 1 == lines.size();
      break;
    }
    const std::string& h = lines[k];
    EXPECT_EQ(h.size(), 60u);
    EXPECT_EQ(h.substr(20, 20), "       2.0       2.0");
    EXPECT_EQ(h.substr(50, 10), "         0");
    Block b;
    b.n1 = std::stol(h.substr(0, 10));
    b.n2 = std::stol(h.substr(10, 10));
    b.minusE = std::stol(h.substr(40, 10));
    ++k;
    for (long r = 0; r < b.n2 && k < lines.size(); ++r) b.rows.push_back(numbers(lines[k++]));
    out.push_back(b);
  }
  return out;
}

}  // namespace

TEST(QxrFre, WindowCoversThePropagatingDirections) {
  // n = 1, DX = LAMBDA/8, NX = 64: FX = 512, e = 1/64; the propagating
  // columns reach 64 steps from the centre: a = 128, WX = 130, NI = 131.
  FarState fs(64, 1, LAMBDA / 8, 1.0);
  qxr::QxrState& s = fs.s;
  s.field.INTENSITY_MAP(5, 1) = 7.0;
  const auto w = fs.fre(1.0);  // a zero field adds zeros
  EXPECT_EQ(w.I1, 1);
  EXPECT_EQ(w.I2, 131);
  EXPECT_EQ(w.J1, 1);
  EXPECT_EQ(w.J2, 1);
  EXPECT_EQ(w.NI, 131);
  EXPECT_EQ(w.NJ, 1);
  EXPECT_EQ(s.field.INTENSITY_MAP(5, 1), 7.0);
  for (int i = 1; i <= s.grid.NX; ++i) s.fft.FFTWORK(i, 1) = 1.0;
  s.field.INTENSITY_MAP.fill(0.0);
  // Normal incidence: the window's centre column reads the far-grid centre,
  // where a uniform field (64 ones padded into 512) puts (64/8)^2/512.
  fs.fre(1.0);
  EXPECT_EQ(fs.argmax(131), 66);
  EXPECT_NEAR(s.field.INTENSITY_MAP(66, 1), 0.125, 1e-14);
  // A second call adds the same again; FFTWORK is unchanged.
  fs.fre(1.0);
  EXPECT_NEAR(s.field.INTENSITY_MAP(66, 1), 0.25, 1e-14);
  EXPECT_EQ(s.fft.FFTWORK(7, 1), cplx(1.0, 0.0));
  // Incidence at 30 degrees: the zero direction of the grid field is the
  // incidence direction 0.5 = 32 steps, which the window shows at column
  // 66 - 32: the window spans the direction cosines -(i - 66) e.
  s.inc.THETA = 30 * PI / 180;
  s.field.INTENSITY_MAP.fill(0.0);
  fs.fre(1.0);
  EXPECT_EQ(fs.argmax(131), 34);
}

TEST(QxrFre, WindowWiderThanTheAccumulatorIsNarrowed) {
  // DX = LAMBDA/2: the propagating directions span 515 columns of the far
  // grid, the accumulator holds 4 NX = 256; at 80 degrees the window would
  // also read beyond the far grid.  The window is narrowed to 255 columns
  // and the far columns outside the grid add nothing.
  FarState fs(64, 1, LAMBDA / 2, 1.0);
  qxr::QxrState& s = fs.s;
  for (int i = 1; i <= s.grid.NX; ++i) s.fft.FFTWORK(i, 1) = 1.0;
  auto w = fs.fre(1.0);
  EXPECT_EQ(w.NI, 255);
  EXPECT_EQ(fs.argmax(255), 128);
  s.inc.THETA = 80 * PI / 180;
  s.field.INTENSITY_MAP.fill(0.0);
  w = fs.fre(1.0);
  EXPECT_EQ(w.NI, 255);
  EXPECT_EQ(s.field.INTENSITY_MAP(255, 1), 0.0);  // far column beyond FX
}

TEST(QxrFre, AbsentXAxisUsesTheRowsOnly) {
  FarState fs(1, 64, 1.0, LAMBDA / 8);
  qxr::QxrState& s = fs.s;
  for (int j = 1; j <= s.grid.NY; ++j) s.fft.FFTWORK(1, j) = 1.0;
  s.inc.THETA = 30 * PI / 180;
  s.inc.PHI = PI / 2;
  const auto w = fs.fre(1.0);
  EXPECT_EQ(w.NI, 1);
  EXPECT_EQ(w.I2, 1);
  EXPECT_EQ(w.NJ, 131);
  EXPECT_EQ(fs.argmax(131, true), 34);
}

TEST(QxrFarField, OneOrderWritesTheBottomBlockOnly) {
  // One kept harmonic, a wave leaving downwards with Ex = 1, nothing
  // leaving upwards: "i_far.out" holds the bottom block (x-z form: NJ + 1
  // equal rows) and no end record.
  TempDir dir;
  FarState fs(32, 1, LAMBDA / 8, 1.0);
  qxr::QxrState& s = fs.s;
  s.run.dir = dir.path();
  writeFile(dir.file("i_far.out"), "");
  s.harm.MX = 1;
  s.harm.MY = 0;
  s.hdr.DIGITS = 7;
  s.inc.N_BOT = cplx(1.5, 0);
  s.inc.N_TOP = 1.0;
  s.harm.NH = 1;
  s.harm.HARM_M.allocate(qx::Range(1));
  s.harm.HARM_N.allocate(qx::Range(1));
  for (auto* a : {&s.orders.ORD_B1, &s.orders.ORD_B2, &s.orders.ORD_B3})
    a->allocate(qx::Range(-1, 1), qx::Range(0, 1));
  for (auto* a : {&s.sv.HFLD_EX, &s.sv.HFLD_EY, &s.sv.HFLD_EZ}) a->allocate(qx::Range(2));
  s.sv.AMP_V1.allocate(qx::Range(3));
  s.sv.AMP_V2.allocate(qx::Range(3));
  s.sv.AMP_V2(1) = 1.0;
  s.fft.PLAN_BWD = qx::Transform2D::plan(s.fft.FFTWORK, qx::Transform2D::Backward);
  qxr::FAR_FIELD(s);
  EXPECT_FALSE(s.fft.PLAN_BWD.valid());
  EXPECT_FALSE(s.fft.PLAN_FAR.valid());
  bool ended = true;
  const auto blocks = farBlocks(readLines(dir.file("i_far.out")), ended);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_FALSE(ended);
  const Block& b = blocks[0];
  // n = 1.5 with e = 1/32: a = 96, NI = 99, the wave at the centre with
  // (32/sqrt(32))^2/256 = 1/8; E = 7 - trunc(log10(1/8)) = 7.
  EXPECT_EQ(b.n1, 99);
  EXPECT_EQ(b.n2, 2);
  ASSERT_EQ(b.rows.size(), 2u);
  EXPECT_EQ(b.rows[0], b.rows[1]);
  EXPECT_EQ(b.minusE, -7);
  ASSERT_EQ(b.rows[0].size(), 99u);
  EXPECT_NEAR(static_cast<double>(b.rows[0][49]), 1250000.0, 1.0);
  for (long long v : b.rows[0]) EXPECT_LE(v, b.rows[0][49]);
  EXPECT_EQ(b.rows[0][0], b.rows[0][98]);  // symmetric about the wave
}

TEST(QxrFarField, GratingPeaksSitWhereTheGratingEquationPutsThem) {
  // The lamellar grating of the bundled example (period 1 um, 10 degrees
  // from the air side) seen through a window of four periods, so that the
  // far field of the window resolves the orders: order m leaves in the
  // direction cosine sin(10) - m LAMBDA/P, on the glass side (bottom block,
  // |cosine| < 1.501) and on the air side (top block, < 1.001).
  soltest::SolvedRun run;
  copyFolder(std::string(QX_FIXTURES) + "/qxr_results/grating_four_periods", run.dir);
  run.rs = std::make_unique<ReadState>(run.dir.path());
  qxr::QxrState& s = run.s();
  ASSERT_EQ(runTable(s, "OUTPUT_RESET", "LAYER_SOLUTION"), qx::PhaseStatus::Next) << run.console();
  runTable(s, "DIFFRACTION_EFFICIENCIES", "FAR_FIELD");
  const double e = (s.inc.LAMBDA / s.grid.DX) / s.grid.FX;
  const double alpha = std::sin(10 * PI / 180), step = 0.6328;
  const int per = 4;  // structure orders per grating order
  bool ended = false;
  const auto blocks = farBlocks(readLines(run.dir.file("i_far.out")), ended);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_TRUE(ended);
  for (int side = 0; side < 2; ++side) {
    SCOPED_TRACE(side == 0 ? "bottom" : "top");
    const Block& b = blocks[static_cast<std::size_t>(side)];
    ASSERT_EQ(b.n2, 2);
    const std::vector<long long>& row = b.rows[0];
    ASSERT_EQ(static_cast<long>(row.size()), b.n1);
    const double centre = (b.n1 - 1) / 2.0;
    const double nmed = side == 0 ? 1.501 : 1.001;
    EXPECT_NEAR(centre * e, nmed, 2 * e);  // the window ends at the medium
    long long top = 0;
    for (long long v : row) top = std::max(top, v);
    int peaks = 0;
    for (std::size_t v = 1; v + 1 < row.size(); ++v) {
      if (row[v] < top / 10 || row[v] < row[v - 1] || row[v] < row[v + 1]) continue;
      ++peaks;
      const double dir = (static_cast<double>(v) - centre) * e;
      const double m = (alpha - dir) / step;
      EXPECT_NEAR(m, std::round(m), 2 * e / step) << "peak at " << dir;
    }
    EXPECT_GE(peaks, 2);
    // Every order that carries more than a tenth of the strongest one's
    // power shows a peak within two steps of its direction.
    double strongest = 0;
    for (int m = -s.harm.MX; m <= s.harm.MX; ++m)
      strongest = std::max(strongest, s.orders.ORD_POWER(m, 0, side == 0 ? 3 : 1));
    int shown = 0;
    for (int m = -s.harm.MX; m <= s.harm.MX; ++m) {
      if (s.orders.ORD_POWER(m, 0, side == 0 ? 3 : 1) < strongest / 10) continue;
      EXPECT_EQ(m % per, 0) << m;
      ++shown;
      const double dir = alpha - (m / per) * step;
      const long v = std::lround(dir / e + centre);
      if (v < 3 || v + 3 >= static_cast<long>(row.size())) continue;  // at the window's edge
      long best = v;
      for (long u = v - 2; u <= v + 2; ++u)
        if (row[static_cast<std::size_t>(u)] > row[static_cast<std::size_t>(best)]) best = u;
      EXPECT_GE(row[static_cast<std::size_t>(best)], row[static_cast<std::size_t>(best - 1)]) << m;
      EXPECT_GE(row[static_cast<std::size_t>(best)], row[static_cast<std::size_t>(best + 1)]) << m;
    }
    EXPECT_GE(shown, side == 0 ? 3 : 1);
  }
}

TEST(QxrFarField, BundledGratingWritesBottomBlockTopBlockAndEndRecord) {
  soltest::SolvedRun run;
  copyFolder(std::string(QX_EXAMPLES) + "/grating", run.dir);
  run.rs = std::make_unique<ReadState>(run.dir.path());
  qxr::QxrState& s = run.s();
  ASSERT_EQ(runTable(s, "OUTPUT_RESET", "LAYER_SOLUTION"), qx::PhaseStatus::Next) << run.console();
  runTable(s, "DIFFRACTION_EFFICIENCIES", "FAR_FIELD");
  bool ended = false;
  const auto lines = readLines(run.dir.file("i_far.out"));
  const auto blocks = farBlocks(lines, ended);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_TRUE(ended);
  EXPECT_EQ(lines.size(), 2u + 2 + 2 + 1);
  // The glass side spans more directions than the air side.
  EXPECT_GT(blocks[0].n1, blocks[1].n1);
  const double e = (s.inc.LAMBDA / s.grid.DX) / s.grid.FX;
  EXPECT_NEAR((blocks[0].n1 - 1) / 2.0 * e, 1.501, 2 * e);
  EXPECT_NEAR((blocks[1].n1 - 1) / 2.0 * e, 1.001, 2 * e);
}

TEST(QxrFarField, BlockFormsOfTheYzAndThreeDimensionalRuns) {
  // A slab uniform along x with a y period and MY >= 2 (a y-z run): each
  // row is the value at (1, j) twice.  The lattice of pillars: NJ rows of
  // NI values.
  {
    Header h;
    h.HM = 2;
    h.PX = 0;
    h.PY = 1.0;
    h.DX = 0.02;
    h.DZ = 0.05;
    soltest::SolvedRun run;
    writeFile(run.dir.file("qxr.dat"),
              qxrDat(h, {material(1.5)}, {}, {layer(0, 0.1), layer(1, 0.1)}));
    run.rs = std::make_unique<ReadState>(run.dir.path());
    qxr::QxrState& s = run.s();
    runFront(s);
    ASSERT_GE(s.harm.MY, 2);
    ASSERT_EQ(s.harm.MX, 0);
    ASSERT_EQ(runTable(s, "LAYER_SOLUTION", "LAYER_SOLUTION"), qx::PhaseStatus::Next);
    runTable(s, "DIFFRACTION_EFFICIENCIES", "FAR_FIELD");
    bool ended = false;
    const auto blocks = farBlocks(readLines(run.dir.file("i_far.out")), ended);
    ASSERT_EQ(blocks.size(), 2u);
    for (const Block& b : blocks) {
      EXPECT_EQ(b.n1, 2);
      for (const auto& r : b.rows) {
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[0], r[1]);
      }
    }
  }
  {
    soltest::SolvedRun run;
    copyFolder(std::string(QX_EXAMPLES) + "/pillars", run.dir);
    run.rs = std::make_unique<ReadState>(run.dir.path());
    qxr::QxrState& s = run.s();
    ASSERT_EQ(runTable(s, "OUTPUT_RESET", "LAYER_SOLUTION"), qx::PhaseStatus::Next);
    runTable(s, "DIFFRACTION_EFFICIENCIES", "FAR_FIELD");
    bool ended = false;
    const auto blocks = farBlocks(readLines(run.dir.file("i_far.out")), ended);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_TRUE(ended);
    for (const Block& b : blocks) {
      EXPECT_EQ(b.n1 % 2, 1);
      EXPECT_EQ(b.n1, b.n2);  // a square lattice at the same index both ways
      ASSERT_EQ(static_cast<long>(b.rows.size()), b.n2);
      for (const auto& r : b.rows) EXPECT_EQ(static_cast<long>(r.size()), b.n1);
    }
  }
}
