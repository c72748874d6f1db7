// Power balance of qxr: the balance line against the order table, the
// absorbed power of each material against the transfer-matrix absorption
// of planar stacks, the closure of the material sums, and the records of
// the divergence, outflow and material tables and of "qxr1.out".
//
// The runs go from "qxr.dat" through every phase of the program inside the
// test process (front phases, layer solution, efficiencies, field, maps,
// far field, summary, end stage), in a fresh folder each.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "efficiencies.h"
#include "layer_solution.h"
#include "ref_planar.h"
#include "results.h"
#include "solver_run.h"

using namespace qxrtest;
using ref::Pol;

namespace {

struct FullRun {
  TempDir dir;
  std::unique_ptr<ReadState> rs;
  qxr::QxrState& s() { return rs->s; }
  std::string console() const { return rs->console.str(); }
  // Order table totals: 1 R, 2 A, 3 T.
  double orderTotal(int k) { return s().orders.BAL_WORK(k); }
  double T() { return -s().rs.BND_FLOW(6); }
  double R() { return -s().rs.BND_FLOW(5); }
  double A() { return 1.0 + s().rs.BND_FLOW(0); }
  double absorbed(int m) { return s().balance.MATFLOW(0, m, 0); }
};

// Every phase of a run, in run order, on the qxr.dat already in the folder.
void runAll(FullRun& run) {
  run.rs = std::make_unique<ReadState>(run.dir.path());
  qxr::QxrState& s = run.s();
  ASSERT_EQ(runTable(s, "OUTPUT_RESET", "LAYER_SOLUTION"), qx::PhaseStatus::Next) << run.console();
  runTable(s, "DIFFRACTION_EFFICIENCIES", "END_STAGE");
}

std::unique_ptr<FullRun> fullRun(const Header& h, const std::vector<std::string>& mats,
                                 const std::vector<std::string>& elems,
                                 const std::vector<std::string>& layers) {
  auto run = std::make_unique<FullRun>();
  writeFile(run->dir.file("qxr.dat"), qxrDat(h, mats, elems, layers));
  runAll(*run);
  return run;
}

std::unique_ptr<FullRun> fullRunOf(const std::string& folder) {
  auto run = std::make_unique<FullRun>();
  copyFolder(folder, run->dir);
  runAll(*run);
  return run;
}

const char* polName(Pol p) { return p == Pol::TE ? "TE" : "TM"; }

Header planarHeader(double theta, Pol pol, double dz = 0.02) {
  Header h;
  h.HM = 0.1;
  h.PX = 0.5;
  h.DX = 0.05;
  h.DZ = dz;
  h.THETA = theta;
  h.PSI = pol == Pol::TE ? 90 : 0;
  return h;
}

std::string fixture(const std::string& name) {
  return std::string(QX_FIXTURES) + "/qxr_results/" + name;
}

}  // namespace

TEST(QxrBalance, BalanceLineEqualsTheOrderTableAndLosslessStacksAbsorbNothing) {
  // The bundled slab (x-z), the lamellar grating (x-z) and the lattice of
  // pillars (three-dimensional).
  for (const char* ex : {"slab", "grating", "pillars"}) {
    SCOPED_TRACE(ex);
    auto run = fullRunOf(std::string(QX_EXAMPLES) + "/" + ex);
    EXPECT_NEAR(run->T(), run->orderTotal(3), 1e-5);
    EXPECT_NEAR(run->R(), run->orderTotal(1), 1e-5);
    EXPECT_LT(std::fabs(run->A()), 1e-5);
    // The lossless materials absorb nothing in total.
    double sum = 0;
    for (int m = 0; m <= run->s().st.NMAT; ++m) sum += run->absorbed(m);
    EXPECT_LT(std::fabs(sum), 1e-5);
    // The printed line says the same: T, R, A, Total in (1P,4E12.4).
    const auto lines = readLines(run->dir.file("qxr1.out"));
    ASSERT_EQ(lines.size(), 2u);
    std::istringstream row(lines[1]);
    double t, r, a, total;
    row >> t >> r >> a >> total;
    EXPECT_NEAR(t, run->orderTotal(3), 1e-4);
    EXPECT_NEAR(r, run->orderTotal(1), 1e-4);
    EXPECT_NEAR(total, 1.0, 1e-4);
  }
}

