// Input reader of qxb: header conversions, lateral grid, step and layer
// tables, the material list at the end of the file.
#include <gtest/gtest.h>

#include <cmath>

#include "input_error.h"
#include "phases.h"
#include "qxb_testing.h"
#include "run_tables.h"

namespace {

using qxbtest::HeaderValues;
using qxbtest::inputText;
using qxbtest::layer;
using qxbtest::material;
using qxbtest::QxbRun;

// The expected values below are compared exactly, so this literal has to be the full double value
// of pi and the expressions using it keep a fixed order of operations.
const double PI = 3.141592653589793;

// Three layers of 0.5 um, the middle one of material 1 and the outer two of number 0. Tests that
// look at header values or the lateral grid use it where the stack itself does not matter.
std::string slabInput(const HeaderValues& h) {
  return inputText(h, material(1.5), "", "",
                   layer(0, 0, 0.5) + layer(1, 0, 0.5) + layer(0, 0, 0.5));
}

// Converted values land in `run` while `hdr` keeps the numbers as read, so several checks look at
// both. A pass count of -3 becomes 3, 3 digits become 7 and a coherence selector of 7 becomes 1.
TEST(QxbHeader, ConversionsOfPassesDigitsAndAngles) {
  HeaderValues h;
  h.npass = -3;
  h.digits = 3;
  h.theta = 10;
  h.coherent = 7;
  h.wx = 2.5;
  h.zshift = 0.1;
  QxbRun r(slabInput(h));
  r.upTo("read_input");
  const qxb::RunValues& v = r.s.run;
  EXPECT_EQ(v.NPASS, 3);
  EXPECT_EQ(r.s.hdr.NPASS, -3);  // the header stays as read
  EXPECT_EQ(v.DIGITS, 7);
  EXPECT_EQ(v.COHERENT, 1);
  EXPECT_EQ(r.s.hdr.COH_IN, 7);
  // The angle changes sign as well as unit: 10 degrees become -10 * pi / 180.
  EXPECT_EQ(v.THETA, -0.17453292519943295);
  // An offset of 1e-10 is added to the width after the change to metres, so the y width, not set
  // here, ends at 1e-10 instead of 0.
  EXPECT_EQ(v.SRC_WX, 2.5 * 1e-6 + 1e-10);
  EXPECT_EQ(v.SRC_WY, 1e-10);
  // The shift passes through single precision first. Comparing with 0.1 * 1e-6 in double would
  // fail, because 0.1f differs from 0.1 in about the ninth decimal.
  EXPECT_EQ(v.BEAM_ZSHIFT, static_cast<double>(0.1f) * 1e-6);
  EXPECT_EQ(v.LAMBDA, 0.6328e-6);
  EXPECT_EQ(v.K0, 2 * PI / (0.6328 * 1e-6));
  EXPECT_EQ(v.DZ, 0.05e-6);
}

TEST(QxbHeader, ImpliedDecimalsOfTheFixedColumns) {
  // Digits without a point carry the implied decimals of their field.
  std::string t = qxbtest::headerText(HeaderValues());
  // The default header is cut into lines so that three of them can be replaced whole; index 4 is
  // the fifth line of the input.
  std::vector<std::string> lines;
  std::istringstream in(t);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // Fields are ten columns wide, so the blanks count. In F10.5 the digits 1000000 are divided by
  // 10^5 and give 10, and 5000 gives 0.05.
  lines[4] = "   1000000      0000      5000      5000";  // F10.5: 10, 0, 0.05, 0.05
  lines[6] = "     63280   1000000         0         1";  // 0.6328 um, theta 10
  // One decimal fewer here: 40000 / 10^4 = 4, where F10.5 would give 0.4.
  lines[8] = "     40000         0     10000     10000";  // F10.4: wx 4, edges 1
  std::string text;
  for (auto& l : lines) text += l + "\n";
  text += material(1.5) + qxbtest::MASK_TITLE + qxbtest::ELEMENT_TITLE + qxbtest::LAYER_TITLE +
          layer(1, 0, 0.5) + "c\n";
  QxbRun r(text);
  r.upTo("read_input");
  EXPECT_EQ(r.s.hdr.RANGE_X, 10.0);
  EXPECT_EQ(r.s.hdr.GRID_REQ, 0.05);
  EXPECT_EQ(r.s.hdr.LAMBDA, 0.6328);
  EXPECT_EQ(r.s.hdr.THETA, 10.0);
  EXPECT_EQ(r.s.hdr.SRC_WX, 4.0);
  EXPECT_EQ(r.s.hdr.SRC_EDGE_X, 1.0);
}

// The stride is 2 to the exponent for 0 to 30. 2^31 does not fit a signed 32-bit integer, so 31
// and above, like negative exponents, give 0, which the reader turns into an input error.
TEST(QxbHeader, MapStepExponents) {
  EXPECT_EQ(qxb::mapStepOf(0), 1);
  EXPECT_EQ(qxb::mapStepOf(3), 8);
  EXPECT_EQ(qxb::mapStepOf(30), 1 << 30);
  EXPECT_EQ(qxb::mapStepOf(31), 0);
  EXPECT_EQ(qxb::mapStepOf(32), 0);
  EXPECT_EQ(qxb::mapStepOf(-1), 0);
  for (int n : {32, -1, 31}) {
    HeaderValues h;
    h.mapexp = n;
    QxbRun r(slabInput(h));
    try {
      r.upTo("read_input");
      // Reached only if the reader accepts the exponent; the loop then goes on with the next
      // value.
      ADD_FAILURE() << n;
    } catch (const qx::InputError& e) {
      EXPECT_EQ(e.line(), 3);
      EXPECT_NE(std::string(e.what()).find(std::to_string(n)), std::string::npos) << e.what();
    }
  }
}

// Codes 1 to 4 select 0, 90, 45 and 135 degrees; the tested codes outside that range (0, 5, -2)
// fall back to 0 without an error.
TEST(QxbHeader, PolarisationCodes) {
  const struct {
    int code;
    double angle;
  } cases[] = {{1, 0}, {2, PI / 2}, {3, PI / 4}, {4, 3 * PI / 4}, {0, 0}, {5, 0}, {-2, 0}};
  for (const auto& c : cases) EXPECT_EQ(qxb::polarisationAngle(c.code), c.angle) << c.code;
  HeaderValues h;
  h.pol = 4;
  QxbRun r(slabInput(h));
  r.upTo("read_input");
  EXPECT_EQ(r.s.run.POL_ANG, 3 * PI / 4);
}

// With one axis absent the azimuth follows the axis that is present and the 30 degrees of the
// input are dropped: 0 for x alone, pi/2 for y alone. With both axes the input counts.
TEST(QxbHeader, PhiOverridesByTheAxes) {
  const struct {
    double rx, ry, phi, expect;
  } cases[] = {{10, 0, 30, 0}, {0, 10, 30, 1.5707963267948966}, {10, 10, 30, 30 * PI / 180}};
  for (const auto& c : cases) {
    HeaderValues h;
    h.range_x = c.rx;
    h.range_y = c.ry;
    h.phi = c.phi;
    h.grid = 0.2;
    h.wy = 4;
    QxbRun r(slabInput(h));
    r.upTo("read_input");
    EXPECT_EQ(r.s.run.PHI, c.expect) << c.rx << " " << c.ry;
  }
}

// Traced numbers: 10 um plus two margins of 1 um make 12 um, or 240 intervals of 0.05. The grid
// takes 2^8 = 256 cells, so the step shrinks to 12 / 255 = 0.0470588 um. A margin then holds 1 /
// 0.0470588 = 21.25, cut to 21 cells, which leaves the window 22 to 256 - 21 = 235.
TEST(QxbGrid, RangesTenAndZeroMarginOneGridStep005) {
  HeaderValues h;
  h.range_x = 10;
  h.range_y = 0;
  h.margin = 1;
  h.grid = 0.05;
  QxbRun r(slabInput(h));
  r.upTo("read_input");
  const qxb::Grid& g = r.s.grid;
  EXPECT_EQ(g.MEXP, 8);
  EXPECT_EQ(g.NX, 256);
  EXPECT_EQ(g.NY, 1);
  EXPECT_EQ(g.DX_UM, 0.047058823529411764);
  EXPECT_EQ(g.DY_UM, 0);
  EXPECT_EQ(g.MRG_NX, 21);
  EXPECT_EQ(g.MRG_NY, 0);
  EXPECT_EQ(g.IC, 129);
  EXPECT_EQ(g.JC, 1);
  EXPECT_EQ(g.WIN_I1, 22);
  EXPECT_EQ(g.WIN_I2, 235);
  EXPECT_EQ(g.WIN_J1, 1);
  EXPECT_EQ(g.WIN_J2, 1);
  EXPECT_EQ(g.ICUT, 129);  // a cut at 0 is the centre cell
  // The absent axis takes the step of the present one.
  EXPECT_EQ(g.DX, 0.047058823529411764 * 1e-6);
  EXPECT_EQ(g.DY, g.DX);
  EXPECT_EQ(r.s.run.MRG_KMAX_X, 2 * 0.6328e-6 / (PI * 1e-6));
  EXPECT_EQ(r.s.run.MRG_KMAX_Y, 0);
  EXPECT_EQ(r.s.run.PADF, 8);
  EXPECT_EQ(g.MAP_I1, 22);
  // The map window equals the inner window here: 235 - 22 + 1 = 214 cells at stride 1.
  EXPECT_EQ(g.MAP_NX, 214);
}

TEST(QxbGrid, YzRunCutCellsMarginCellsAndMapWindow) {
  qxb::GridPlan g;
  // A margin of 1 um with a step of 0.3 um gives 3 cells.
  ASSERT_EQ(qxb::planGrid(0, 0.3 * 15 - 2, 1, 0.3, 45, 0, 0, g), qxb::GridStatus::Ok);
  // 2.5 um plus two margins make 4.5 um, which is 15 intervals of 0.3 and so 16 = 2^4 cells with
  // the step unchanged. The angle of 45 passed in is replaced by 90, as x is absent.
  EXPECT_EQ(g.MEXP, 4);
  EXPECT_EQ(g.NX, 1);
  EXPECT_EQ(g.NY, 16);
  EXPECT_NEAR(g.DY_UM, 0.3, 1e-15);
  EXPECT_EQ(g.MRG_NY, 3);
  EXPECT_EQ(g.MRG_NX, 0);
  EXPECT_EQ(g.phi_deg, 90);
  EXPECT_EQ(g.WIN_J1, 4);
  EXPECT_EQ(g.WIN_J2, 13);
  // Cut positions beyond the grid clamp to its first and last cells.
  ASSERT_EQ(qxb::planGrid(0, 2.5, 1, 0.3, 0, 0, 100, g), qxb::GridStatus::Ok);
  EXPECT_EQ(g.JCUT, 16);
  ASSERT_EQ(qxb::planGrid(0, 2.5, 1, 0.3, 0, 0, -100, g), qxb::GridStatus::Ok);
  EXPECT_EQ(g.JCUT, 1);
  EXPECT_EQ(g.ICUT, 1);

  // Full maps over 256 cells with stride 8: cells 1, 9, ..., 249.
  HeaderValues h;
  // With `fullmap` set the maps take in the margins too, so the map window is the whole grid and
  // the count is (256 - 1) / 8 + 1 = 32.
  h.fullmap = 1;
  h.mapexp = 3;
  QxbRun r(slabInput(h));
  r.upTo("read_input");
  EXPECT_EQ(r.s.grid.MAP_I1, 1);
  EXPECT_EQ(r.s.grid.MAP_I2, 256);
  EXPECT_EQ(r.s.grid.MAP_NX, 32);
  EXPECT_EQ(r.s.grid.MAP_NY, 1);
}

// Step table of single layers (thickness, dz, step count) -> steps.
TEST(QxbSteps, LayerDivisions) {
  // A positive count `kp` is taken as it stands. With 0 the count is thickness / dz rounded up, at
  // least 1: 2.5 / 1 gives 3 and 0.3 / 1 gives 1. A dz of 0 gives a single step.
  const struct {
    double thick, dz;
    int kp, steps;
  } cases[] = {
      {0.07, 0.01, 0, 8},  // ceil of 7.000000000000001
      {2.5, 1, 0, 3},     {2, 1, 0, 2}, {0.3, 1, 0, 1}, {2, 0, 0, 1}, {1, 0.01, 5, 5},
  };
  for (const auto& c : cases) {
    const double h = c.thick * 1e-6 / c.steps;
    qxb::StepTable t;
    // The empty first entry fills index 0, so layer numbers start at 1.
    ASSERT_TRUE(qxb::buildStepTable({{}, {c.thick, c.kp}}, c.dz, t, nullptr));
    EXPECT_EQ(t.NZSTEP, c.steps + 1) << c.thick << " " << c.dz;
    EXPECT_EQ(t.dz[1], h);
    EXPECT_EQ(t.layer[0], 0);
    EXPECT_EQ(t.z[0], 0);
    EXPECT_EQ(t.dz[0], c.dz * 1e-6);
    // The last step repeats the last layer step below the stack.
    EXPECT_EQ(t.layer[t.NZSTEP], 1);
    EXPECT_EQ(t.dz[t.NZSTEP], h);
    EXPECT_EQ(t.z[t.NZSTEP], t.z[t.NZSTEP - 1] + h);
  }
  EXPECT_EQ(2.5 / 3, 0.8333333333333334);
}

TEST(QxbSteps, NegativeCountSkipsTheLayerAndNoLayerGivesOneEmptyStep) {
  qxb::StepTable t;
  // Layer 2 has a count of -1 and gets no step, so the table holds 2 + 0 + 1 steps plus the
  // closing one. Its 3 um add no depth either: 1 um from layer 1 and 1 um from layer 3 give z =
  // 2e-6.
  ASSERT_TRUE(qxb::buildStepTable({{}, {1, 2}, {3, -1}, {1, 1}}, 0.1, t, nullptr));
  ASSERT_EQ(t.NZSTEP, 4);
  EXPECT_EQ(t.layer[1], 1);
  EXPECT_EQ(t.layer[2], 1);
  EXPECT_EQ(t.layer[3], 3);
  EXPECT_EQ(t.z[3], 2e-6);  // depth goes on from where layer 2 left off

  // Without layers there is still one step, of layer 0 and zero thickness, so loops from 1 to
  // NZSTEP have something to run on.
  ASSERT_TRUE(qxb::buildStepTable({{}}, 0.1, t, nullptr));
  ASSERT_EQ(t.NZSTEP, 1);
  EXPECT_EQ(t.layer[1], 0);
  EXPECT_EQ(t.dz[1], 0);
  EXPECT_EQ(t.z[1], 0);
  EXPECT_EQ(t.dz[0], 0.1e-6);

  HeaderValues h;
  QxbRun r(inputText(h, material(1.5), "", "", ""));
  r.upTo("read_input");
  EXPECT_EQ(r.s.steps.NZSTEP, 1);
  EXPECT_EQ(r.s.steps.STEP_LAYER(1), 0);
  EXPECT_EQ(r.s.run.MAT_TOP, 0);
}

// Layer 3 lists an element, so its count of 4 is set to 0 and the division by dz applies, with a
// message on the console and in the report. Layer 1 also asks for 4 steps but has no elements and
// keeps them.
TEST(QxbSteps, StepCountOfALayerWithElementsIsReset) {
  HeaderValues h;
  std::string layers =
      layer(0, 4, 0.2) + layer(0, 0, 0.2) + layer(0, 4, 0.35, {1}) + layer(1, 0, 0.1);
  QxbRun r(inputText(h, material(1.5), "", qxbtest::element(1, 0, 0, 1, 0, 0, 1, 1), layers));
  r.upTo("read_input");
  EXPECT_NE(r.console.str().find("*** kp(003) was changed to 0.\n"), std::string::npos);
  EXPECT_NE(r.report().find("*** kp(003) was changed to 0.\n"), std::string::npos);
  EXPECT_EQ(r.console.str().find("kp(001)"), std::string::npos);
  EXPECT_EQ(r.s.layers.LAY_KP(1), 4);
  EXPECT_EQ(r.s.layers.LAY_KP(3), 0);
  // Layer 1: 4 steps, layer 2: 4 (0.2/0.05), layer 3: 7, layer 4: 2, + 1.
  EXPECT_EQ(r.s.steps.NZSTEP, 4 + 4 + 7 + 2 + 1);
  EXPECT_EQ(r.s.layers.LAY_NSLOT(3), 1);
  EXPECT_EQ(r.s.steps.NSLOT_MAX, 1);
  EXPECT_NEAR(r.s.layers.ZCUM(4), 0.85e-6, 1e-21);
}

// The message has three columns for the layer number, so 1000 overflows to asterisks. With dz = 1
// a layer of 0.01 um takes one step; the last one asks for 2 and is reset, which gives 1000 + 1
// steps.
TEST(QxbSteps, LayerNumberAbove999PrintsAsterisks) {
  HeaderValues h;
  h.dz = 1;
  std::string layers;
  for (int L = 1; L <= 1000; ++L)
    layers +=
        layer(0, L == 1000 ? 2 : 0, 0.01, L == 1000 ? std::vector<int>{1} : std::vector<int>{});
  QxbRun r(inputText(h, material(1.5), "", qxbtest::element(1, 0, 0, 1, 0, 0, 1, 1), layers));
  r.upTo("read_input");
  EXPECT_NE(r.console.str().find("*** kp(***) was changed to 0.\n"), std::string::npos);
  EXPECT_EQ(r.s.steps.NZSTEP, 1001);
}

TEST(QxbMaterials, ListAtTheEndOfTheFileCounts200) {
  HeaderValues h;
  std::string t = qxbtest::headerText(h) + material(1.5);
  // The input stops right after the first material, with no mask, element or layer section. The
  // reader must accept this, and the material count then comes out as 200.
  QxbRun r(t);
  r.upTo("read_input");
  EXPECT_EQ(r.s.st.NMAT, 200);
  EXPECT_EQ(r.s.st.NL, 0);
  EXPECT_EQ(r.s.st.MAT_N(1), 1.5);
  EXPECT_EQ(r.s.st.MAT_N(2), 0);  // blank lines, unused
}

TEST(QxbMaterials, AbbeStepKeepsItsWeightInDoublePrecision) {
  HeaderValues h;
  h.lambda = 0.5;
  QxbRun r(inputText(h, material(1.5, 0, "", 1, 60), "", "", layer(1, 0, 0.5)));
  r.upTo("read_input");
  // The weight is 0.5 / 60 / 1.9097 = 0.004364. At 0.5 um the term 1 / 0.25 is 4, so the index
  // becomes 1.5 + 1.1034 * 0.004364, about 1.5048. A single-precision step on the way would break
  // the exact comparison.
  const double w = (1.5 - 1) / 60.0 / 1.909654140472412;
  EXPECT_EQ(r.s.run.ABBE_W, w);
  EXPECT_EQ(r.s.st.MAT_N(1), 1.5 + (1 / 0.25 - 2.896646738052368) * w);
}

// Four elements exist, so 7, 0 and -3 point at none of them and 1 alone counts. It brings in
// material 2, while material 1 is used as the layer's own. Material 3 belongs to element 3, which
// the layer does not list.
TEST(QxbStructure, ListEntriesOutsideTheElementsAreNotUsed) {
  HeaderValues h;
  std::string elements =
      qxbtest::element(2, 0, 0, 1, 0, 0, 1, 1) + qxbtest::element(2, 0, 0, 1, 0, 0, 1, 1) +
      qxbtest::element(3, 0, 0, 1, 0, 0, 1, 1) + qxbtest::element(2, 0, 0, 1, 0, 0, 1, 1);
  QxbRun r(inputText(h, material(1.5) + material(2.0) + material(3.0), "", elements,
                     layer(1, 0, 0.5, {7, 1, 0, -3})));
  r.upTo("read_input");
  EXPECT_EQ(r.s.st.MAT_USED(1), 1);
  EXPECT_EQ(r.s.st.MAT_USED(2), 1);
  EXPECT_EQ(r.s.st.MAT_USED(3), 0);
}

}  // namespace
