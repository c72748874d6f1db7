// Results of qxb on hand-made run states: the map files, the far field,
// the material inflows and table, the summary, the end records and the
// viewer start.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

#include "far_field.h"
#include "map_levels.h"
#include "phases.h"
#include "qxb_testing.h"
#include "result_kernels.h"
#include "viewer.h"

namespace {

using qxbtest::HeaderValues;
using qxbtest::inputText;
using qxbtest::layer;
using qxbtest::material;
using qxbtest::QxbRun;

// Paints and maps every step as pass 1 does.
void paintAll(qxb::QxbState& s) {
  // Step 0 is included: it gets a material map although it has no slot map of its own.
  for (int step = 0; step <= s.steps.NZSTEP; ++step) {
    // The slot map depends on the layer, so it is redrawn only when the layer number changes. For
    // the layers 0, 1, 1, 2, 2 that is at steps 1 and 3.
    if (step >= 1 && s.steps.STEP_LAYER(step) >= 1 &&
        s.steps.STEP_LAYER(step) != s.steps.STEP_LAYER(step - 1)) {
      qxb::SET_DXDY(s);
      qxb::IND(s, step);
    }
    // The material map is built from the current slot map, so this has to follow IND within the
    // same step.
    qxb::DKCL(s, step);
  }
}

// An x-z run of 32 cells (0.05 um) over steps 0..4 of layers 0, 1, 1, 2, 2:
// layer 1 of material 1 (n = 1.13), layer 2 of material 2 (n = 1.5, k = 0.02).
std::string xzInput(int npass, double rx = 1.55, double ry = 0) {
  // The ranges choose the kind of run: one of them at 0 gives an x-z or y-z run, both positive a
  // 3-D run. The 3-D case takes a coarser step of 0.1 um, which gives 16 cells along an axis
  // instead of 32.
  HeaderValues h;
  h.npass = npass;
  h.range_x = rx;
  h.range_y = ry;
  h.grid = 0.05;
  if (ry > 0) h.grid = 0.1, h.wy = 4;
  return inputText(h, material(1.13) + material(1.5, 0.02), "", "",
                   layer(1, 2, 0.2) + layer(2, 1, 0.1));
}

std::vector<std::string> linesOf(const std::string& path) { return qxtest::readLines(path); }

// Header records of a map file (the only records with a decimal point).
long blocks(const std::string& path) {
  long n = 0;
  for (const std::string& l : linesOf(path))
    if (l.find('.') != std::string::npos) ++n;
  return n;
}

TEST(QxbMapFiles, ExactHeadersIndexLevelsAndSharedLevels) {
  QxbRun r(xzInput(2));
  r.upTo("run_init");
  qxb::QxbState& s = r.s;
  paintAll(s);
  ASSERT_EQ(s.grid.NX, 32);
  ASSERT_EQ(s.steps.NZSTEP, 4);
  // Intensities 0.5 i + 0.25 k at the mapped steps; step 0 lies far below
  // and must not enter the levels.
  for (int k = 0; k <= 4; ++k)
    for (int i = 1; i <= 32; ++i) {
      // Step 0 gets a value far outside the range of the others, so a level search that included
      // it would shift the base and fail the header check.
      s.results.INT_STEP(i, 1, k) = k == 0 ? -100.0 : 0.5 * i + 0.25 * k;
      s.results.ABS_STEP(i, 1, k) = 0;
    }
  // A positive second argument is a pass number and writes the block of that pass; 0, further
  // down, is the call made after the last pass.
  qxb::GRPDRW(s, 1);
  const auto i_xz = linesOf(r.dir.file("i_xz.out"));
  // One header record and one row for each of the steps 1 to 4.
  ASSERT_EQ(i_xz.size(), 5u);
  // Span 16.75 - 0.75: E = 7 - 1 = 6, L0 = 750000.
  EXPECT_EQ(i_xz[0], "        32         4    1.5500    0.3000        -6    750000");
  // Step 1 holds 0.75, 1.25, 1.75 and so on. Scaled by 10^6 and less the base 750000 this gives 0,
  // 500000, 1000000.
  EXPECT_EQ(i_xz[1].substr(0, 24), " 0 500000 1000000 150000");
  // Step 4 starts at 0.5 + 1.0 = 1.5, hence 1500000 - 750000 = 750000.
  EXPECT_EQ(i_xz[4].substr(0, 16), " 750000 1250000 ");
  // A loss-free absorption map: -E = 0, L0 = 0, all values 0.
  const auto a_xz = linesOf(r.dir.file("a_xz.out"));
  EXPECT_EQ(a_xz[0], "        32         4    1.5500    0.3000         0         0");
  std::string zeros;
  for (int i = 0; i < 32; ++i) zeros += " 0";
  EXPECT_EQ(a_xz[1], zeros);

  qxb::GRPDRW(s, 0);
  const auto n_xz = linesOf(r.dir.file("n_xz.out"));
  ASSERT_EQ(n_xz.size(), 5u);
  // Index maps use a fixed scale of 10^4 and base 0, so the numbers can be read directly: 15000 is
  // n = 1.5 and 200 is k = 0.02.
  EXPECT_EQ(n_xz[0], "        32         4    1.5500    0.3000        -4         0");
  std::string n1, n2, k2, m1;
  // Values are parted by one blank without padding, so a row can be built by joining 32 equal
  // pieces. Rows 1 and 2 belong to layer 1, rows 3 and 4 to layer 2.
  for (int i = 0; i < 32; ++i) n1 += " 11299", n2 += " 15000", k2 += " 200", m1 += " 1";
  EXPECT_EQ(n_xz[1], n1);  // 1.13 x 10000 = 11299.999999999998, truncated
  EXPECT_EQ(n_xz[2], n1);
  EXPECT_EQ(n_xz[3], n2);
  const auto k_xz = linesOf(r.dir.file("k_xz.out"));
  EXPECT_EQ(k_xz[0], "        32         4    1.5500    0.3000        -4         0");
  EXPECT_EQ(k_xz[4], k2);
  const auto m_xz = linesOf(r.dir.file("m_xz.out"));
  EXPECT_EQ(m_xz[0], "        32         4    1.5500    0.3000         0         0");
  EXPECT_EQ(m_xz[1], m1);
  // End-of-run intensity: INT_PASS(1) + INT_PASS(2) (both 0 here), appended
  // after the block of the pass.
  EXPECT_EQ(blocks(r.dir.file("i_xz.out")), 2);
}

TEST(QxbMapFiles, LevelRuleKernel) {
  // (NX, NY, 0..NZ) = (2, 1, 0..2): values at steps 1, 2 only.
  const double q[] = {9e9, -9e9, 1.0, 2.0, 3.0, 1.0 + 1e-22};
  // The arguments after the data are the stride, NX, NY, the last step and the digit count. The
  // first NX * NY values belong to step 0 and are left out; otherwise 9e9 and -9e9 would set the
  // span.
  qxb::MapLevels L = qxb::mapLevels(q, 1, 2, 1, 2, 7);
  EXPECT_EQ(L.E, 7);  // span 2: 7 - trunc(0.30)
  EXPECT_EQ(L.L0, 10000000);
  // A level is the scaled value less the base: 3 * 10^7 - 10^7.
  EXPECT_EQ(L.level(3.0), 20000000);
  // Constant map: E = 0.
  const double c[] = {5, 5, 5, 5};
  // With a span of 0 there is no logarithm to take the exponent from, so the scale is 1 and the
  // constant itself becomes the base, which puts each cell at level 0.
  L = qxb::mapLevels(c, 1, 2, 1, 1, 7);
  EXPECT_EQ(L.E, 0);
  EXPECT_EQ(L.L0, 5);
  EXPECT_EQ(L.level(5.0), 0);
  // Component 2 of an interleaved array (stride 2).
  const double p[] = {0, 0, 0, 0, 1, 100, 2, 300};
  // The pointer starts at the second component and the stride skips the first. Step 1 then holds
  // 100 and 300, so E = 4 - trunc(2.30) = 2 and the base is 100 * 10^2.
  L = qxb::mapLevels(p + 1, 2, 2, 1, 1, 4);
  EXPECT_EQ(L.E, 2);  // span 200
  EXPECT_EQ(L.L0, 10000);
  // Levels beyond 32 bits saturate.
  const double big[] = {0, 0, 0, 1e30};
  // A span of 1e30 with 20 digits gives E = 20 - 30 = -10, so the top value would be level 1e20.
  // It is held at the largest 32-bit integer instead of wrapping round.
  L = qxb::mapLevels(big, 1, 2, 1, 1, 20);
  EXPECT_EQ(L.level(1e30), 2147483647);
}

// One run to check: its ranges, which fix the run kind and so the set of planes, and its number of
// passes.
struct KindCase {
  double rx, ry;
  int npass;
};

TEST(QxbMapFiles, BlocksAndEndRecordsByKindAndPassCount) {
  const KindCase cases[] = {{1.55, 0, 1},    {1.55, 0, 3},    {0, 1.55, 2},
                            {1.55, 1.55, 2}, {1.55, 1.55, 3}, {1.55, 1.55, 4}};
  for (const KindCase& c : cases) {
    QxbRun r(xzInput(c.npass, c.rx, c.ry));
    r.upTo("run_init");
    qxb::QxbState& s = r.s;
    paintAll(s);
    // The order is that of a real run: the passes, the call with 0 after the last one, and the end
    // records last, so that " c" closes the files after their final block.
    for (int p = 1; p <= c.npass; ++p) qxb::GRPDRW(s, p);
    qxb::GRPDRW(s, 0);
    qxb::END_RECORDS(s);
    const bool x = c.rx > 0, y = c.ry > 0, three = x && y;
    const std::string what =
        std::to_string(c.rx) + " " + std::to_string(c.ry) + " " + std::to_string(c.npass);
    // The planes follow from the axes present. The two diagonal cuts at 45 and 135 degrees need
    // both axes, so they appear in 3-D runs alone.
    std::vector<std::string> planes;
    if (x) planes.push_back("xz");
    if (y) planes.push_back("yz");
    if (three) planes.insert(planes.end(), {"z045", "z135"});
    for (const std::string& q : planes) {
      // Intensity and absorption get a block for each pass, and one more for the whole run once
      // there are at least two passes: one pass gives 1 block, three passes give 4.
      for (const char* p : {"i_", "a_"})
        EXPECT_EQ(blocks(r.dir.file(p + q + ".out")), c.npass + (c.npass >= 2 ? 1 : 0))
            << what << p << q;
      // Material, n and k do not change from pass to pass, so they are written once whatever the
      // pass count.
      for (const char* p : {"m_", "n_", "k_"})
        EXPECT_EQ(blocks(r.dir.file(p + q + ".out")), 1) << what;
      for (const char* p : {"i_", "a_", "m_", "n_", "k_"})
        EXPECT_EQ(linesOf(r.dir.file(p + q + ".out")).back(), " c") << what << p << q;
    }
    if (three) {
      // xy steps: 1 and 2 (last of layer 1) and 4 (last of layer 2).
      for (const char* p : {"i_", "a_", "m_", "n_", "k_"}) {
        // The xy maps hold one block for each mapped step and not for each pass, so the count
        // stays at 3 for two, three and four passes.
        EXPECT_EQ(blocks(r.dir.file(std::string(p) + "xy.out")), 3) << what << p;
        EXPECT_EQ(linesOf(r.dir.file(std::string(p) + "xy.out")).back(), " c");
      }
      const std::string f = r.dir.file("i_xy_f.out"), b = r.dir.file("i_xy_b.out");
      // The separate forward map needs at least three passes and the backward map at least four;
      // below that the files hold no block. The forward file also ends without the " c" record, as
      // checked next.
      EXPECT_EQ(blocks(f), c.npass >= 3 ? 3 : 0) << what;
      EXPECT_EQ(blocks(b), c.npass >= 4 ? 3 : 0) << what;
      if (c.npass >= 3) EXPECT_NE(linesOf(f).back(), " c");
      EXPECT_EQ(linesOf(r.dir.file("m_xy.out"))[0],
                "        16        16    1.5500    1.5500         0         0");
    }
    // FAR is not called in this test, so the far-field file holds nothing but its end record.
    EXPECT_EQ(qxtest::readFile(r.dir.file("i_far.out")), " c\n") << what;
  }
}

TEST(QxbMapFiles, CoherentEndOfRunIntensityBySelector) {
  // F = 1 + 0i, B = -1 + 0i at every cell: |F + B|^2 = 0, |F - B|^2 = 4,
  // half |(F + B)^2 + (F - B)^2| = 2; i_xy_f and i_xy_b get |F|^2, |B|^2.
  const struct {
    // The selector picks how the summed forward and backward fields combine. With F = 1 and B = -1
    // the three rules give 2, 0 and 4, so a mix-up between them cannot pass unnoticed.
    int sel;
    double want;
  } cases[] = {{1, 2.0}, {2, 0.0}, {3, 4.0}};
  for (const auto& c : cases) {
    HeaderValues h;
    h.npass = 4;
    h.coherent = c.sel;
    h.range_x = h.range_y = 1.55;
    h.grid = 0.1;
    h.wy = 4;
    QxbRun r(inputText(h, material(1.13), "", "", layer(1, 2, 0.2)));
    r.upTo("run_init");
    qxb::QxbState& s = r.s;
    for (int k = 0; k <= s.steps.NZSTEP; ++k)
      for (int j = 1; j <= s.grid.NY; ++j)
        for (int i = 1; i <= s.grid.NX; ++i) {
          // Component 1 is the sum of the forward passes and component 2 that of the backward
          // passes.
          s.results.FLD_SUM(1, i, j, k) = {1.0, 0.0};
          s.results.FLD_SUM(2, i, j, k) = {-1.0, 0.0};
        }
    qxb::GRPDRW(s, 0);
    for (int k = 1; k <= s.steps.NZSTEP; ++k) {
      EXPECT_EQ(s.results.INT_STEP(3, 4, k), c.want) << c.sel;
      // The same call refills INT_PASS with |F|^2 and |B|^2, which feed the separate forward and
      // backward xy maps.
      EXPECT_EQ(s.results.INT_PASS(1, 3, 4, k), 1.0);
      EXPECT_EQ(s.results.INT_PASS(2, 3, 4, k), 1.0);
    }
    // Constant maps: E = 0 and the base is the value itself.
    EXPECT_EQ(linesOf(r.dir.file("i_xy_f.out"))[0].substr(40), "         0         1");
  }
}

// ---- Far field ---------------------------------------------------------------

std::vector<double> randomField(long n, unsigned seed) {
  // A fixed seed makes the field the same on each run; seeds 1 and 2 give unrelated real and
  // imaginary parts.
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> v(static_cast<std::size_t>(n));
  for (double& x : v) x = u(g);
  return v;
}

TEST(QxbFarField, LineByLineTransformAgreesWithThePaddedGrid) {
  using T = qx::Transform2D;
  const struct {
    int NX, NY;
    qxb::RunKind kind;
  } cases[] = {
      {16, 16, qxb::RunKind::ThreeD}, {32, 1, qxb::RunKind::XZ}, {1, 32, qxb::RunKind::YZ}};
  const int PADF = 8;
  for (const auto& c : cases) {
    const long n = static_cast<long>(c.NX) * c.NY;
    const auto re = randomField(n, 1), im = randomField(n, 2);
    // Both directions are padded, even the one with a single cell: the x-z case has 256 x 8 cells
    // and the y-z case 8 x 256.
    qx::FArray<qxb::cplx, 2> B(PADF * c.NX, PADF * c.NY), S(PADF * c.NX, PADF * c.NY);
    T plan;
    if (c.kind == qxb::RunKind::ThreeD)
      plan = T::plan2d(B.data(), PADF * c.NX, PADF * c.NY, T::Backward);
    // In an x-z run the field fills one row, so a single transform of length 256 is enough.
    if (c.kind == qxb::RunKind::XZ) plan = T::plan1d(B.data(), PADF * c.NX, T::Backward);
    // The y-z samples lie one row apart in memory. A row of the padded array has PADF * 1 = 8
    // cells, hence the stride of PADF.
    if (c.kind == qxb::RunKind::YZ)
      plan = T::plan1dStrided(B.data(), PADF * c.NY, PADF, T::Backward);
    std::vector<double> fr(n), fi(n), lr(n), li(n);
    std::vector<qxb::cplx> tmp(n);
    ASSERT_EQ(qxb::farWindowFull(re.data(), im.data(), c.NX, c.NY, PADF, c.kind, B, S, plan,
                                 fr.data(), fi.data()),
              0);
    ASSERT_EQ(qxb::farWindowLines(re.data(), im.data(), c.NX, c.NY, PADF, tmp.data(), lr.data(),
                                  li.data()),
              0);
    double peak = 0;
    for (long k = 0; k < n; ++k) {
      EXPECT_NEAR(fr[k], lr[k], 1e-12);
      EXPECT_NEAR(fi[k], li[k], 1e-12);
      // The peak guards against two arrays that agree only because both are near zero.
      peak = std::max(peak, std::hypot(fr[k], fi[k]));
    }
    EXPECT_GT(peak, 0.1);
    // The centre sample is the plain sum of the field over sqrt(M1 M2).
    double sr = 0;
    for (long k = 0; k < n; ++k) sr += re[k];
    // Zero-based index of cell (NX/2 + 1, NY/2 + 1), the zero direction: 8 + 8 * 16 = 136 for the
    // 16 x 16 case. There the phase factors are 1, so the sum of the input can be checked without
    // a transform.
    const long centre = (c.NX / 2) + static_cast<long>(c.NY / 2) * c.NX;
    // The divisor uses the padded size in both directions, also for 2-D runs: 128 for 16 x 16
    // cells, sqrt(256 * 8) = 45.25 for the other two.
    EXPECT_NEAR(fr[centre], sr / std::sqrt(double(PADF * c.NX) * PADF * c.NY), 1e-12);
  }
}

// A Gaussian beam of waist w in FPROP travelling towards the direction sines
// a0, b0: exp(-i K0 (a0 x + b0 y)), since a field advances by exp(-i phi).
void tiltedBeam(qxb::QxbState& s, double a0, double b0, double w = 1.2e-6) {
  const qxb::Grid& g = s.grid;
  // FAR leaves the far-field step in DX and DY. Setting the lateral steps again first lets a test
  // call this helper between two FAR calls; without it the beam would be laid out on the wrong
  // scale.
  qxb::SET_DXDY(s);
  for (int j = 1; j <= g.NY; ++j)
    for (int i = 1; i <= g.NX; ++i) {
      // A run with a single row has no y offset, so `b0` has no effect there.
      const double x = (i - g.IC) * g.DX, y = g.NY > 1 ? (j - g.JC) * g.DY : 0.0;
      const double env = std::exp(-(x * x + y * y) / (w * w));
      const qxb::cplx v = env * std::exp(qxb::cplx(0, -s.run.K0 * (a0 * x + b0 * y)));
      s.fields.FPROP_RE(i, j) = v.real();
      s.fields.FPROP_IM(i, j) = v.imag();
    }
}

// Index of the largest value of a row record.
long peakOf(const std::string& row) {
  // The index counts from 0 and belongs to the first of several equal maxima, as the comparison is
  // strict. An empty row gives -1.
  std::istringstream in(row);
  long v, best = -1, at = -1, k = 0;
  while (in >> v) {
    if (v > best) best = v, at = k;
    ++k;
  }
  return at;
}

TEST(QxbFarField, TiltedBeamPeaksAtItsDirectionSine) {
  // 3-D, 64 x 64 cells of 6.35 / 63 um, top and exit medium n = 1.5; the
  // incident beam of the run at theta = asin(0.2) carries a = n sin(theta)
  // = 0.3 along x.
  HeaderValues h;
  h.npass = 1;
  h.theta = std::asin(0.2) * 180 / M_PI;
  h.range_x = h.range_y = 6.35;
  h.grid = 0.1;
  h.wy = 4;
  QxbRun r(inputText(h, material(1.5), "", "", layer(1, 2, 0.2)));
  r.upTo("run_init");
  qxb::QxbState& s = r.s;
  ASSERT_EQ(s.grid.NX, 64);
  // The lateral step is worked out before FAR, because afterwards `grid.DX` holds the step in
  // direction sines.
  const double DX = s.grid.DX_UM * 1e-6;
  // The arguments after the state are the direction (1 forward, 2 backward), the step and the
  // pass. The field is the incident beam as run_init leaves it in this test.
  qxb::FAR(s, 1, s.steps.NZSTEP, 1);
  const double DXF = s.grid.DX;
  // Wavelength over padded width: 0.6328 / (0.100794 * 512) = 0.01226 per cell.
  EXPECT_NEAR(DXF, 0.6328e-6 / (DX * 8 * 64), 1e-15);
  int bi = 0, bj = 0;
  double best = -1;
  for (int j = 1; j <= s.grid.NY; ++j)
    for (int i = 1; i <= s.grid.NX; ++i)
      if (s.results.FAR_SUM_F(i, j) > best) best = s.results.FAR_SUM_F(i, j), bi = i, bj = j;
  // 0.3 lies about 24.5 cells from the centre, between two samples, so the peak may be off by up
  // to one step.
  EXPECT_NEAR((bi - s.grid.IC) * DXF, 0.3, DXF);
  EXPECT_EQ(bj, s.grid.JC);
  // Every window direction propagates in n = 1.5: mx = 64, 63 x 63 values.
  const auto far = linesOf(r.dir.file("i_far.out"));
  // One header and 63 rows. The window reaches 31 cells to either side of the centre, up to a
  // direction sine of about 0.38, well below 1.5.
  ASSERT_EQ(far.size(), 64u);
  EXPECT_EQ(far[0].substr(0, 40), "        63        63       2.0       2.0");
  EXPECT_EQ(far[0].substr(50), "         0");
  // Row of JC, value index of the peak: I1 = IC - 31.
  EXPECT_EQ(peakOf(far[1 + (bj - s.results.FAR_J1)]), bi - s.results.FAR_I1);
}

TEST(QxbFarField, TwoDimensionalRowsAreDoubledAndTheBackwardBlockComesFirstWithThreePasses) {
  QxbRun r(xzInput(3, 3.15));  // 64 cells of 0.05 um
  r.upTo("run_init");
  qxb::QxbState& s = r.s;
  paintAll(s);
  const int NZ = s.steps.NZSTEP, IC = s.grid.IC;
  tiltedBeam(s, 0.3, 0.0);
  qxb::FAR(s, 1, NZ, 1);
  EXPECT_EQ(qxtest::readFile(r.dir.file("i_far.out")), "");  // pass 1 < NPASS - 1
  tiltedBeam(s, -0.2, 0.0);
  // Pass 2 runs backward and is taken at step 1, the top of the stack, while the forward passes
  // are taken at the last step. Its different tilt of -0.2 makes the two blocks easy to tell
  // apart.
  qxb::FAR(s, 2, 1, 2);
  tiltedBeam(s, 0.3, 0.0);
  qxb::FAR(s, 1, NZ, 3);
  const auto far = linesOf(r.dir.file("i_far.out"));
  // Two blocks of a header and two equal rows, so the data rows are at 1, 2 and 4, 5.
  ASSERT_EQ(far.size(), 6u);
  EXPECT_EQ(far[0].substr(10, 30), "         2       2.0       2.0");
  EXPECT_EQ(far[1], far[2]);
  EXPECT_EQ(far[4], far[5]);
  const double DXF = s.grid.DX;
  const long n1 = std::stol(far[0].substr(0, 10));
  // The row is centred on IC, so its first cell follows from its length: 63 values would start at
  // IC - 31. With a step of about 0.0247 the peaks lie near 8 cells below and 12 cells above the
  // centre.
  const long I1 = IC - n1 / 2;
  // Backward block (pass 2) first, its peak at -0.2; then the forward sum
  // of passes 1 and 3 at +0.3.
  EXPECT_NEAR((I1 + peakOf(far[1]) - IC) * DXF, -0.2, DXF);
  EXPECT_NEAR((I1 + peakOf(far[4]) - IC) * DXF, 0.3, DXF);
  // A y-z run: two levels per row.
  QxbRun ry(xzInput(1, 0, 3.15));
  ry.upTo("run_init");
  tiltedBeam(ry.s, 0.0, 0.0);
  qxb::FAR(ry.s, 1, ry.s.steps.NZSTEP, 1);
  const auto fy = linesOf(ry.dir.file("i_far.out"));
  ASSERT_GE(fy.size(), 2u);
  EXPECT_EQ(fy[0].substr(0, 10), "         2");
  std::istringstream row(fy[1]);
  long v1, v2;
  row >> v1 >> v2;
  EXPECT_EQ(v1, v2);
  // A field without power writes nothing.
  QxbRun rz(xzInput(1));
  rz.upTo("run_init");
  rz.s.fields.FPROP_RE.fill(0.0);
  rz.s.fields.FPROP_IM.fill(0.0);
  qxb::FAR(rz.s, 1, rz.s.steps.NZSTEP, 1);
  EXPECT_EQ(qxtest::readFile(rz.dir.file("i_far.out")), "");
}

// ---- Material inflows, summary ---------------------------------------------

TEST(QxbMaterialInflows, StepsCountedByDirectionAndRunTotals) {
  const int NZ = 4, NMAT = 2, NPASS = 4;
  qx::FArray<int, 1> layer(qx::Range(0, NZ)), used(qx::Range(0, NMAT));
  const int lay[] = {0, 1, 1, 2, 2};
  for (int s = 0; s <= NZ; ++s) layer(s) = lay[s];
  used(0) = 0, used(1) = 1, used(2) = 1;
  qx::FArray<double, 3> A(NPASS, qx::Range(0, NMAT), qx::Range(0, NZ)), Z1 = A, Z2 = A;
  qx::FArray<double, 3> M(qx::Range(0, NPASS), qx::Range(0, NMAT), qx::Range(0, 2));
  for (int p = 1; p <= NPASS; ++p)
    for (int m = 0; m <= NMAT; ++m)
      for (int s = 0; s <= NZ; ++s) {
        // Powers of two give each step its own bit, so a sum shows exactly which steps were
        // counted. Z1 is shifted by eight bits, so an entry taken from the wrong array shows up at
        // once.
        A(p, m, s) = 1;
        Z2(p, m, s) = 1 << s;
        Z1(p, m, s) = 1 << (s + 8);
      }
  // Odd passes run forward (1) and even ones backward (-1).
  for (int p = 1; p <= NPASS; ++p)
    ASSERT_EQ(qxb::materialInflowsOfPass(p, p % 2 ? 1 : -1, NZ, NMAT, layer, used, A, Z1, Z2, M),
              0);
  // Forward: -z inflow at steps 0, 1, 3; +z at 1, 3, 4.  Backward: both at 0, 2, 4.
  EXPECT_EQ(M(1, 1, 0), 5);
  // In the layer row 0, 1, 1, 2, 2 the steps 0, 1 and 3 are the first of their layers, and the
  // steps 0, 2 and 4 of a backward pass are the last.
  EXPECT_EQ(M(1, 1, 1), 1 + 2 + 8);
  EXPECT_EQ(M(1, 1, 2), (2 + 8 + 16) << 8);
  EXPECT_EQ(M(2, 2, 1), 1 + 4 + 16);
  EXPECT_EQ(M(2, 2, 2), 21 << 8);
  EXPECT_EQ(M(1, 0, 0), 0);  // material 0 unused
  // The totals are written into row 0 of the array, so the coherent case needs its own copy taken
  // before the first call.
  qx::FArray<double, 3> C = M;
  qxb::materialInflowTotals(NPASS, NMAT, false, used, M);
  EXPECT_EQ(M(0, 1, 0), 20);
  // Forward passes count positive and backward ones negative: passes 1 and 3 give 11, passes 2 and
  // 4 give 21. Absorption is a plain sum, 4 * 5 = 20, and stays so in the coherent case.
  EXPECT_EQ(M(0, 1, 1), 2 * (11 - 21));
  qxb::materialInflowTotals(NPASS, NMAT, true, used, C);
  EXPECT_EQ(C(0, 1, 0), 20);
  EXPECT_EQ(C(0, 1, 1), 11 - 21);  // passes 3 and 4 only
  EXPECT_EQ(C(0, 0, 1), 0);
}

TEST(QxbSummary, TransmittedReflectedAbsorbedByMode) {
  const struct {
    int npass;
    bool coherent;
    float T, R, A;
  } cases[] = {{3, false, 0.625f, 0.25f, 0.1171875f},
               {4, true, 0.125f, 0.0625f, 0.15625f},
               {1, false, 0.5f, 0.0f, 0.0390625f},
               {1, true, 0.5f, 0.0f, 0.0390625f}};
  for (const auto& c : cases) {
    qx::FArray<double, 1> T(c.npass);
    qx::FArray<double, 2> A(c.npass, qx::Range(0, 4));
    // Transmissions are powers of two and the absorption is 1/128, so the sums are exact in single
    // precision and can be compared with EXPECT_EQ.
    for (int p = 1; p <= c.npass; ++p) T(p) = 1.0 / (1 << p);
    A.fill(0.0078125);
    // Incoherent runs add up the odd passes for T and the even ones for R: 1/2 + 1/8 = 0.625 and
    // 1/4. Coherent runs with 4 passes take the last two alone, 1/8 and 1/16. Absorption sums over
    // passes and steps 0 to 4, here 15/128 for three passes.
    const qxb::SummaryValues v = qxb::summaryValues(c.npass, 4, c.coherent, T, A);
    EXPECT_EQ(v.T, c.T);
    EXPECT_EQ(v.R, c.R);
    EXPECT_EQ(v.A, c.A);
    EXPECT_EQ(v.total, (c.T + c.R) + c.A);
  }
}

TEST(QxbSummary, SummaryFileAndReportLines) {
  QxbRun r(xzInput(3));
  r.upTo("run_init");
  qxb::QxbState& s = r.s;
  for (int p = 1; p <= 3; ++p) {
    s.results.PASS_T(p) = 1.0 / (1 << p);
    for (int k = 0; k <= 4; ++k) s.results.STEP_ABS(p, k) = 0.0078125;
  }
  // Row 0 holds the run totals of a material: absorption, -z inflow and +z flow. Material 2 is
  // left at zero and must still get its three columns.
  s.results.MATREP(0, 1, 0) = 0.01;
  s.results.MATREP(0, 1, 1) = 0.5;
  s.results.MATREP(0, 1, 2) = -0.25;
  qxb::SUMMARY(s);
  const std::string head =
      " Transmitted   Reflected    Absorbed       Total /Absorbed_M01   Inflow_-z  Outflow_+z"
      " /Absorbed_M02   Inflow_-z  Outflow_+z";
  const std::string values =
      "  6.2500E-01  2.5000E-01  1.1719E-01  9.9219E-01    1.0000E-02  5.0000E-01 -2.5000E-01"
      "    0.0000E+00  0.0000E+00  0.0000E+00";
  EXPECT_EQ(qxtest::readFile(r.dir.file("qxb1.out")), head + "\n" + values + "\n");
  EXPECT_NE(r.report().find("\n\n" + head + "\n" + values + "\n"), std::string::npos);
  // Both used materials are listed for the report, in the order of the columns above.
  EXPECT_EQ(s.results.NREP, 2);
  EXPECT_EQ(s.results.MAT_REPLIST(1), 1);
  EXPECT_EQ(s.results.MATREP_FLOW(1, 2), -0.25);
  // No far-field plan may be left after SUMMARY.
  EXPECT_FALSE(s.fields.PLAN_FAR.valid());
}

// ---- Viewer start ------------------------------------------------------------

TEST(QxbViewer, CommandTextThroughTheRecordingSeam) {
  // Without a usable first argument the file name follows the run kind; "other" falls back to
  // qxb_xz but its second argument is kept. Arguments are padded or cut to ten characters, as
  // 345678901234 shows. "bch" and an absent viewer file both suppress the start.
  const struct {
    std::vector<std::string> args;
    double rx, ry;
    bool viewer_file;
    const char* want;  // nullptr: nothing started
  } cases[] = {
      {{}, 1.55, 0, true, "start qxcnt.exe qxb_xz 1 0          0         "},
      {{}, 0, 1.55, true, "start qxcnt.exe qxb_yz 1 0          0         "},
      {{"i_yz"}, 1.55, 0, true, "start qxcnt.exe i_yz 1                      "},
      {{"i_xz", "12", "345678901234"},
       1.55,
       0,
       true,
       "start qxcnt.exe i_xz 1 12         3456789012"},
      {{"other", "a"}, 1.55, 0, true, "start qxcnt.exe qxb_xz 1 a                    "},
      {{"bch"}, 1.55, 0, true, nullptr},
      {{}, 1.55, 0, false, nullptr},
  };
  for (const auto& c : cases) {
    QxbRun r(xzInput(1, c.rx, c.ry));
    r.upTo("run_init");
    // An empty file is enough, as the recording launcher stores the command text and runs nothing.
    if (c.viewer_file) qxtest::writeFile(r.dir.file("qxcnt.exe"), "");
    r.s.ctl.ARGS = c.args;
    qx::RecordingLauncher rec;
    qx::setViewerLauncher(&rec);
    qxb::VIEWER_START(r.s);
    // The launcher is a local object, so it is unset before the checks, which may leave the
    // function early and would otherwise keep a dangling pointer installed.
    qx::setViewerLauncher(nullptr);
    if (!c.want) {
      EXPECT_TRUE(rec.texts.empty());
      continue;
    }
    ASSERT_EQ(rec.texts.size(), 1u);
    EXPECT_EQ(rec.texts[0], c.want);
    // The fixed prefix has 16 characters. A name such as i_xz is two characters shorter than
    // qxb_xz, hence 44 against 46.
    EXPECT_EQ(rec.texts[0].size(), std::string(c.want).find("i_") == 16 ? 44u : 46u);
  }
}

}  // namespace