TEST(QxrBalance, LossySlabAbsorbsWhatTheTransferMatrixAbsorbs) {
  // n = 2, k = 0.05, 0.2 um on glass, between an air layer and a glass
  // layer; lit from the top and from the bottom, both polarisations.
  struct Case {
    double theta;  // qxr's angle; > 90 is light from the bottom
    Pol pol;
  };
  const Case cases[] = {{0, Pol::TE},   {30, Pol::TE},  {30, Pol::TM},
                        {180, Pol::TE}, {150, Pol::TE}, {150, Pol::TM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(polName(c.pol)) + " theta " + std::to_string(c.theta));
    auto run = fullRun(planarHeader(c.theta, c.pol), {material(2.0, 0.05, 1), material(1.5, 0, 1)},
                       {}, {layer(0, 0.1), layer(1, 0.2), layer(2, 0.1)});
    ref::PlanarCase p;
    p.n_top = 1.0;
    p.n_bot = 1.5;
    p.films = {{1.0, 0.1}, {ref::cplx(2.0, -0.05), 0.2}, {1.5, 0.1}};
    p.from_bottom = c.theta > 90;
    p.theta_deg = p.from_bottom ? 180 - c.theta : c.theta;
    p.pol = c.pol;
    p.qxr_half_spaces = true;
    const ref::RTA r = ref::planarRTA(p);
    ASSERT_GT(r.A, 0.05);
    EXPECT_NEAR(run->absorbed(1), r.A, 1e-3);
    EXPECT_NEAR(run->absorbed(1), run->orderTotal(2), 1e-5);
    EXPECT_LT(std::fabs(run->absorbed(2)), 1e-6);
    EXPECT_NEAR(run->A(), r.A, 1e-5);
    EXPECT_NEAR(run->T(), run->orderTotal(3), 1e-5);
    EXPECT_NEAR(run->R(), run->orderTotal(1), 1e-5);
    // The material table shows the film's absorption in its row.
    const std::string out = run->console();
    std::smatch mt;
    ASSERT_TRUE(std::regex_search(
        out, mt, std::regex("n\\(01\\)=2\\.00000  k\\(01\\)=0\\.05000 +(-?\\d\\.\\d{6})")));
    EXPECT_NEAR(std::stod(mt[1].str()), r.A, 1e-3);
  }
}

TEST(QxrBalance, AbsorbingLastLayerLitFromBelow) {
  // The lossy film is the last layer (painted over a glass background, so
  // that the substrate stays glass) and the light comes from the glass
  // below: the film's absorption belongs to the balance, not to the source
  // power, and the balance line agrees with the order table.
  for (Pol pol : {Pol::TE, Pol::TM}) {
    for (double theta : {180.0, 150.0}) {
      SCOPED_TRACE(std::string(polName(pol)) + " theta " + std::to_string(theta));
      auto run =
          fullRun(planarHeader(theta, pol), {material(2.0, 0.05, 1), material(1.5, 0, 1)},
                  {element(1, 0, 1, 2.0, 0)}, {layer(0, 0.1), layer(2, 0.1), layer(2, 0.2, {1})});
      ref::PlanarCase p;
      p.n_top = 1.0;
      p.n_bot = 1.5;
      p.films = {{1.0, 0.1}, {1.5, 0.1}, {ref::cplx(2.0, -0.05), 0.2}};
      p.from_bottom = true;
      p.theta_deg = 180 - theta;
      p.pol = pol;
      p.qxr_half_spaces = true;
      const ref::RTA r = ref::planarRTA(p);
      ASSERT_GT(r.A, 0.05);
      EXPECT_NEAR(run->absorbed(1), r.A, 1e-3);
      EXPECT_NEAR(run->A(), r.A, 1e-5);
      EXPECT_NEAR(run->T(), run->orderTotal(3), 1e-5);
      EXPECT_NEAR(run->R(), run->orderTotal(1), 1e-5);
      EXPECT_NEAR(run->A(), run->orderTotal(2), 1e-5);
    }
  }
}

