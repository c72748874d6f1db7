// The grid phases of fine grids: each shortcut gives the numbers of the
// plain form bit for bit (S formed once per grid point against S formed
// at each corner of each cell, spectra loaded and read in their shifted
// positions against the half-size shifts around the transform, the far
// field's lines on several threads against one), whole runs on fine grids
// leave the same files on one and on four threads, a missing map file
// stops the maps before any is written, and the memory estimate of a fine
// grid counts what the run holds.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <regex>

#include "layer_grids.h"
#include "permittivity.h"
#include "qxr_testing.h"
#include "results.h"
#include "transform2d.h"

using namespace qxrtest;
using cplx = std::complex<double>;

namespace {

bool sameBits(const cplx& a, const cplx& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The OpenMP team size for the scope.
class Team {
 public:
  explicit Team(int n) : before_(omp_get_max_threads()) { omp_set_num_threads(n); }
  ~Team() { omp_set_num_threads(before_); }

 private:
  int before_;
};

TEST(QxrFineGrid, CellFlowsFromThePointTablesAreTheCornerFlows) {
  struct Case {
    int NX, NY;
  };
  // Even and odd sizes, absent axes, and a grid whose tables fill in
  // parallel.
  const Case cases[] = {{5, 4}, {8, 1}, {1, 6}, {64, 48}};
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.NX) + " x " + std::to_string(c.NY));
    qxr::FieldStore st[3];
    for (qxr::FieldStore& f : st) {
      f.allocate(qx::Range(2), qx::Range(c.NX), qx::Range(c.NY), qx::Range(0, 1));
      for (std::size_t q = 0; q < f.size(); ++q) f.data()[q] = cplx(u(rng), u(rng));
    }
    qx::FArray<cplx, 3> S0(qx::Range(3), qx::Range(c.NX), qx::Range(c.NY)),
        S1(qx::Range(3), qx::Range(c.NX), qx::Range(c.NY));
    qxr::PLANE_POYNTING(st[0], st[1], st[2], c.NX, c.NY, 0, S0);
    qxr::PLANE_POYNTING(st[0], st[1], st[2], c.NX, c.NY, 1, S1);
    const qxr::PlanePoynting P{S0.data(), S1.data()};
    const double DX = c.NX == 1 ? 1.0 : 0.01, DY = c.NY == 1 ? 1.0 : 0.02;
    for (bool means : {false, true})
      for (int j = 1; j <= c.NY; ++j)
        for (int i = 1; i <= c.NX; ++i) {
          const qxr::CellFlows a =
              qxr::CELL_FLOWS(st[0], st[1], st[2], c.NX, c.NY, DX, DY, i, j, 0.05, means);
          const qxr::CellFlows b =
              qxr::CELL_FLOWS(st[0], st[1], st[2], P, c.NX, c.NY, DX, DY, i, j, 0.05, means);
          const cplx* x[12] = {&a.Fmx, &a.Fpx, &a.Fmy, &a.Fpy, &a.Fz0, &a.Fz1,
                               &a.Ex,  &a.Ey,  &a.Ez,  &a.Hx,  &a.Hy,  &a.Hz};
          const cplx* y[12] = {&b.Fmx, &b.Fpx, &b.Fmy, &b.Fpy, &b.Fz0, &b.Fz1,
                               &b.Ex,  &b.Ey,  &b.Ez,  &b.Hx,  &b.Hy,  &b.Hz};
          for (int q = 0; q < 12; ++q)
            ASSERT_TRUE(sameBits(*x[q], *y[q])) << "cell " << i << " " << j << " value " << q;
        }
  }
}

