// Materials of the time-domain model: signed model codes from the names,
// n and k at the wavelength, the Abbe step, the material values and kinds.
#include "qxf_testing.h"

#include <cmath>

#include "constants.h"

using namespace qxftest;

TEST(QxfMaterials, ModelCodesFromTheWholeNameField) {
  struct Case {
    std::string name;  // eight columns as typed
    int code;
  };
  const std::vector<Case> cases = {
      {"        ", 0},  {"    SiO2", 1},   {"   -SiO2", -1},  {"SiO2    ", 13}, {"     -Ag", -2},
      {"      Ag", 13}, {"      -W", -12}, {"     -Ti", -11}, {"     -Xy", 13}, {"-Ag     ", 13}};
  std::vector<std::string> mats;
  for (const Case& c : cases) mats.push_back(material(c.name, 1.5));
  SetupRun t(qxfDat(Header{}, mats, {}, {layer(1, 0.1)}));
  t.run("material_values");
  for (std::size_t m = 0; m < cases.size(); ++m) {
    EXPECT_EQ(t.s.media.st.MAT_CODE(static_cast<int>(m) + 1), cases[m].code)
        << "'" << cases[m].name << "'";
    EXPECT_EQ(t.s.media.st.MAT_NAME(static_cast<int>(m) + 1), cases[m].name);
  }
}

TEST(QxfMaterials, AbbeStepWithSinglePrecisionWeight) {
  Header h;
  h.LAMBDA = 0.6;
  SetupRun t(qxfDat(h, {material("", 1.5, 0.25, 60.0), material("", 1.5, 0.25, 0.0)}, {},
                    {layer(1, 0.1), layer(2, 0.1)}));
  t.run("material_values");
  const float w = static_cast<float>((1.5 - 1) / 60.0 / 1.909654140472412);
  const double expect = 1.5 + static_cast<double>(w) * (1 / (0.6 * 0.6) - 2.896646738052368);
  EXPECT_EQ(t.s.media.st.MAT_N(1), expect);
  EXPECT_EQ(t.s.media.st.MAT_K(1), 0.25);
  EXPECT_EQ(t.s.media.st.MAT_N(2), 1.5);
  EXPECT_EQ(t.s.media.st.MAT_K(2), 0.25);
}

TEST(QxfMaterials, KindsOfUsedMaterialsAndValues) {
  // 1 background (kind 1), 2 lossy element (2), 3 dashed metal (-1),
  // 4 unused (0), 5 only on an element of subtype 0 (0, element loses it).
  SetupRun t(qxfDat(Header{},
                    {material("", 1.5), material("", 1.2, 0.1), material("-Ag", 0.2, 3.0),
                     material("", 2.0), material("", 1.7)},
                    {element(2, 0, 1, 0, 0, 0.04, 0), element(3, 0, 1, 0, 0, 0.02, 0),
                     element(5, 0, 0, 0, 0, 0.04, 0)},
                    {layer(1, 0.1, {1, 2, 3})}));
  t.run("run_arrays");
  const auto& md = t.s.media;
  EXPECT_EQ(md.MAT_KIND(1), 1);
  EXPECT_EQ(md.MAT_KIND(2), 2);
  EXPECT_EQ(md.MAT_KIND(3), -1);
  EXPECT_EQ(md.MAT_KIND(4), 0);
  EXPECT_EQ(md.MAT_KIND(5), 0);
  EXPECT_NE(md.MAT_KIND(0), 0);
  EXPECT_EQ(md.st.EL_MAT(3), 0);
  // Every listed material gets its values, used or not.
  const double f = 4 * qx::qxf_const::PI * qx::qxf_const::EPS0 * t.s.set.FREQ0;
  for (int m = 1; m <= 5; ++m) {
    const double n = md.st.MAT_N(m), k = md.st.MAT_K(m);
    EXPECT_EQ(md.EPS_M(m), n * n - k * k);
    EXPECT_EQ(md.SIG_M(m), f * n * k);
    EXPECT_EQ(md.MU_M(m), 1.0);
  }
  EXPECT_EQ(md.EPS_M(0), 1.0);
  EXPECT_EQ(md.SIG_M(0), 0.0);
  // Full pole tables when a used material is lossy or dispersive.
  EXPECT_EQ(md.POLE_C1.lo(1), -5);
  EXPECT_EQ(md.POLE_A.hi(2), qxf::MAX_POLE_TERMS);
}

TEST(QxfMaterials, LosslessStructureHasNoKindZeroFlagAndSinglePoleTables) {
  SetupRun t(qxfDat(Header{}, {material("", 1.5), material("", 1.2, 0.1)}, {}, {layer(1, 0.1)}));
  t.run("run_arrays");
  EXPECT_EQ(t.s.media.MAT_KIND(0), 0);
  EXPECT_EQ(t.s.media.MAT_KIND(2), 0);
  EXPECT_EQ(t.s.media.POLE_A.size(), 1u);
  EXPECT_EQ(t.s.media.POLE_S2.size(), 1u);
}