TEST(QxrBalance, FilmOfOneSliceCountsItsLowerFace) {
  // 30 nm of an absorbing film with DZ = 0.05 um: the film is one slice
  // between two layers of several slices.  Its bottom face lies on the
  // interface plane below it, so its absorption is the transfer-matrix one.
  for (Pol pol : {Pol::TE, Pol::TM}) {
    SCOPED_TRACE(polName(pol));
    FullRun run;
    copyFolder(fixture("one_slice_film"), run.dir);
    {
      // The fixture's header is TE; TM turns the polarisation.
      std::string dat = readFile(run.dir.file("qxr.dat"));
      if (pol == Pol::TM) dat.replace(dat.find("  90.00000"), 10, "   0.00000");
      writeFile(run.dir.file("qxr.dat"), dat);
    }
    runAll(run);
    ref::PlanarCase p;
    p.n_top = 1.0;
    p.n_bot = 1.5;
    p.films = {{1.0, 0.1}, {ref::cplx(1.5, -0.3), 0.03}, {1.5, 0.1}};
    p.theta_deg = 25;
    p.pol = pol;
    p.qxr_half_spaces = true;
    const ref::RTA r = ref::planarRTA(p);
    ASSERT_GT(r.A, 0.05);
    EXPECT_NEAR(run.absorbed(1), r.A, 1e-3);
    EXPECT_NEAR(run.absorbed(1), run.orderTotal(2), 1e-5);
    // Its two z faces: what enters from above minus what leaves below.
    EXPECT_NEAR(run.s().balance.MATFLOW(0, 1, 5) + run.s().balance.MATFLOW(0, 1, 6), r.A, 1e-3);
    EXPECT_GT(-run.s().balance.MATFLOW(0, 1, 6), 0.1);
  }
}

TEST(QxrBalance, AbsorbingLayerNextToAnInnerSourceSheetKeepsItsAbsorption) {
  // The source sheet lies at the bottom of an absorbing source layer (light
  // sent down into the high-index film and glass), or, with the flag on the
  // film and the light sent up, at the film's top face, again below the
  // absorbing layer; the light that the interfaces send back crosses the
  // absorbing layer.  The source power is the flux jump at the sheet
  // itself, so the balance line agrees with the order table and the
  // absorption of the layer is the order table's absorption.
  struct Case {
    bool up;
    Pol pol;
  };
  for (const Case c :
       {Case{false, Pol::TE}, Case{false, Pol::TM}, Case{true, Pol::TE}, Case{true, Pol::TM}}) {
    SCOPED_TRACE(std::string(polName(c.pol)) + (c.up ? " sent up" : " sent down"));
    FullRun run;
    copyFolder(fixture("source_in_lossy_layer"), run.dir);
    std::string dat = readFile(run.dir.file("qxr.dat"));
    if (c.pol == Pol::TM) dat.replace(dat.find("  90.00000"), 10, "   0.00000");
    if (c.up) {
      dat.replace(dat.find("  20.00000"), 10, " 160.00000");
      dat.replace(dat.find("       1   1   0  0.20000"), 25, "       0   1   0  0.20000");
      dat.replace(dat.find("       0   2   0  0.10000"), 25, "       1   2   0  0.10000");
    }
    writeFile(run.dir.file("qxr.dat"), dat);
    runAll(run);
    EXPECT_EQ(run.s().inc.SRC_IFACE, 2);
    EXPECT_EQ(run.s().inc.SRC_LAYER, c.up ? 3 : 2);
    EXPECT_NEAR(run.T(), run.orderTotal(3), 1e-5);
    EXPECT_NEAR(run.R(), run.orderTotal(1), 1e-5);
    EXPECT_NEAR(run.A(), run.orderTotal(2), 1e-5);
    EXPECT_GT(run.orderTotal(2), 1e-3);
    EXPECT_NEAR(run.absorbed(1), run.orderTotal(2), 1e-5);
    EXPECT_NEAR(run.orderTotal(1) + run.orderTotal(2) + run.orderTotal(3), 1.0, 1e-5);
  }
}