TEST(QxrFineGrid, FarWindowLinesGiveTheSameValuesShiftedAndOnAnyThreadCount) {
  // The window spectrum of a grid read in natural order on one thread,
  // the same on four threads, and the grid stored in its shifted positions
  // read through the shift: the same bits.
  const int NX = 64, NY = 32, FX = 8 * NX, FY = 8 * NY;
  const long c1 = 230, c2 = 290, r1 = 100, r2 = 160;
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  qx::FArray<cplx, 2> W{qx::Range(NX), qx::Range(NY)};
  std::vector<cplx> shifted(static_cast<std::size_t>(NX) * NY);
  for (int j = 1; j <= NY; ++j)
    for (int i = 1; i <= NX; ++i) {
      W(i, j) = cplx(u(rng), u(rng));
      // Cell (i, j) of the grid read back from ((i-1+NX/2) mod NX, ...).
      const int si = (i - 1 + NX - NX / 2) % NX, sj = (j - 1 + NY - NY / 2) % NY;
      shifted[static_cast<std::size_t>(si) + static_cast<std::size_t>(NX) * sj] = W(i, j);
    }
  qx::FArray<cplx, 2> G1, G4, Gs;
  {
    Team one(1);
    qxr::FAR_WINDOW_SPECTRUM(W, NX, NY, FX, FY, c1, c2, r1, r2, G1);
  }
  {
    Team four(4);
    qxr::FAR_WINDOW_SPECTRUM(W, NX, NY, FX, FY, c1, c2, r1, r2, G4);
    qxr::FAR_WINDOW_SPECTRUM(shifted.data(), NX / 2, NY / 2, NX, NY, FX, FY, c1, c2, r1, r2, Gs);
  }
  for (long r = r1; r <= r2; ++r)
    for (long c = c1; c <= c2; ++c) {
      ASSERT_TRUE(sameBits(G1(c, r), G4(c, r))) << c << " " << r;
      ASSERT_TRUE(sameBits(G1(c, r), Gs(c, r))) << c << " " << r;
    }
}

TEST(QxrFineGrid, FarWindowFromTheOrdersIsThePaddedTransformOfTheGridField) {
  // Random order spectra; the window formed from the orders alone must be
  // what the spectrum's shifted backward transform to the grid, the padding
  // and the shifted forward transform of the whole far grid give, up to
  // rounding: even and odd grids, windows inside and the whole far grid,
  // orders that fall off a narrow grid, and absent axes.
  struct Case {
    int NX, NY, MX, MY;
    long c1, c2, r1, r2;
  };
  const Case cases[] = {
      {16, 8, 3, 2, 50, 80, 20, 40},  // a window inside the far grid
      {15, 9, 3, 4, 1, 120, 1, 72},   // odd sizes, the whole far grid
      {6, 10, 4, 2, 10, 40, 30, 60},  // orders -4 and 4 of x off the grid
      {12, 1, 4, 0, 30, 70, 1, 1},    // y absent: FY = 1
      {1, 10, 0, 3, 1, 1, 5, 75},     // x absent: FX = 1
  };
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.NX) + " x " + std::to_string(c.NY));
    const int FX = c.NX == 1 ? 1 : 8 * c.NX, FY = c.NY == 1 ? 1 : 8 * c.NY;
    const int IC = c.NX / 2 + 1, JC = c.NY / 2 + 1;
    const qx::Range ox = c.MX == 0 ? qx::Range(0, 1) : qx::Range(-c.MX, c.MX);
    const qx::Range oy = c.MY == 0 ? qx::Range(0, 1) : qx::Range(-c.MY, c.MY);
    qx::FArray<cplx, 2> F{ox, oy}, W{qx::Range(c.NX), qx::Range(c.NY)},
        S{qx::Range(c.NX), qx::Range(c.NY)}, P{qx::Range(FX), qx::Range(FY)},
        work{qx::Range(FX), qx::Range(FY)}, G;
    for (long n = oy.lo; n <= oy.hi; ++n)
      for (long m = ox.lo; m <= ox.hi; ++m) F(m, n) = cplx(u(rng), u(rng));
    float pf = 0.0f, pb = 0.0f;
    qxr::FILL_SPECTRUM(W, F, nullptr, 1, c.MX, c.MY, IC, JC, c.NX, c.NY, 376.73, pf, pb);
    qx::Transform2D bwd = qx::Transform2D::plan(W, qx::Transform2D::Backward);
    bwd.shifted(S);
    qxr::FAR_PAD(W, c.NX, c.NY, P, FX, FY);
    qx::Transform2D fwd = qx::Transform2D::plan(P, qx::Transform2D::Forward);
    fwd.shifted(work);
    qxr::FAR_ORDER_WINDOW(F, c.MX, c.MY, IC, JC, c.NX, c.NY, FX, FY, c.c1, c.c2, c.r1, c.r2, G);
    double peak = 0.0;
    for (long r = c.r1; r <= c.r2; ++r)
      for (long q = c.c1; q <= c.c2; ++q) peak = std::max(peak, std::abs(P(q, r)));
    ASSERT_GT(peak, 0.1);
    for (long r = c.r1; r <= c.r2; ++r)
      for (long q = c.c1; q <= c.c2; ++q)
        ASSERT_LE(std::abs(G(q, r) - P(q, r)), 1e-13 * peak) << q << " " << r;
  }
}

