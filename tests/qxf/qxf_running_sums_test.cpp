// Running Fourier sums of a known series, and the stepping stage's start:
// monitored materials and the monitor titles, a run of the bundled
// examples to the end of the loop.
#include "qxf_loop_testing.h"

#include <cmath>
#include <filesystem>

#include "constants.h"

using namespace qxftest;
using qxf::cplx;

namespace {

// A constant field: every face amplitude is the same number each step, so
// FLOWF after step J is that number times sum_{n<=J} exp(-i n w_b) and
// FLOWT(J) is (NLAM + 1) times it.
TEST(QxfSpectra, RunningSpectraOfAConstantSeries) {
  Header h;
  h.WDX = 0.1;
  h.NPML = 2;
  h.WAVE_KIND = 1;
  h.PULSE = 0.5;
  h.DFT_ON = 1;
  h.NLAM = 2;
  h.LAM1 = 0.5;
  h.LAM2 = 0.7;
  h.PSI = 0;  // x-z: the polarisation angle weights Ex (cos) and Ey (sin)
  LoopRun r(qxfDat(h, {material("", 1.0, 0, 0, 1)}, {}, {layer(1, 0.1)}));
  r.prepare();
  qxf::QxfState& s = r.s;
  const qxf::Grid& g = s.grid;
  const double psi = s.set.PSI;
  // Complex fields, so that an imaginary part is there to be left out.
  s.fields.allocate(false, g.xRange(), g.yRange(), g.zRange());
  for (auto* a : {&s.fields.CX.EX, &s.fields.CX.EY, &s.fields.CX.EZ})
    for (std::size_t q = 0; q < a->size(); ++q) a->data()[q] = cplx(1.0, 5.0);
  const double cp = std::cos(psi), sp = std::sin(psi);
  const int nx = g.RX1 - g.RX0 + 1, nz = g.RZ1 - g.RZ0 + 1;
  const double vx = (cp + sp) * g.DY * g.DZ * nz, vz = (cp + sp) * g.DX * g.DY * nx;
  for (int J = 1; J <= 3; ++J)
    qxf::FREQ(J, g, r.sp, s.step.inc, 0.0, s.media, s.fields, s.mon.FLOWT, s.mon.FLOWF);
  for (int b = 0; b <= 2; ++b) {
    const double lam = s.set.LAM0 + b * s.set.DLAM;
    const double wb = qx::qxf_const::C0 * s.set.DT * 2 * qx::qxf_const::PI / lam;
    cplx sum = 0;
    for (int n = 1; n <= 3; ++n) sum += std::exp(cplx(0, -n * wb));
    for (int q : {1, 2})
      EXPECT_NEAR(std::abs(s.mon.FLOWF(q, 0, b) - vx * sum), 0, 1e-9 * std::abs(vx)) << q << b;
    for (int q : {5, 6})
      EXPECT_NEAR(std::abs(s.mon.FLOWF(q, 0, b) - vz * sum), 0, 1e-9 * std::abs(vz)) << q << b;
    for (int q : {3, 4}) EXPECT_EQ(s.mon.FLOWF(q, 0, b), cplx(0));
  }
  for (int J = 1; J <= 3; ++J) EXPECT_NEAR(s.mon.FLOWT(1, 0, J), 3 * vx, 1e-9 * std::abs(vx));
}

TEST(QxfLoop, MonitorTitlesByModelAndMonitoredMaterials) {
  using qxf::Model;
  EXPECT_EQ(
      qxf::monitorConsoleTitle(Model::XZ, {}),
      "   Step  Distance(um) Stability Region_En  Input_En Outflow_B       B_-x      B_+x      B_-z      B_+z ");
  EXPECT_EQ(
      qxf::monitorConsoleTitle(Model::YZ, {3}),
      "   Step  Distance(um) Stability Region_En  Input_En  Outflow_B      B_-y      B_+y      B_-z      B_+z"
      "  Absorbed M03    M03_-y    M03_+y    M03_-z    M03_+z");
  EXPECT_NE(qxf::monitorConsoleTitle(Model::D3, {100})
                .find("B_+z  Absorbed_M**    M**_-x    M**_+x    M**_-y"),
            std::string::npos);
  EXPECT_EQ(
      qxf::monitorFileTitle(Model::XZ, {}),
      "       Distance      Stability     Amp_Source  Region_Energy   Input_Energy      Outflow_B"
      "   Outflow_B_-x   Outflow_B_+x   Outflow_B_-z   Outflow_B_+z");
  EXPECT_EQ(qxf::monitorFileTitle(Model::XZ, {1}).substr(150),
            "     Absorbed_M01  Inflow_M01_-x  Inflow_M01_+x  Inflow_M01_-z  Inflow_M01_+z");
  EXPECT_EQ(qxf::monitorFileTitle(Model::D3, {2}).substr(180, 14), "    Absorbed_M");
}

// The bundled examples step to the end of their loops: the summary is
// emptied, the titles written, the run-time line ends the report, and the
// fields of the loop hold a launched wave.
TEST(QxfLoop, BundledExamplesStepToTheEndOfTheLoop) {
  namespace fs = std::filesystem;
  for (const char* ex : {"qxf-slab", "qxf-pulse", "qxf-lattice"}) {
    LoopRun r(readFile(std::string(QX_EXAMPLES) + "/" + ex + "/qxf.dat"));
    r.prepare();
    const int n = r.s.set.NSTEP;
    ASSERT_GT(n, 0) << ex;
    r.steps(n);
    EXPECT_NEAR(r.s.step.TNOW, n * r.s.set.DT, 1e-9 * n * r.s.set.DT) << ex;
    double m = 0;
    r.s.fields.visit([&](const auto& F) {
      for (std::size_t q = 0; q < F.EX.size(); ++q) m = std::max(m, std::abs(F.EX.data()[q]));
    });
    EXPECT_GT(m, 0) << ex;
    EXPECT_TRUE(std::isfinite(m)) << ex;
    EXPECT_TRUE(fs::exists(r.dir.file("qxf1.out")));
    EXPECT_EQ(fs::file_size(r.dir.file("qxf1.out")), 0u);
    const auto mnt = readLines(r.dir.file("mnt.out"));
    ASSERT_EQ(mnt.size(), 1u + static_cast<unsigned>(n)) << ex;  // the title, one row per step
    EXPECT_EQ(mnt[0].substr(0, 15), "       Distance");
  }
}

}  // namespace