TEST(QxrBalance, SourceSheetOnASurfaceOfTheStackSendsItsPowerOut) {
  // The flag on the last layer with the light sent down puts the sheet on
  // the lower surface of the stack; the flag on the first layer with the
  // light sent up puts it on the upper surface.  Either way the sheet sends
  // its whole power straight into the half-space beside it and nothing
  // reaches the absorbing film: T = 1 (or R = 1), A = 0, as in the order
  // table.  The surface plane of the stack lies on the other side of the
  // sheet and sees none of that wave.
  struct Case {
    int srcLayer;
    double theta;
    Pol pol;
  };
  const Case cases[] = {{3, 20, Pol::TE}, {3, 20, Pol::TM}, {1, 160, Pol::TE}, {1, 160, Pol::TM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(polName(c.pol)) + " source layer " + std::to_string(c.srcLayer));
    auto run = fullRun(
        planarHeader(c.theta, c.pol), {material(2.0, 0.05, 1), material(1.5, 0, 1)}, {},
        {layer(0, 0.1, {}, c.srcLayer == 1), layer(1, 0.2), layer(2, 0.1, {}, c.srcLayer == 3)});
    ASSERT_EQ(run->s().inc.SRC_LAYER, c.srcLayer);
    ASSERT_EQ(run->s().inc.SRC_IFACE, c.srcLayer == 3 ? 3 : 0);
    const double out = c.srcLayer == 3 ? run->orderTotal(3) : run->orderTotal(1);
    ASSERT_NEAR(out, 1.0, 1e-5);
    EXPECT_NEAR(run->T(), run->orderTotal(3), 1e-5);
    EXPECT_NEAR(run->R(), run->orderTotal(1), 1e-5);
    EXPECT_LT(std::fabs(run->A()), 1e-5);
    EXPECT_LT(std::fabs(run->absorbed(1)), 1e-5);
    // The summary file says so too.
    const auto lines = readLines(run->dir.file("qxr1.out"));
    ASSERT_EQ(lines.size(), 2u);
    std::istringstream row(lines[1]);
    double t, r, a, total;
    row >> t >> r >> a >> total;
    EXPECT_NEAR(c.srcLayer == 3 ? t : r, 1.0, 1e-4);
    EXPECT_LT(std::fabs(a), 1e-4);
  }
}

TEST(QxrBalance, MaterialSumsCloseWithRidgesOneCellWide) {
  // A lossy grating with ridges a single cell wide, and one ridge across the
  // periodic edge of the window: every face between two materials is
  // counted for both of them (a cell whose two neighbours both hold another
  // material counts both faces), so the absorbed powers of the materials add
  // up to the absorption of the order table.
  FullRun run;
  copyFolder(fixture("thin_ridges"), run.dir);
  {
    // The structure really has what the test is about (layer 2).
    ReadState front(run.dir.path());
    qxr::QxrState& s = front.s;
    runFront(s);
    ASSERT_NE(s.maps.MATMAP(1, 1, 2), s.maps.MATMAP(s.grid.NX, 1, 2));
    int single = 0;
    for (int i = 2; i < s.grid.NX; ++i)
      single += s.maps.MATMAP(i - 1, 1, 2) != s.maps.MATMAP(i, 1, 2) &&
                s.maps.MATMAP(i + 1, 1, 2) != s.maps.MATMAP(i, 1, 2);
    ASSERT_GE(single, 2);
  }
  runAll(run);
  double sum = 0;
  for (int m = 0; m <= run.s().st.NMAT; ++m) sum += run.absorbed(m);
  EXPECT_GT(run.orderTotal(2), 1e-2);
  EXPECT_NEAR(sum, run.orderTotal(2), 1e-5);
  EXPECT_NEAR(run.A(), run.orderTotal(2), 1e-5);
  EXPECT_GT(run.absorbed(1), 0.0);
}

TEST(QxrBalance, MatflowNormFormsTheAbsorbedPowerOfALayer) {
  qxr::QxrState s;
  s.st.NL = 2;
  s.st.NMAT = 3;
  s.balance.MATFLOW.allocate(qx::Range(0, 3), qx::Range(0, 3), qx::Range(0, 6));
  // Inflows of +0.2 through -z and -0.15 through +z with D = 2.
  s.balance.MATFLOW(1, 3, 5) = 0.4;
  s.balance.MATFLOW(1, 3, 6) = -0.3;
  s.balance.MATFLOW(2, 3, 1) = 0.1;
  qxr::MATFLOW_NORM(s, 1, 2.0);
  qxr::MATFLOW_NORM(s, 2, 2.0);
  EXPECT_DOUBLE_EQ(s.balance.MATFLOW(1, 3, 5), 0.2);
  EXPECT_DOUBLE_EQ(s.balance.MATFLOW(1, 3, 6), -0.15);
  EXPECT_NEAR(s.balance.MATFLOW(1, 3, 0), 0.05, 1e-15);
  EXPECT_NEAR(s.balance.MATFLOW(2, 3, 0), 0.05, 1e-15);
  EXPECT_NEAR(s.balance.MATFLOW(0, 3, 0), 0.10, 1e-15);
  for (int m = 0; m <= 2; ++m) EXPECT_EQ(s.balance.MATFLOW(0, m, 0), 0.0);
}