TEST(QxrFineGrid, WindowOfTheForwardLinesIsTheTwoDimensionalTransformOnAnyThreadCount) {
  // Random grids; the window positions must hold the two-dimensional
  // forward transform up to rounding, and the same bits on one and on four
  // threads: two grids at once, even and odd sizes, a window that wraps
  // round the transform's origin.
  struct Case {
    int NX, NY;
    std::vector<int> cols, rows;
  };
  const Case cases[] = {
      {64, 48, {60, 61, 62, 63, 0, 1, 2, 3, 4}, {46, 47, 0, 1, 2}},
      {45, 27, {10, 11, 12}, {0, 26, 13}},
  };
  // Which layer spectra take this form: fine grids of two axes that hold
  // the differences of the orders.
  EXPECT_FALSE(qxr::EPS_WINDOW_ONLY(128, 128, 6, 6));
  EXPECT_TRUE(qxr::EPS_WINDOW_ONLY(256, 256, 6, 6));
  EXPECT_TRUE(qxr::EPS_WINDOW_ONLY(1024, 1024, 6, 6));
  EXPECT_FALSE(qxr::EPS_WINDOW_ONLY(65536, 1, 6, 0));
  EXPECT_FALSE(qxr::EPS_WINDOW_ONLY(256, 256, 64, 6));
  std::mt19937_64 rng(13);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.NX) + " x " + std::to_string(c.NY));
    qx::FArray<cplx, 2> grid[2], full[2], got[2][2];
    for (int g = 0; g < 2; ++g) {
      grid[g].allocate(qx::Range(c.NX), qx::Range(c.NY));
      for (std::size_t q = 0; q < grid[g].size(); ++q) grid[g].data()[q] = cplx(u(rng), u(rng));
      full[g] = grid[g];
      qx::Transform2D::plan(full[g], qx::Transform2D::Forward).execute();
    }
    for (int t = 0; t < 2; ++t) {
      Team team(t == 0 ? 1 : 4);
      for (int g = 0; g < 2; ++g) got[t][g] = grid[g];
      cplx* const W[2] = {got[t][0].data(), got[t][1].data()};
      qxr::WINDOW_FORWARD_LINES(W, 2, c.NX, c.NY, c.cols, c.rows);
    }
    for (int g = 0; g < 2; ++g) {
      double peak = 0.0;
      for (std::size_t q = 0; q < full[g].size(); ++q)
        peak = std::max(peak, std::abs(full[g].data()[q]));
      for (int b : c.rows)
        for (int a : c.cols) {
          const cplx x = got[0][g](a + 1, b + 1), y = got[1][g](a + 1, b + 1);
          ASSERT_LE(std::abs(x - full[g](a + 1, b + 1)), 1e-13 * peak)
              << g << ": " << a << " " << b;
          ASSERT_TRUE(sameBits(x, y)) << g << ": " << a << " " << b;
        }
    }
  }
}

