// Thread use of qxr: how many layers the eigen loop solves at once, the
// files of a staircase of mixed layers solved concurrently against the
// same run one layer after another, and the far-field values of a fine
// grid computed over the window only against the whole padded transform.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <regex>
#include <sstream>

#include "layer_solution.h"
#include "qxr_testing.h"
#include "results.h"
#include "transform2d.h"

using namespace qxrtest;
using cplx = std::complex<double>;

namespace {

TEST(QxrThreads, EigenLoopWidth) {
  struct Case {
    int mixed, threads, blas, width;
  };
  const Case cases[] = {
      {0, 8, 0, 1},   // no mixed layer
      {1, 8, 0, 1},   // one mixed layer takes every thread
      {2, 8, 0, 2},   // two at once, one BLAS thread each
      {8, 8, 0, 8},   // as many layers as threads
      {20, 8, 0, 8},  // more layers than threads
      {8, 1, 0, 1},   // one thread
      {8, 8, 1, 8},   // one BLAS thread asked for: still concurrent
      {8, 8, 4, 1},   // an explicit BLAS count above 1: one after another
  };
  for (const Case& c : cases)
    EXPECT_EQ(qxr::eigenLoopWidth(c.mixed, c.threads, c.blas), c.width)
        << c.mixed << " " << c.threads << " " << c.blas;
}

// A staircase of four mixed layers (holes of growing size) on glass.
std::string staircase() {
  Header h;
  h.HM = 1.6;
  h.PX = h.PY = 1.0;
  h.DX = 0.05;
  h.DZ = 0.05;
  std::vector<std::string> elems = {element(1, 0, 1, 2.0, 2.0)};
  std::vector<std::string> layers;
  for (int L = 0; L < 4; ++L) {
    const double a = 0.3 + 0.15 * L;
    elems.push_back(element(0, 0, 2, a, a, 1.0, 1.0));
    layers.push_back(layer(0, 0.1, {1, L + 2}));
  }
  layers.push_back(layer(2, 0.1));
  return qxrDat(h, {material(2.0), material(1.5)}, elems, layers);
}

// The report with the seconds of the timing lines taken out.
std::string withoutSeconds(const std::string& text) {
  static const std::regex sec("[0-9.]+ ?sec");
  static const std::regex took("It took .*");
  return std::regex_replace(std::regex_replace(text, sec, "sec"), took, "It took");
}

TEST(QxrThreads, ConcurrentLayersGiveTheFilesOfTheSerialRun) {
  // With one BLAS thread a layer's solution does not depend on the thread
  // that solves it: 1 thread (layers in turn) and 4 threads (four layers
  // at once) must leave the same files, with the layer lines in order.
  const char* files[] = {"eps.out",  "qxr1.out",  "qxr2.out", "i_xz.out",
                         "a_xz.out", "i_far.out", "m_xz.out"};
  std::string out[2][7], report[2];
  for (int r = 0; r < 2; ++r) {
    TempDir dir;
    writeFile(dir.file("qxr.dat"), staircase());
    const RunResult run = runQxr(dir, r == 0 ? 1 : 4, 1);
    ASSERT_EQ(run.status, 0) << run.console;
    for (int f = 0; f < 7; ++f) out[r][f] = readFile(dir.file(files[f]));
    report[r] = readFile(dir.file("qxr.out"));
  }
  for (int f = 0; f < 7; ++f) EXPECT_TRUE(out[0][f] == out[1][f]) << files[f];
  EXPECT_EQ(withoutSeconds(report[0]), withoutSeconds(report[1]));
  const std::regex line("    L =  ([0-9]) /   5   (Mixed|Homogeneous) index layer.*");
  int next = 1;
  std::istringstream lines(report[1]);
  for (std::string l; std::getline(lines, l);) {
    std::smatch m;
    if (std::regex_match(l, m, line) && next <= 5) {
      EXPECT_EQ(std::stoi(m[1]), next) << l;
      EXPECT_EQ(m[2], next <= 4 ? "Mixed" : "Homogeneous") << l;
      ++next;
    }
  }
  EXPECT_EQ(next, 6);
}

TEST(QxrThreads, AFailedLayerEndsTheConcurrentLoopAsTheSerialOne) {
  // Layer 3 of the staircase gets a non-finite permittivity: whether the
  // layers run in turn or four at once, the lines of layers 1 and 2 come
  // first, then " *** Fx error", and nothing of layer 4.
  const char* before = std::getenv("OPENBLAS_NUM_THREADS");
  const std::string saved = before ? before : "";
  setenv("OPENBLAS_NUM_THREADS", "1", 1);  // one BLAS thread: concurrent layers
  const int threads = omp_get_max_threads();
  std::string console[2];
  for (int r = 0; r < 2; ++r) {
    omp_set_num_threads(r == 0 ? 1 : 4);
    TempDir dir;
    writeFile(dir.file("qxr.dat"), staircase());
    auto run = std::make_unique<ReadState>(dir.path());
    runFront(run->s);
    run->s.layers.CONV_EPS(1, 1, 3) = cplx(std::nan(""), 0.0);
    EXPECT_EQ(qxr::EIGEN_LOOP(run->s), 1);
    EXPECT_EQ(run->s.run.IERR, 1);
    console[r] = run->console.str();
  }
  omp_set_num_threads(threads);
  if (before)
    setenv("OPENBLAS_NUM_THREADS", saved.c_str(), 1);
  else
    unsetenv("OPENBLAS_NUM_THREADS");
  EXPECT_EQ(withoutSeconds(console[0]), withoutSeconds(console[1]));
  const std::string& c = console[1];
  const std::size_t l2 = c.find("    L =  2 /   5"), err = c.find(" *** Fx error");
  ASSERT_NE(l2, std::string::npos) << c;
  ASSERT_NE(err, std::string::npos) << c;
  EXPECT_LT(l2, err);
  EXPECT_EQ(c.find("    L =  3 /   5"), std::string::npos) << c;
  EXPECT_EQ(c.find("    L =  4 /   5"), std::string::npos) << c;
  EXPECT_EQ(c.substr(err), " *** Fx error\n");
}

TEST(QxrThreads, FarWindowSpectrumIsThePaddedTransform) {
  // Random fields on small grids; the window-only values must be those of
  // the whole padded grid's shifted transform up to rounding.
  struct Case {
    int NX, NY;
    long c1, c2, r1, r2;
  };
  const Case cases[] = {
      {16, 8, 50, 80, 20, 40},  // a window inside the far grid
      {16, 8, 1, 128, 1, 64},   // the whole far grid
      {12, 1, 30, 70, 1, 1},    // y absent: FY = 1
      {1, 10, 1, 1, 5, 75},     // x absent: FX = 1
  };
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.NX) + " x " + std::to_string(c.NY));
    const int FX = c.NX == 1 ? 1 : 8 * c.NX, FY = c.NY == 1 ? 1 : 8 * c.NY;
    qx::FArray<cplx, 2> W, F, work, G;
    W.allocate(qx::Range(c.NX), qx::Range(c.NY));
    F.allocate(qx::Range(FX), qx::Range(FY));
    work.allocate(qx::Range(FX), qx::Range(FY));
    for (int j = 1; j <= c.NY; ++j)
      for (int i = 1; i <= c.NX; ++i) W(i, j) = cplx(u(rng), u(rng));
    qxr::FAR_PAD(W, c.NX, c.NY, F, FX, FY);
    qx::Transform2D full = qx::Transform2D::plan(F, qx::Transform2D::Forward);
    full.shifted(work);
    qxr::FAR_WINDOW_SPECTRUM(W, c.NX, c.NY, FX, FY, c.c1, c.c2, c.r1, c.r2, G);
    double peak = 0.0;
    for (long r = c.r1; r <= c.r2; ++r)
      for (long q = c.c1; q <= c.c2; ++q) peak = std::max(peak, std::abs(F(q, r)));
    ASSERT_GT(peak, 0.0);
    for (long r = c.r1; r <= c.r2; ++r)
      for (long q = c.c1; q <= c.c2; ++q)
        ASSERT_LE(std::abs(G(q, r) - F(q, r)), 1e-13 * peak) << q << " " << r;
  }
}

TEST(QxrThreads, FineFarGridsTransformOnlyTheWindow) {
  EXPECT_FALSE(qxr::FAR_WINDOW_ONLY(512, 512));   // 64 x 64 transform grid
  EXPECT_FALSE(qxr::FAR_WINDOW_ONLY(8192, 1));    // a fine 1-D grid stays whole
  EXPECT_TRUE(qxr::FAR_WINDOW_ONLY(2048, 2048));  // 256 x 256
  EXPECT_TRUE(qxr::FAR_WINDOW_ONLY(8192, 8192));  // 1024 x 1024
}

}  // namespace
