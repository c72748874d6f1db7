// Permittivity phase: material maps, margins, the permittivity spectra in
// "eps.out" and the convolution matrices of the layers.
#include <algorithm>
#include <cmath>

#include "level_scale.h"
#include "qxr_testing.h"
#include "constants.h"

using namespace qxrtest;
using qxr::cplx;

namespace {

const double PI = qx::qxr_const::PI;

// A state read from a fixture folder with the front phases run.
struct FrontRun {
  TempDir dir;
  std::unique_ptr<ReadState> r;
  explicit FrontRun(const std::string& fixture) {
    copyFolder(std::string(QX_FIXTURES) + "/qxr/" + fixture, dir);
    r = std::make_unique<ReadState>(dir.path());
    runFront(r->s);
  }
  qxr::QxrState& s() { return r->s; }
};

// Direct discrete Fourier transform of a grid function f(i, j) with sign
// -1 about the centre point (IC, JC), divided by the number of points.
template <class F>
cplx dft(const qxr::QxrState& s, int m, int n, F f) {
  cplx sum = 0;
  for (int j = 1; j <= s.grid.NY; ++j)
    for (int i = 1; i <= s.grid.NX; ++i) {
      const double ph =
          -2 * PI *
          (double(m) * (i - s.grid.IC) / s.grid.NX + double(n) * (j - s.grid.JC) / s.grid.NY);
      sum += f(i, j) * cplx(std::cos(ph), std::sin(ph));
    }
  return sum / double(s.grid.NX * s.grid.NY);
}

cplx epsOf(const qxr::QxrState& s, int mat) {
  const cplx nk(s.st.MAT_N(mat), -s.st.MAT_K(mat));
  return nk * nk;
}

std::vector<long long> parseRow(const std::string& line) {
  std::vector<long long> v;
  std::istringstream in(line);
  long long x;
  while (in >> x) v.push_back(x);
  return v;
}

// A small hand-made state for the grid loops: NX x NY cells, one layer.
void smallState(qxr::QxrState& s, int NX, int NY) {
  s.grid.NX = NX;
  s.grid.NY = NY;
  s.grid.IC = NX / 2 + 1;
  s.grid.JC = NY / 2 + 1;
  s.grid.WIN_I1 = s.grid.WIN_J1 = 1;
  s.grid.WIN_I2 = NX;
  s.grid.WIN_J2 = NY;
  s.st.NL = 1;
  s.st.NMAT = 3;
  s.st.LAY_BG.allocate(qx::Range(0, 2));
  s.st.LAY_BG(1) = 1;
  s.st.ELEM_LIST.allocate(qx::Range(1, 100), qx::Range(0, 2));
  s.st.EL_MAT.allocate(qx::Range(-1000, 10000));
  s.st.ELEM_LIST(1, 1) = 1;  // position 1: element 1 of material 2
  s.st.EL_MAT(1) = 2;
  s.st.ELEM_LIST(2, 1) = 2;  // position 2: element 2 of material 3
  s.st.EL_MAT(2) = 3;
  s.maps.POSMAP.allocate(qx::Range(NX), qx::Range(NY));
  s.maps.MATMAP.allocate(qx::Range(0, NX + 1), qx::Range(0, NY + 1), qx::Range(0, 2));
  s.maps.MRG_EXT.allocate(qx::Range(NX), qx::Range(NY), qx::Range(1));
}

}  // namespace

