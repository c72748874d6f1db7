// Store estimates: fill fractions of the compressed stores per layer, the
// optional tuning pass and the store capacities.
#include <cmath>

#include "qxr_testing.h"
#include "constants.h"

namespace {

double f32(double v) { return static_cast<double>(static_cast<float>(v)); }

// A state of NL layers of 0.1 um each with the given kinds.
void layers(qxr::QxrState& s, std::vector<int> kinds) {
  const int NL = static_cast<int>(kinds.size());
  s.st.NL = NL;
  s.layers.LAYER_KIND.allocate(qx::Range(NL));
  for (int L = 1; L <= NL; ++L) s.layers.LAYER_KIND(L) = kinds[L - 1];
  for (auto* t : {&s.stores.TUNE1, &s.stores.TUNE2, &s.stores.TUNE3, &s.stores.TUNE4})
    t->allocate(qx::Range(NL));
  s.slices.ZCUM.allocate(qx::Range(-1, NL + 1));
  for (int L = 1; L <= NL; ++L) s.slices.ZCUM(L) = s.slices.ZCUM(L - 1) + 0.1e-6;
  s.inc.LAMBDA = 0.6328e-6;
}

}  // namespace

TEST(QxrStoreEstimates, MixedFillByIncidenceDirection) {
  struct Case {
    double theta, phi;
    float mix;
  };
  const double PI = qx::qxr_const::PI;
  const Case cases[] = {{0, 0, 0.32f}, {0.3, 0, 0.62f}, {0, PI / 2, 0.99f}, {0.3, 0.2, 0.99f}};
  for (const auto& c : cases) {
    qxr::QxrState s;
    layers(s, {1});
    s.inc.THETA = c.theta;
    s.inc.PHI = c.phi;
    s.harm.NH = 1;
    qxr::STORE_ESTIMATES(s);
    EXPECT_EQ(s.stores.MIX_FILL, c.mix) << c.theta << " " << c.phi;
  }
}

TEST(QxrStoreEstimates, CapacitiesOfThreeAndTwoDimensionalRuns) {
  qxr::QxrState s;
  layers(s, {0, 1, 0});
  s.harm.MX = s.harm.MY = 2;
  s.hdr.TRC = 2;  // a homogeneous layer of a truncated 3-D run fills 0.2
  s.harm.NH = 5;
  qxr::STORE_ESTIMATES(s);
  const long long F = 4 * 25 * 3;
  const double mean = (f32(0.2) + 1.0 + f32(0.2)) / 3;
  EXPECT_EQ(s.stores.CW_CAP, static_cast<long long>(F * mean));
  EXPECT_EQ(s.stores.CW_CAP, 140);
  EXPECT_EQ(s.stores.CV_CAP, 140);
  EXPECT_EQ(s.stores.CS_CAP, 2 * F);  // every TUNE2 ends at 1 without the tuning pass
  for (int L = 1; L <= 3; ++L) EXPECT_EQ(s.stores.TUNE2(L), 1.0);

  s.hdr.TRC = 0;  // without truncation the fraction is 0.1
  qxr::STORE_ESTIMATES(s);
  EXPECT_EQ(s.stores.CW_CAP, static_cast<long long>(F * ((f32(0.1) + 1.0 + f32(0.1)) / 3)));

  s.harm.MY = 0;  // two-dimensional run: the full sizes
  qxr::STORE_ESTIMATES(s);
  EXPECT_EQ(s.stores.CW_CAP, F);
  EXPECT_EQ(s.stores.CV_CAP, F);
  EXPECT_EQ(s.stores.CS_CAP, 2 * F);
}

TEST(QxrStoreEstimates, TuningPass) {
  // Three homogeneous layers: the first takes the mixed fill, and its sweep
  // fraction becomes 0.2/1.5 + 0.32.
  {
    qxr::QxrState s;
    layers(s, {0, 0, 0});
    s.harm.MX = s.harm.MY = 2;
    s.hdr.TRC = 2;
    s.harm.NH = 3;
    s.hdr.HM = 5;
    s.hdr.OPT_TUNE = 1;
    qxr::STORE_ESTIMATES(s);
    EXPECT_EQ(s.stores.TUNE1(1), f32(0.32));
    EXPECT_EQ(s.stores.TUNE2(1), f32(0.2) / 1.5 + f32(0.32));
    EXPECT_NEAR(s.stores.TUNE2(1), 0.4533, 1e-4);
    EXPECT_EQ(s.stores.TUNE1(2), 1.0);
    EXPECT_EQ(s.stores.CS_CAP,
              static_cast<long long>(36 * 3 * ((s.stores.TUNE2(1) + 2.0) / 3)) + 36 * 3);
  }
  // A homogeneous layer before two mixed ones: the run up to the next
  // homogeneous layer (layer 4) is graded (values of the tuning formula).
  {
    qxr::QxrState s;
    layers(s, {0, 1, 1, 0, 0});
    s.harm.MX = s.harm.MY = 2;
    s.hdr.TRC = 2;
    s.harm.NH = 3;
    s.hdr.HM = 5;
    s.hdr.OPT_TUNE = 1;
    s.inc.THETA = 0.1;
    qxr::STORE_ESTIMATES(s);
    EXPECT_EQ(s.stores.MIX_FILL, 0.62f);
    EXPECT_EQ(s.stores.TUNE1(1), 1.0);
    EXPECT_EQ(s.stores.TUNE1(2), f32(0.62));
    EXPECT_NEAR(s.stores.TUNE1(3), 0.7004669606685638, 1e-15);
    EXPECT_EQ(s.stores.TUNE1(4), 1.0);  // 1.2105 before the final clamp
  }
  // The tuning pass needs HM > 4.
  {
    qxr::QxrState s;
    layers(s, {0, 0, 0});
    s.harm.MX = s.harm.MY = 2;
    s.harm.NH = 3;
    s.hdr.HM = 4;
    s.hdr.OPT_TUNE = 1;
    qxr::STORE_ESTIMATES(s);
    EXPECT_EQ(s.stores.TUNE1(1), 1.0);
  }
}