namespace {

// A memory limit that leaves no room for the padded grid selects the
// line-by-line far field; its block is the same.
TEST(QxbFarField, RunWithoutRoomForThePaddedGridWritesTheSameBlock) {
  HeaderValues h;
  h.npass = 1;
  h.range_x = h.range_y = 6.35;
  h.grid = 0.1;
  h.wy = 4;
  h.theta = 10;
  const std::string input = inputText(h, material(1.5), "", "", layer(1, 2, 0.2));
  QxbRun full(input), lines(input);
  full.upTo("run_init");
  double per_step = 0, far = 0;
  // The full run is set up first because its array sizes give the limit for the other one; `far`
  // receives the share of the padded far-field arrays.
  const double total = qxb::RUN_ARRAY_BYTES(full.s, &per_step, &far);
  // Half of the far-field share is withheld: too little for the padded grid, yet enough for the
  // remaining arrays. The limit has to be set before run_init, which makes the choice.
  lines.s.ctl.MEMORY_LIMIT = total - far / 2;
  lines.upTo("run_init");
  // Without these two checks both runs could take the same path and the comparison of the files
  // would prove nothing.
  ASSERT_FALSE(full.s.fields.FAR_REDUCED);
  ASSERT_TRUE(lines.s.fields.FAR_REDUCED);
  EXPECT_EQ(lines.s.fields.FARBUF.size(), 1u);
  qxb::FAR(full.s, 1, full.s.steps.NZSTEP, 1);
  qxb::FAR(lines.s, 1, lines.s.steps.NZSTEP, 1);
  // The two methods agree to rounding, and the files hold integer levels, so the text has to be
  // identical.
  EXPECT_EQ(qxtest::readFile(lines.dir.file("i_far.out")),
            qxtest::readFile(full.dir.file("i_far.out")));
  // Rules out that the files are equal merely because neither run wrote a block.
  EXPECT_GT(qxtest::readFile(full.dir.file("i_far.out")).size(), 100u);
}

}  // namespace