TEST(QxrPermittivity, EpsOutOfALamellarGrating) {
  FrontRun f("lamellar");
  auto& s = f.s();
  qxr::END_STAGE(s);
  ASSERT_EQ(s.harm.MX, 3);
  ASSERT_EQ(s.grid.NX, 16);
  // Grating layer: cells 6..12 of 16 (centred on IC = 9) hold n = 1.7,
  // k = 0.1, the others air.  The spectrum of such a box is the Dirichlet
  // kernel: c_m = eps_air [m = 0] + d sin(7 pi m / 16) / (16 sin(pi m / 16)).
  const cplx d = cplx(1.7, -0.1) * cplx(1.7, -0.1) - 1.0;
  for (int i = 1; i <= 16; ++i)
    ASSERT_EQ(s.maps.MATMAP(i, 1, 1), (i >= 6 && i <= 12) ? 1 : 0) << "cell " << i;
  const auto lines = readLines(f.dir.file("eps.out"));
  ASSERT_EQ(lines.size(), 7u);
  // DIGITS = 1 + 4; the largest coefficient is |c_0| = 1.83, so E = 5.
  EXPECT_EQ(lines[0], "        13         2        12        12        -5         0");
  EXPECT_EQ(lines[1], lines[2]);
  const auto row = parseRow(lines[1]);
  ASSERT_EQ(row.size(), 13u);
  for (int m = -6; m <= 6; ++m) {
    const cplx c = m == 0 ? 1.0 + d * (7.0 / 16)
                          : d * (std::sin(7 * PI * m / 16) / (16 * std::sin(PI * m / 16)));
    const double v = 1e5 * std::abs(c);
    const long long expect = static_cast<long long>(v);
    EXPECT_NEAR(row[m + 6], expect, (v - std::floor(v) < 1e-6 || std::ceil(v) - v < 1e-6) ? 1 : 0)
        << "m = " << m;
  }
  // Uniform air layer: c_0 = 1, every other coefficient 0.
  EXPECT_EQ(lines[3], "        13         2        12        12        -5         0");
  EXPECT_EQ(lines[4], " 0 0 0 0 0 0 100000 0 0 0 0 0 0");
  EXPECT_EQ(lines[5], lines[4]);
  EXPECT_EQ(lines[6], " c");
  EXPECT_EQ(s.layers.LAYER_KIND(1), 1);
  EXPECT_EQ(s.layers.LAYER_KIND(2), 0);
}

TEST(QxrPermittivity, ConvolutionMatricesOfAnAsymmetricLayerAreItsDirectTransform) {
  FrontRun f("triangle");
  auto& s = f.s();
  ASSERT_EQ(s.harm.MX, 2);
  ASSERT_EQ(s.harm.MY, 2);
  ASSERT_EQ(s.harm.NH, 25);
  const int L = 2;
  auto eps = [&](int i, int j) { return epsOf(s, s.maps.MATMAP(i, j, L)); };
  auto inv = [&](int i, int j) { return 1.0 / epsOf(s, s.maps.MATMAP(i, j, L)); };
  // The triangle makes orders +m and -m differ.
  const cplx c10 = dft(s, 1, 0, eps), cm10 = dft(s, -1, 0, eps);
  const cplx c01 = dft(s, 0, 1, eps), c0m1 = dft(s, 0, -1, eps);
  ASSERT_GT(std::abs(c10 - cm10), 1e-3);
  ASSERT_GT(std::abs(c01 - c0m1), 1e-3);
  ASSERT_GT(std::abs(c10 - std::conj(cm10)), 1e-3);
  double worst = 0, worst_inv = 0;
  for (int c = 1; c <= s.harm.NH; ++c)
    for (int r = 1; r <= s.harm.NH; ++r) {
      const int dm = s.harm.HARM_M(r) - s.harm.HARM_M(c), dn = s.harm.HARM_N(r) - s.harm.HARM_N(c);
      worst = std::max(worst, std::abs(s.layers.CONV_EPS(r, c, L) - dft(s, dm, dn, eps)));
      worst_inv = std::max(worst_inv, std::abs(s.layers.CONV_INV(r, c, L) - dft(s, dm, dn, inv)));
    }
  EXPECT_LT(worst, 1e-12);
  EXPECT_LT(worst_inv, 1e-12);
  // Harmonic r = 1 is (m, n) = (-2, -2); entry (1, 2) is coefficient (-1, 0).
  EXPECT_EQ(s.harm.HARM_M(1), -2);
  EXPECT_EQ(s.harm.HARM_M(2), -1);
  EXPECT_LT(std::abs(s.layers.CONV_EPS(1, 2, L) - cm10), 1e-12);
  EXPECT_LT(std::abs(s.layers.CONV_EPS(2, 1, L) - c10), 1e-12);
  EXPECT_EQ(s.layers.LAYER_KIND(L), 1);
  EXPECT_EQ(s.layers.LAYER_KIND(1), 0);
  EXPECT_EQ(s.layers.LAYER_KIND(3), 0);
  // "eps.out": the 3-D block of this layer holds the levels of every
  // coefficient in rows n = -4..4, columns m = -4..4.
  const auto lines = readLines(f.dir.file("eps.out"));
  ASSERT_EQ(lines.size(), 30u);
  const auto head = parseRow(lines[10]);
  ASSERT_EQ(head.size(), 6u);
  EXPECT_EQ(head[5], 0);
  EXPECT_EQ(head[0], 9);
  EXPECT_EQ(head[1], 9);
  EXPECT_EQ(head[2], 8);
  EXPECT_EQ(head[3], 8);
  const int E = static_cast<int>(-head[4]);
  double M = 0;
  for (int n = -4; n <= 4; ++n)
    for (int m = -4; m <= 4; ++m) M = std::max(M, std::abs(dft(s, m, n, eps)));
  EXPECT_EQ(E, s.hdr.DIGITS - static_cast<int>(std::log10(M)));
  for (int n = -4; n <= 4; ++n) {
    const auto row = parseRow(lines[11 + n + 4]);
    ASSERT_EQ(row.size(), 9u);
    for (int m = -4; m <= 4; ++m) {
      const double v = double(qxr::POW10_SINGLE(E)) * std::abs(dft(s, m, n, eps));
      EXPECT_NEAR(row[m + 4], static_cast<long long>(v), 1) << "m = " << m << ", n = " << n;
    }
  }
}