// A square lattice of round pillars on glass (period 0.6 um) at the grid
// step dx; `source` puts the sheet on the pillar layer, `margin` adds
// absorbing margins; map3 chooses the intensity maps.
std::string pillars(double dx, int map3, bool source, double margin) {
  Header h;
  h.HM = -2.5;
  h.PX = h.PY = 0.6;
  h.DX = dx;
  h.DZ = 0.05;
  h.THETA = 10;
  h.PHI = 30;
  h.MAP3 = map3;
  h.MARGIN = margin;
  return qxrDat(h, {material(2.0), material(1.46, margin > 0 ? 0.05 : 0.0)},
                {element(1, 0, 2, 0.3, 0.3, 0.6, 0.6)},
                {layer(0, 0.05), layer(0, 0.25, {1}, source ? 1 : 0), layer(2, 0.05)});
}

// Every ".out" file of the folder, the report without its seconds.
std::map<std::string, std::string> outputs(const TempDir& dir) {
  static const std::regex seconds(" *[0-9]+\\.[0-9]+(sec|seconds)");
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name.size() < 4 || name.substr(name.size() - 4) != ".out") continue;
    const std::string text = readFile(e.path().string());
    out[name] = name == "qxr.out" ? std::regex_replace(text, seconds, "#") : text;
  }
  return out;
}

void expectSameFilesOnOneAndFourThreads(const std::string& input) {
  std::map<std::string, std::string> out[2];
  for (int r = 0; r < 2; ++r) {
    TempDir dir;
    writeFile(dir.file("qxr.dat"), input);
    const RunResult run = runQxr(dir, r == 0 ? 1 : 4, 1);
    ASSERT_EQ(run.status, 0) << run.console;
    out[r] = outputs(dir);
  }
  ASSERT_GT(out[0].size(), 20u);
  ASSERT_EQ(out[0].size(), out[1].size());
  for (const auto& [name, text] : out[0]) EXPECT_TRUE(text == out[1][name]) << name;
}

TEST(QxrFineGrid, GridOf128WithASourceSheetAndMarginsGivesTheSameFilesOnAnyThreadCount) {
  // 128 x 128: the concurrent plane transforms, the point tables of S, the
  // map rows formatted and the files written by the threads.
  expectSameFilesOnOneAndFourThreads(pillars(0.0047, 0, true, 0.05));
}

TEST(QxrFineGrid, GridOf256GivesTheSameFilesOnAnyThreadCountSlow) {
  // 256 x 256: the far field over its window with the components and lines
  // on the threads, the permittivity and its inverse transformed together.
  expectSameFilesOnOneAndFourThreads(pillars(0.0024, 1, false, 0.0));
}