TEST(QxrBalance, TablesAndSummaryRecords) {
  // The slab example: three materials 0..2 (0 unused), two reported.
  auto run = fullRunOf(std::string(QX_EXAMPLES) + "/slab");
  const auto report = readLines(run->dir.file("qxr.out"));
  auto at = [&](const std::string& line) {
    for (std::size_t i = 0; i < report.size(); ++i)
      if (report[i] == line) return static_cast<long>(i);
    return -1L;
  };
  const long div = at("* Divergence(-)/absorptions(+) at Materials ...");
  ASSERT_GE(div, 0);
  EXPECT_EQ(report[div + 1], "                     an(00)    an(01)    an(02)");
  EXPECT_TRUE(
      std::regex_match(report[div + 2], std::regex("    L =  1 /  3  ( +-?\\d\\.\\d{6}){3}")));
  EXPECT_TRUE(
      std::regex_match(report[div + 4], std::regex("    L =  3 /  3  ( +-?\\d\\.\\d{6}){3}")));
  EXPECT_TRUE(
      std::regex_match(report[div + 5], std::regex("    Total        ( +-?\\d\\.\\d{6}){3}")));
  EXPECT_EQ(report[div + 5].size(), 47u);
  const long out = div + 6;
  EXPECT_EQ(report[out], "* Outflows from analytic boundaries including absorbers ...");
  EXPECT_EQ(report[out + 1], "     Outflow_B      B_-x      B_+x      B_-z      B_+z");
  EXPECT_TRUE(std::regex_match(report[out + 2], std::regex("    ( +-?\\d\\.\\d{6}){5}")));
  EXPECT_EQ(report[out + 2].size(), 54u);
  // Material table (x-z form) and the balance line.
  EXPECT_EQ(report[out + 3], "* Material boundary inflows ...");
  EXPECT_EQ(report[out + 4],
            "          n              k          Name      Absorbed_M Inflow_M_-x Inflow_M_+x "
            "Inflow_M_-z Inflow_M_+z");
  EXPECT_TRUE(std::regex_match(
      report[out + 5],
      std::regex("    n\\(01\\)=1\\.50000  k\\(01\\)=0\\.00000 {8}  ( +-?\\d\\.\\d{6}){5}")));
  EXPECT_TRUE(std::regex_match(report[out + 6], std::regex("    n\\(02\\)=1\\.45000.*")));
  EXPECT_EQ(report[out + 7], "");
  const auto summary = readLines(run->dir.file("qxr1.out"));
  ASSERT_EQ(summary.size(), 2u);
  EXPECT_EQ(report[out + 8], summary[0]);
  EXPECT_EQ(report[out + 9], summary[1]);
  EXPECT_EQ(summary[0].substr(0, 48), " Transmitted   Reflected    Absorbed       Total");
  EXPECT_EQ(summary[0].substr(48, 15), "   Absorbed_M01");
  EXPECT_EQ(summary[0].size(), 48u + 2 * (15 + 4 * 14));
  EXPECT_EQ(summary[1].size(), 48u + 2 * (1 + 5 * 14));
  // The -z inflow of the glass is the transmitted power, its +z inflow the
  // transmitted power leaving again: the film and the glass pass T on.
  EXPECT_NEAR(run->s().balance.MATFLOW(0, 2, 5), run->T(), 1e-6);
  EXPECT_NEAR(run->s().balance.MATFLOW(0, 2, 6), -run->T(), 1e-6);
}

TEST(QxrBalance, BalanceLineWithoutReportedMaterials) {
  Header h = planarHeader(0, Pol::TE);
  auto run = fullRun(h, {material(1.5, 0, 0)}, {}, {layer(0, 0.1), layer(1, 0.1)});
  const auto summary = readLines(run->dir.file("qxr1.out"));
  ASSERT_EQ(summary.size(), 2u);
  EXPECT_EQ(summary[0], " Transmitted   Reflected    Absorbed       Total");
  EXPECT_EQ(summary[1].size(), 48u);
  const std::string out = run->console();
  EXPECT_NE(
      out.find("* Material boundary inflows ...\n          n              k          Name      "
               "Absorbed_M Inflow_M_-x Inflow_M_+x Inflow_M_-z Inflow_M_+z\n\n Transmitted"),
      std::string::npos);
}