TEST(QxrPermittivity, HalfSpaceMatricesUseTheRaisedIndex) {
  FrontRun f("triangle");
  auto& s = f.s();
  const int NL = s.st.NL;
  const cplx t = cplx(1.0 + 0.0010000000474974513, 0.0);
  for (int c = 1; c <= s.harm.NH; ++c)
    for (int r = 1; r <= s.harm.NH; ++r) {
      if (r == c) {
        EXPECT_EQ(s.layers.CONV_EPS(r, r, 0), t * t);
        EXPECT_EQ(s.layers.CONV_EPS(r, r, NL + 1), t * t);
        EXPECT_LT(std::abs(s.layers.CONV_INV(r, r, 0) * t * t - 1.0), 1e-15);
        EXPECT_EQ(s.layers.NN_WORK(r, r), cplx(1, 0));
      } else {
        EXPECT_EQ(s.layers.CONV_EPS(r, c, 0), cplx(0, 0));
        EXPECT_EQ(s.layers.CONV_INV(r, c, NL + 1), cplx(0, 0));
        EXPECT_EQ(s.layers.NN_WORK(r, c), cplx(0, 0));
      }
    }
  for (int j = 1; j <= s.grid.NY; ++j)
    for (int i = 1; i <= s.grid.NX; ++i) {
      EXPECT_EQ(s.maps.MATMAP(i, j, 0), s.inc.MAT_TOP);
      EXPECT_EQ(s.maps.MATMAP(i, j, NL + 1), s.inc.MAT_BOT);
    }
}