TEST(QxrFineGrid, FarFieldFromTheOrdersAddsTheIntensitiesOfTheTransformedGrid) {
  // A 256 x 256 run (a far grid of 2048 x 2048) up to its efficiencies; the
  // bottom side's far-field window formed from the orders (FRE_ORDERS, the
  // map allocated for the window alone) against each component transformed
  // to the grid and handed to FRE: the same intensities up to rounding.
  TempDir dir;
  writeFile(dir.file("qxr.dat"), pillars(0.0024, 1, false, 0.0));
  ReadState rs(dir.path());
  qxr::QxrState& s = rs.s;
  ASSERT_EQ(runTable(s, "OUTPUT_RESET", "LOWEST_ORDER_FILE"), qx::PhaseStatus::Next);
  ASSERT_EQ(s.grid.NX, 256);
  ASSERT_TRUE(qxr::FAR_WINDOW_ONLY(s.grid.FX, s.grid.FY));
  EXPECT_TRUE(s.field.INTENSITY_MAP.empty());
  const int NH = s.harm.NH;
  qx::FArray<cplx, 2>* spectra[3] = {&s.orders.ORD_B3, &s.orders.ORD_B2, &s.orders.ORD_B1};
  for (int q = 0; q < 3; ++q) {
    spectra[q]->fill(cplx(0.0, 0.0));
    for (int k = 1; k <= NH; ++k)
      (*spectra[q])(s.harm.HARM_M(k), s.harm.HARM_N(k)) = s.sv.AMP_V2(q * NH + k);
  }
  const double n = s.inc.N_BOT.real();
  int NI = 0, NJ = 0, added = 0;
  for (int q = 0; q < 3; ++q) {
    float pf = 0.0f, pb = 0.0f;
    bool loadF = false, useB = false;
    qxr::SPECTRUM_HALVES(*spectra[q], nullptr, 1, s.harm.MX, s.harm.MY, qx::qxr_const::Z0, pf, pb,
                         loadF, useB);
    if (static_cast<double>(pf) <= qxr::SPECTRUM_POWER_MIN) continue;
    qxr::FRE_ORDERS(s, n, *spectra[q], added == 0, NI, NJ);
    ++added;
  }
  ASSERT_GE(added, 2);
  ASSERT_GT(NI, 10);
  ASSERT_GT(NJ, 10);
  EXPECT_LE(static_cast<long>(s.field.INTENSITY_MAP.size()), static_cast<long>(NI) * NJ);
  qx::FArray<double, 2> orders{qx::Range(NI), qx::Range(NJ)};
  for (int j = 1; j <= NJ; ++j)
    for (int i = 1; i <= NI; ++i) orders(i, j) = s.field.INTENSITY_MAP(i, j);
  // The grid form: FAR_FILL clears the map with the x component.
  s.field.INTENSITY_MAP.fill(0.0);
  for (int c : {qxr::COMP_X, qxr::COMP_Y, qxr::COMP_Z}) {
    float p = 0.0f;
    qxr::FAR_FILL(s, c, p);
    if (static_cast<double>(p) <= qxr::SPECTRUM_POWER_MIN) continue;
    s.fft.PLAN_BWD.shifted(s.fft.FFTSAVE);
    int I1, I2, J1, J2, ni, nj;
    qxr::FRE(s, n, I1, I2, J1, J2, ni, nj);
    ASSERT_EQ(ni, NI);
    ASSERT_EQ(nj, NJ);
  }
  double peak = 0.0;
  for (int j = 1; j <= NJ; ++j)
    for (int i = 1; i <= NI; ++i) peak = std::max(peak, s.field.INTENSITY_MAP(i, j));
  ASSERT_GT(peak, 0.0);
  for (int j = 1; j <= NJ; ++j)
    for (int i = 1; i <= NI; ++i)
      ASSERT_LE(std::fabs(orders(i, j) - s.field.INTENSITY_MAP(i, j)), 1e-12 * peak)
          << i << " " << j;
}