TEST(QxrPermittivity, MarginRampAndItsCornerSplit) {
  qxr::QxrState s;
  smallState(s, 12, 12);
  s.grid.WIN_I1 = s.grid.WIN_J1 = 4;  // margins three cells wide
  s.grid.WIN_I2 = s.grid.WIN_J2 = 9;
  s.grid.MRG_KMAX_X = 2;
  s.grid.MRG_KMAX_Y = 3;
  qxr::MARGIN_EXT(s, 1);
  const double q1 = double(1.0f / 3.0f), q2 = double(2.0f / 3.0f);
  struct Cell {
    int i, j;
    double v;
  };
  const Cell cells[] = {
      {1, 6, 2.0},     {2, 6, 2 * q2},  {3, 6, 2 * q1},  {4, 6, 0},  // low-x ramp
      {10, 6, 2 * q1}, {12, 6, 2.0},                                 // high-x ramp
      {6, 1, 3.0},     {6, 3, 3 * q1},  {6, 12, 3.0},    {6, 6, 0},  // y ramps, window
      {1, 1, 2.0},                       // corner, j >= i: the x ramp alone
      {2, 1, 3.0},                       // corner, j < i: the y ramp alone
      {3, 2, 3 * q2},  {11, 1, 2 * q2},  // i + j = NX lies on the high side
      {10, 1, 3.0},    {1, 10, 2.0},    {1, 11, 3 * q2}, {1, 12, 3.0}, {12, 12, 3.0},
  };
  for (const auto& c : cells) EXPECT_EQ(s.maps.MRG_EXT(c.i, c.j, 1), c.v) << c.i << ", " << c.j;
  // No cell carries the sum of both ramps.
  for (int j = 1; j <= 12; ++j)
    for (int i = 1; i <= 12; ++i) EXPECT_LE(s.maps.MRG_EXT(i, j, 1), 3.0);

  // x margins only (a y-less model): the ramp depends on i alone.
  qxr::QxrState x;
  smallState(x, 12, 1);
  x.grid.WIN_I1 = 5;
  x.grid.WIN_I2 = 8;
  x.grid.MRG_KMAX_X = 1;
  qxr::MARGIN_EXT(x, 1);
  const double ex[12] = {1.0, 0.75, 0.5, 0.25, 0, 0, 0, 0, 0.25, 0.5, 0.75, 1.0};
  for (int i = 1; i <= 12; ++i) EXPECT_EQ(x.maps.MRG_EXT(i, 1, 1), ex[i - 1]) << i;
}

TEST(QxrPermittivity, WindowEdgesRepeatTheirInnerNeighbours) {
  qxr::QxrState s;
  smallState(s, 8, 8);
  s.harm.MX = s.harm.MY = 1;
  s.maps.POSMAP.fill(0);
  for (int i = 1; i <= 8; ++i) s.maps.POSMAP(i, 1) = 1;  // element 1 on the first row only
  for (int j = 1; j <= 8; ++j) s.maps.POSMAP(8, j) = 2;  // element 2 on the last column only
  s.maps.POSMAP(3, 2) = 1;
  qxr::LAYER_MAP(s, 1);
  EXPECT_EQ(s.maps.MATMAP(5, 1, 1), 2);
  qxr::WIN_EDGE_Y(s, 1);
  qxr::WIN_EDGE_X(s, 1);
  for (int i = 2; i <= 7; ++i) EXPECT_EQ(s.maps.MATMAP(i, 1, 1), i == 3 ? 2 : 1) << i;
  for (int j = 1; j <= 8; ++j) EXPECT_EQ(s.maps.MATMAP(8, j, 1), s.maps.MATMAP(7, j, 1)) << j;
  EXPECT_EQ(s.maps.MATMAP(8, 4, 1), 1);  // the column element is gone
  EXPECT_EQ(s.maps.MATMAP(1, 2, 1), 1);
  EXPECT_EQ(s.maps.MATMAP(3, 1, 1), 2);  // row 1 repeats row 2

  // A window two rows high: both rows end with what row WIN_J2 had.
  qxr::QxrState t;
  smallState(t, 4, 6);
  t.grid.WIN_J1 = 3;
  t.grid.WIN_J2 = 4;
  t.maps.POSMAP.fill(0);
  for (int i = 1; i <= 4; ++i) t.maps.POSMAP(i, 3) = 1;
  t.maps.POSMAP(2, 4) = 2;
  qxr::LAYER_MAP(t, 1);
  qxr::WIN_EDGE_Y(t, 1);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(t.maps.MATMAP(i, 3, 1), i == 2 ? 3 : 1) << i;
    EXPECT_EQ(t.maps.MATMAP(i, 4, 1), i == 2 ? 3 : 1) << i;
  }
  // Margins: rows and columns outside the window copy the nearest window
  // cell along each axis; the corners take the window's corner cell.
  t.maps.MATMAP(1, 3, 1) = 2;
  qxr::MARGIN_MAP_Y(t, 1);
  t.grid.WIN_I1 = 2;
  t.grid.WIN_I2 = 3;
  qxr::MARGIN_MAP_X(t, 1);
  for (int j = 1; j <= 6; ++j) {
    EXPECT_EQ(t.maps.MATMAP(1, j, 1), t.maps.MATMAP(2, j, 1)) << j;
    EXPECT_EQ(t.maps.MATMAP(4, j, 1), t.maps.MATMAP(3, j, 1)) << j;
  }
  EXPECT_EQ(t.maps.MATMAP(1, 1, 1), t.maps.MATMAP(2, 3, 1));
  EXPECT_EQ(t.maps.MATMAP(4, 6, 1), t.maps.MATMAP(3, 4, 1));
  EXPECT_EQ(t.maps.MATMAP(2, 6, 1), 3);
}

TEST(QxrPermittivity, CellPermittivityAndItsInverse) {
  qxr::QxrState s;
  smallState(s, 2, 1);
  s.st.MAT_N.allocate(qx::Range(0, 3));
  s.st.MAT_K.allocate(qx::Range(0, 3));
  s.st.MAT_N(1) = 1;
  s.st.MAT_K(1) = 1;
  s.st.MAT_N(2) = 1.5;
  s.st.MAT_K(2) = 0;
  s.maps.MATMAP(1, 1, 1) = 1;
  s.maps.MATMAP(2, 1, 1) = 2;
  s.fft.FFTWORK.allocate(qx::Range(2), qx::Range(1));
  qxr::EPS_GRID(s, 1);
  EXPECT_EQ(s.fft.FFTWORK(1, 1), cplx(0, -2));
  EXPECT_EQ(s.fft.FFTWORK(2, 1), cplx(2.25, 0));
  qxr::INV_EPS_GRID(s, 1);
  EXPECT_EQ(s.fft.FFTWORK(1, 1), cplx(0, 0.5));
  EXPECT_EQ(s.fft.FFTWORK(2, 1).real(), 2.25 / (2.25 * 2.25));
  // With a margin the cell's k grows by its margin extinction.
  s.hdr.MARGIN = 0.1;
  s.maps.MRG_EXT(2, 1, 1) = 0.5;
  qxr::EPS_GRID(s, 1);
  EXPECT_EQ(s.fft.FFTWORK(2, 1), cplx(2.25 - 0.25, -1.5));
}

namespace {

// Lines of "eps.out" after the front phases and the end stage of a run
// read from a fresh folder.
struct EpsRun {
  TempDir dir;
  std::unique_ptr<ReadState> r;
  EpsRun(const Header& h, const std::vector<std::string>& mats,
         const std::vector<std::string>& elems, const std::vector<std::string>& layers) {
    writeFile(dir.file("qxr.dat"), qxrDat(h, mats, elems, layers));
    r = std::make_unique<ReadState>(dir.path());
    runFront(r->s);
    qxr::END_STAGE(r->s);
  }
  qxr::QxrState& s() { return r->s; }
  std::vector<std::string> lines() const { return readLines(dir.file("eps.out")); }
};

}  // namespace