TEST(QxrFineGrid, ShiftedPermittivityGridsGiveTheSpectraOfTheShiftedTransforms) {
  // The layer spectrum as the phase forms it (both grids loaded in their
  // shifted positions and transformed together) against the plain form:
  // EPS_GRID or INV_EPS_GRID, the shifted transform, the coefficients.
  TempDir dir;
  writeFile(dir.file("qxr.dat"), pillars(0.0047, 1, false, 0.05));
  ReadState rs(dir.path());
  qxr::QxrState& s = rs.s;
  runTable(s, "OUTPUT_RESET", "HALF_SPACE_MAP");
  const int NX = s.grid.NX, NY = s.grid.NY, NH = s.harm.NH, L = 2;
  ASSERT_EQ(NX, 128);
  for (int K = 1; K <= L; ++K) qxr::LAYER_SPECTRUM(s, K);
  const qx::FArray<double, 3>* ext = &s.maps.MRG_EXT;
  for (int inverse = 0; inverse <= 1; ++inverse) {
    SCOPED_TRACE(inverse ? "inverse" : "permittivity");
    if (inverse)
      qxr::INV_EPS_GRID(s.fft.FFTWORK, s.maps.MATMAP, L, NX, NY, s.st, ext);
    else
      qxr::EPS_GRID(s.fft.FFTWORK, s.maps.MATMAP, L, NX, NY, s.st, ext);
    s.fft.PLAN_FWD.shifted(s.fft.FFTSAVE);
    qx::FArray<cplx, 2> coef(qx::Range(-2 * s.harm.MX, 2 * s.harm.MX),
                             qx::Range(-2 * s.harm.MY, 2 * s.harm.MY));
    qx::FArray<cplx, 3> C{qx::Range(NH), qx::Range(NH), qx::Range(L, L)};
    qxr::EPS_COEFFICIENTS(s.fft.FFTWORK, s.grid.IC, s.grid.JC, s.harm.MX, s.harm.MY,
                          static_cast<double>(NX) * NY, coef);
    qxr::CONV_MATRIX(coef, s.harm.HARM_M, s.harm.HARM_N, NH, C, L);
    const qx::FArray<cplx, 3>& phase = inverse ? s.layers.CONV_INV : s.layers.CONV_EPS;
    int offDiagonal = 0;
    for (int c = 1; c <= NH; ++c)
      for (int r = 1; r <= NH; ++r) {
        ASSERT_TRUE(sameBits(C(r, c, L), phase(r, c, L))) << r << " " << c;
        offDiagonal += r != c && std::abs(C(r, c, L)) > 1e-3;
      }
    EXPECT_GT(offDiagonal, 0);  // the pillars mix the harmonics
  }
}

TEST(QxrFineGrid, AMissingMapFileStopsTheMapsBeforeAnyIsWritten) {
  TempDir dir;
  writeFile(dir.file("qxr.dat"), pillars(0.0047, 1, false, 0.0));
  ReadState rs(dir.path());
  qxr::QxrState& s = rs.s;
  ASSERT_EQ(runTable(s, "OUTPUT_RESET", "FIELD_RECONSTRUCTION"), qx::PhaseStatus::Next)
      << rs.console.str();
  fs::remove(dir.file("n_xy.out"));
  try {
    qxr::MAP_FILES(s);
    FAIL() << "no error for the missing file";
  } catch (const qx::RunTimeError& e) {
    EXPECT_NE(std::string(e.what()).find("n_xy.out"), std::string::npos) << e.what();
  }
  for (const char* name : {"i_xy.out", "a_xz.out", "k_z135.out", "m_xy.out"})
    EXPECT_EQ(readFile(dir.file(name)), "") << name;
}

TEST(QxrFineGrid, MemoryEstimateOfAFineGridCountsItsFieldArraysAndNoPaddedFarGrid) {
  qxr::RunSizes z;
  z.NX = z.NY = 1024;
  z.NZ = 6;
  z.NL = 2;
  z.NMAT = 2;
  z.MX = z.MY = 6;
  z.NH = 169;
  z.FX = z.FY = 8192;
  const double G = 1024.0 * 1024.0, MB = 1048576.0;
  const double est = qxr::RUN_MEMORY(z);
  // The three field stores (4 G complex values each) and the six of the
  // point values of S: at least that much ...
  EXPECT_GE(est, (3 * 4 + 6) * 16 * G);
  // ... but not the 2 GB of a padded 8192 x 8192 far grid, which a fine
  // grid does not form.
  EXPECT_LT(est, 1024 * MB);
  // A coarse grid keeps its padded far grid.
  z.NX = z.NY = 64;
  z.FX = z.FY = 512;
  EXPECT_GE(qxr::RUN_MEMORY(z), 2 * 16 * 512.0 * 512.0);
}

}  // namespace