TEST(QxrPermittivity, EpsOutBlockLayoutByKindOfRun) {
  // An air layer and a layer of n = 1.5: the only nonzero coefficient is
  // c(0, 0) = 1 or 2.25, and DIGITS = 3 + 4 gives E = 7 for both blocks.
  struct Case {
    const char* name;
    double HM, PX, PY;
    int MX, MY;
    const char* head;
    int rows, values;       // rows of a block, values per row
    bool allRows, allCols;  // every row (every value) shows order 0 along y (x)
  };
  const Case cases[] = {
      {"x-z, MY = 0", 1, 0.5, 0, 1, 0,
       "         5         2         4         4        -7         0", 2, 5, true, false},
      {"x-z, MY = 1", 1, 0.5, 0.5, 1, 1,
       "         5         2         4         4        -7         0", 2, 5, true, false},
      {"y-z, MX = 0", 2, 0, 1, 0, 3, "         2        13        12        12        -7         0",
       13, 2, false, true},
      {"y-z, MX = 1", 1, 0.3, 2, 1, 3,
       "         2        13        12        12        -7         0", 13, 2, false, true},
      {"three-dimensional", -4, 0.5, 0.5, 2, 2,
       "         9         9         8         8        -7         0", 9, 9, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Header h;
    h.HM = c.HM;
    h.PX = c.PX;
    h.PY = c.PY;
    h.DX = 0.05;
    EpsRun run(h, {material(1.5)}, {}, {layer(0, 0.1), layer(1, 0.1)});
    ASSERT_EQ(run.s().harm.MX, c.MX);
    ASSERT_EQ(run.s().harm.MY, c.MY);
    const auto ls = run.lines();
    ASSERT_EQ(ls.size(), static_cast<std::size_t>(2 * (1 + c.rows) + 1));
    for (int b = 0; b < 2; ++b) {
      const char* level = b == 0 ? "10000000" : "22500000";
      const std::size_t at = static_cast<std::size_t>(b * (1 + c.rows));
      EXPECT_EQ(ls[at], c.head);
      for (int r = 0; r < c.rows; ++r) {
        std::string expect;
        for (int v = 0; v < c.values; ++v) {
          const bool centre = (c.allRows || r == c.rows / 2) && (c.allCols || v == c.values / 2);
          expect += std::string(" ") + (centre ? level : "0");
        }
        EXPECT_EQ(ls[at + 1 + static_cast<std::size_t>(r)], expect)
            << "block " << b + 1 << ", row " << r;
      }
    }
    EXPECT_EQ(ls.back(), " c");
  }
}

TEST(QxrPermittivity, EpsOutRowsOfAYzRunHoldTheOrdersAlongY) {
  // A patterned layer of a y-z run: row n of its block holds the level of
  // c(0, n) twice, n = -2MY..2MY from the first row.
  Header h;
  h.HM = 2;
  h.PX = 0;
  h.PY = 1;
  h.DX = 0.05;
  EpsRun run(h, {material(1.5, 0.1)}, {element(1, 0, 2, 0.5, 0.5, 1.0, 1.0)},
             {layer(0, 0.1, {1}), layer(1, 0.1)});
  auto& s = run.s();
  ASSERT_EQ(s.harm.MX, 0);
  ASSERT_EQ(s.harm.MY, 3);
  ASSERT_EQ(s.grid.NX, 1);
  ASSERT_EQ(s.layers.LAYER_KIND(1), 1);
  auto eps = [&](int i, int j) { return epsOf(s, s.maps.MATMAP(i, j, 1)); };
  double M = 0;
  for (int n = -6; n <= 6; ++n) M = std::max(M, std::abs(dft(s, 0, n, eps)));
  const int E = s.hdr.DIGITS - static_cast<int>(std::log10(M));
  const auto ls = run.lines();
  ASSERT_EQ(ls.size(), 2u * 14 + 1);
  EXPECT_EQ(ls[0], "         2        13        12        12" + fmtI("%10ld", -E) + "         0");
  for (int n = -6; n <= 6; ++n) {
    const auto row = parseRow(ls[static_cast<std::size_t>(n + 7)]);
    ASSERT_EQ(row.size(), 2u) << "n = " << n;
    EXPECT_EQ(row[0], row[1]);
    const double v = double(qxr::POW10_SINGLE(E)) * std::abs(dft(s, 0, n, eps));
    EXPECT_NEAR(row[0], static_cast<long long>(v), 1) << "n = " << n;
  }
  // The orders along y differ in level: the rows are not all the same.
  EXPECT_NE(ls[7], ls[8]);
}
