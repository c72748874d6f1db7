// Input reader of qxr: run sizes derived from the header of "qxr.dat".
#include <cmath>

#include "qxr_testing.h"

using namespace qxrtest;

namespace {

// Reads a one-layer structure (or the given layers) with header h.
struct Read {
  // Declared before r, so it is constructed first and destroyed last: the folder object outlives
  // the state that was read from it.
  TempDir dir;
  std::unique_ptr<ReadState> r;
  // The input file has to exist before ReadState is constructed on the folder, so r is a pointer
  // filled in the body rather than a member built in the initializer list.
  Read(const Header& h, std::vector<std::string> layers = {layer(1, 0.1)},
       std::vector<std::string> mats = {material(1.5)}) {
    writeFile(dir.file("qxr.dat"), qxrDat(h, mats, {}, layers));
    r = std::make_unique<ReadState>(dir.path());
  }
  qxr::QxrState& s() { return r->s; }
  std::string console() const { return r->console.str(); }
};

// Header inputs first, with lengths in um as in the file, then the expected highest orders and
// grid points per axis.
struct OrderCase {
  double HM, PX, PY, LAMBDA;
  int MX, MY, NX, NY;
};

}  // namespace

// With a = |HM| * width / LAMBDA, a positive HM gives the odd order 2 * floor(a / 2) + 1 and a
// negative one the even order 2 * floor(a / 2). For the last case a = 1 / 0.6328 = 1.58, hence
// order 1.
TEST(QxrReadInput, HighestOrdersAndGridShape) {
  // DX_REQ = 1/16 um: the first exponent over a width of 1 um is 4.
  const OrderCase cases[] = {
      {2.0, 1.0, 0.0, 0.5, 5, 0, 32, 1},      // aX = 4: odd order 5, grid enlarged to 2^5
      {-2.0, 1.0, 0.0, 0.5, 4, 0, 32, 1},     // even order 4
      {-0.2, 1.0, 0.0, 0.5, 0, 0, 16, 1},     // aX = -0.4: no x harmonics, grid kept, y absent
      {1.0, 1.0, 1.0, 0.6328, 1, 1, 16, 16},  // both axes, order 1 each
  };
  for (const auto& c : cases) {
    Header h;
    h.HM = c.HM;
    h.PX = c.PX;
    h.PY = c.PY;
    h.LAMBDA = c.LAMBDA;
    h.DX = 0.0625;
    Read rd(h);
    auto& s = rd.s();
    SCOPED_TRACE("HM = " + std::to_string(c.HM));
    EXPECT_EQ(s.harm.MX, c.MX);
    EXPECT_EQ(s.harm.MY, c.MY);
    // The grid must hold more than four times the highest order. In the second case 4 * 4 = 16 is
    // not below the 16 points asked for, so it also grows to 32.
    EXPECT_EQ(s.grid.NX, c.NX);
    EXPECT_EQ(s.grid.NY, c.NY);
    // The centre index is 1-based; an axis of one point gives 1 / 2 + 1 = 1.
    EXPECT_EQ(s.grid.IC, c.NX / 2 + 1);
    EXPECT_EQ(s.grid.JC, c.NY / 2 + 1);
    // One entry for each pair of orders from -MX..MX and -MY..MY, so 11 * 1 in the first case.
    EXPECT_EQ(s.harm.HMASK.size(), static_cast<std::size_t>((2 * c.MX + 1) * (2 * c.MY + 1)));
  }
}

// With PX = 0 the structure varies along y only: x borrows the period and WY, and PHI is forced to
// 90 degrees whatever the header says.
TEST(QxrReadInput, MissingXPeriodTakesTheYPeriod) {
  Header h;
  h.HM = 2;
  h.PX = 0;
  h.PY = 2;
  h.LAMBDA = 0.5;
  h.PHI = 17;
  h.WX = 0.3;
  h.WY = 0.7;
  h.MARGIN = 0.1;
  Read rd(h);
  auto& s = rd.s();
  EXPECT_EQ(s.harm.MX, 0);
  // The margin widens the period on both sides, which is where the 0.2 comes from.
  EXPECT_EQ(s.harm.MY, 2 * 4 + 1);  // aY = (2 + 0.2) * 2 / 0.5 = 8.8
  EXPECT_DOUBLE_EQ(s.grid.PX, 2e-6);
  EXPECT_EQ(s.grid.NX, 1);
  // A placeholder step for the single point, not a length in metres.
  EXPECT_EQ(s.grid.DX, 1.0);
  // The header has one MARGIN for both axes; it takes effect only along the axis that has a
  // period.
  EXPECT_EQ(s.grid.MARGIN_X, 0.0);
  EXPECT_EQ(s.grid.MRG_KMAX_X, 0.0);
  EXPECT_DOUBLE_EQ(s.grid.MARGIN_Y, 0.1e-6);
  EXPECT_DOUBLE_EQ(s.grid.MRG_KMAX_Y, 2 * 0.5e-6 / (qx::qxr_const::PI * 1e-6));
  EXPECT_EQ(s.grid.WX, 0.7);
  EXPECT_EQ(s.inc.PHI, qx::qxr_const::PI / 2);
}

// The mirror case: y borrows the period and WX, and PHI becomes 0 instead of 40 degrees.
TEST(QxrReadInput, MissingYPeriod) {
  Header h;
  h.PY = 0;
  h.PHI = 40;
  h.WX = 0.4;
  h.WY = 0.9;
  Read rd(h);
  auto& s = rd.s();
  EXPECT_EQ(s.harm.MY, 0);
  EXPECT_EQ(s.grid.NY, 1);
  EXPECT_EQ(s.grid.DY, 1.0);
  EXPECT_EQ(s.inc.PHI, 0.0);
  EXPECT_EQ(s.grid.WY, 0.4);
  EXPECT_DOUBLE_EQ(s.grid.PY, s.grid.PX);
}

TEST(QxrReadInput, TransformExponentAndItsReset) {
  struct Case {
    double HM, DX;
    int MX, MEXP;
    bool reset;
  };
  // Width 1 um, wavelength 0.5 um: aX = 2 HM.  DX = 0.01 um asks for 2^7.
  const Case cases[] = {
      {15.5, 0.01, 31, 7, false},  // 4 * 31 = 124 < 128
      {16.5, 0.01, 33, 8, true},   // 132 >= 128: the smallest power of two above
      {2.0, 0.0, 5, 5, true},      // no requested step: sized by the orders alone
      {2.0, -0.01, 5, 5, true},    // a negative step is no valid step either
  };
  for (const auto& c : cases) {
    Header h;
    h.HM = c.HM;
    h.PX = 1;
    h.LAMBDA = 0.5;
    h.DX = c.DX;
    // In the two cases without a valid step, 4 * 5 = 20 needs the next power of two, 32 = 2^5.
    Read rd(h);
    auto& s = rd.s();
    SCOPED_TRACE("HM = " + std::to_string(c.HM));
    EXPECT_EQ(s.harm.MX, c.MX);
    EXPECT_EQ(s.grid.MEXP, c.MEXP);
    EXPECT_EQ(s.grid.NFFT, 1L << c.MEXP);
    const std::string line = "Reset !  m=" + fmtI("%2ld", c.MEXP) + "\n";
    // The reset line goes to the console and to the report alike, and neither gets anything when
    // the requested exponent is kept.
    EXPECT_EQ(rd.console(), c.reset ? line : std::string());
    const std::string report = readFile(rd.dir.file("qxr.out"));
    EXPECT_EQ(report, c.reset ? line : std::string());
  }
}

TEST(QxrReadInput, GridPointsSitAtBothEndsOfTheWidth) {
  Header h;
  h.HM = -0.01;  // no harmonics along x: the requested grid stays
  h.PX = 3;
  h.DX = 0.75;
  Read rd(h);
  auto& s = rd.s();
  EXPECT_EQ(s.grid.NX, 4);
  EXPECT_EQ(s.grid.IC, 3);
  // Four points span the width with three intervals, so the step is 3 / (4 - 1) = 1 um and not the
  // requested 0.75 um.
  EXPECT_DOUBLE_EQ(s.grid.DX, 1e-6);
  EXPECT_EQ(s.grid.FX, 32);
  EXPECT_EQ(s.grid.FY, 1);
  EXPECT_EQ(s.grid.FMAX, 32);
}

TEST(QxrReadInput, SliceCounts) {
  struct Case {
    double thick, dz;
    int n;
  };
  // 0.07 / 0.01 is 7.000000000000001 in double: 8 slices.
  const Case cases[] = {{0.07, 0.01, 8}, {0.25, 0.1, 3}, {0.05, 0.1, 1}, {0.3, 0.0, 1}};
  for (const auto& c : cases) {
    Header h;
    h.DZ = c.dz;
    Read rd(h, {layer(0, 0.2), layer(1, c.thick)});
    auto& s = rd.s();
    SCOPED_TRACE("thickness " + std::to_string(c.thick));
    const int n1 = c.dz > 0 ? static_cast<int>(std::ceil(0.2 / c.dz)) : 1;
    // Fatal on a mismatch, because NZ bounds the loop below.
    ASSERT_EQ(s.slices.NZ, n1 + c.n);
    for (int k = n1 + 1; k <= s.slices.NZ; ++k)
      EXPECT_DOUBLE_EQ(s.slices.SLICE_DZ(k), c.thick * 1e-6 / c.n);
    EXPECT_DOUBLE_EQ(s.slices.ZCUM(2), 0.2e-6 + c.thick * 1e-6);
    EXPECT_EQ(s.slices.ZCUM(0), 0.0);
    // Indices -1 and 3 lie one DZ outside the two layers; with DZ = 0 they coincide with the outer
    // interfaces.
    EXPECT_DOUBLE_EQ(s.slices.ZCUM(-1), -c.dz * 1e-6);
    EXPECT_DOUBLE_EQ(s.slices.ZCUM(3), s.slices.ZCUM(2) + c.dz * 1e-6);
    EXPECT_DOUBLE_EQ(s.slices.PLANE_STEP(0), c.dz * 1e-6);
    EXPECT_DOUBLE_EQ(s.slices.PLANE_STEP(1), 2 * c.dz * 1e-6);
    EXPECT_DOUBLE_EQ(s.slices.PLANE_STEP(s.slices.NZ + 2), c.dz * 1e-6);
    EXPECT_DOUBLE_EQ(s.st.THICK(2), c.thick * 1e-6);
  }
}

// Layers count from 1, with 0 and 3 as the half-spaces; interface k lies below layer k. Light with
// theta below 90 degrees leaves a source layer through its lower interface, beyond 90 through its
// upper one, so layer 1 at 120 degrees gives interface 0.
TEST(QxrReadInput, SourceLayerAndIncidenceMedium) {
  struct Case {
    double theta;
    int flag1, flag2;
    int src, iface;
  };
  const Case cases[] = {
      {30, 0, 0, 0, 0},   // from the top half-space
      {120, 0, 0, 3, 2},  // from the bottom half-space
      {30, 1, 1, 2, 2},   // two source layers: the lower one
      {120, 1, 0, 1, 0},  // source layer, light towards -z
  };
  for (const auto& c : cases) {
    Header h;
    h.THETA = c.theta;
    Read rd(h, {layer(1, 0.1, {}, c.flag1), layer(2, 0.1, {}, c.flag2)},
            {material(1.5), material(2.0, 0.1)});
    auto& s = rd.s();
    SCOPED_TRACE("theta " + std::to_string(c.theta));
    EXPECT_EQ(s.inc.SRC_LAYER, c.src);
    EXPECT_EQ(s.inc.SRC_IFACE, c.iface);
    // Absorption enters with a negative sign: k = 0.1 is stored as the index 2.0 - 0.1i.
    const qxr::cplx expect = c.src == 0   ? s.inc.N_TOP
                             : c.src == 3 ? s.inc.N_BOT
                             : c.src == 1 ? qxr::cplx(1.5, 0)
                                          : qxr::cplx(2.0, -0.1);
    EXPECT_EQ(s.inc.NINC, expect);
  }
}

TEST(QxrReadInput, LosslessHalfSpaceIndexHasPositiveZeroImaginaryPart) {
  Header h;
  Read rd(h, {layer(1, 0.1), layer(2, 0.1)}, {material(1.5), material(2.0, 0.25)});
  auto& s = rd.s();
  EXPECT_EQ(s.inc.N_TOP, qxr::cplx(1.5, 0));
  // Negating k = 0 would give -0.0, which the comparison above accepts as equal to 0. The sign
  // still matters to a complex square root, which picks its branch by it on the negative real
  // axis.
  EXPECT_FALSE(std::signbit(s.inc.N_TOP.imag()));
  EXPECT_EQ(s.inc.N_BOT, qxr::cplx(2.0, -0.25));
  EXPECT_DOUBLE_EQ(s.inc.K0, 2 * qx::qxr_const::PI / 0.6328e-6);
}

TEST(QxrReadInput, RunArrayShapesOfAnXzRun) {
  Header h;  // PY = 0, no margin, one layer
  Read rd(h);
  auto& s = rd.s();
  // The extents of 1 along y expected below hold only for a run without y orders.
  ASSERT_EQ(s.harm.MY, 0);
  EXPECT_EQ(s.orders.INC_SPEC.lo(1), -s.harm.MX);
  EXPECT_EQ(s.orders.INC_SPEC.hi(1), s.harm.MX);
  EXPECT_EQ(s.orders.INC_SPEC.lo(2), 0);
  EXPECT_EQ(s.orders.INC_SPEC.hi(2), 1);
  // Differences of two orders within -MX..MX reach twice as far.
  EXPECT_EQ(s.layers.EPS_COEF.lo(1), -2 * s.harm.MX);
  EXPECT_EQ(s.layers.EPS_COEF.hi(2), 1);
  EXPECT_EQ(s.field.INTENSITY_MAP.extent(1), 4 * s.grid.NX);
  EXPECT_EQ(s.field.INTENSITY_MAP.extent(2), 1);
  EXPECT_EQ(s.fft.FARBUF.extent(1), 8 * s.grid.NX);
  EXPECT_EQ(s.fft.FARBUF.extent(2), 1);
  EXPECT_EQ(s.maps.MRG_EXT.size(), 1u);
  EXPECT_EQ(s.orders.BAL_WORK.size(), 7u);
  EXPECT_EQ(s.stores.RATE1.lo(1), 0);
  EXPECT_EQ(s.stores.RATE1.hi(1), 1);
  EXPECT_EQ(s.balance.MATFLOW.lo(1), 0);
  EXPECT_EQ(s.balance.MATFLOW.hi(1), 2);
  // Along x the map has one extra cell beyond each end of the grid points 1..NX.
  EXPECT_EQ(s.maps.MATMAP.lo(1), 0);
  EXPECT_EQ(s.maps.MATMAP.hi(1), s.grid.NX + 1);
  EXPECT_EQ(s.maps.MATMAP.hi(3), 2);
  EXPECT_EQ(s.field.I_MAP.lo(3), -1);
  EXPECT_EQ(s.field.I_MAP.hi(3), s.slices.NZ + 1);
  EXPECT_EQ(s.field.FLD_A.extent(1), 2);
  EXPECT_EQ(s.field.FLD_A.lo(4), 0);
  EXPECT_EQ(s.field.FLD_A.hi(4), 1);
}

TEST(QxrReadInput, HeaderValuesInRunUnits) {
  Header h;
  h.THETA = 30;
  h.PSI = 45;
  h.DIGITS = 2;
  h.XOFF = 0.125;
  h.YCUT = -0.25;
  h.X0 = 0.1;
  Read rd(h);
  auto& s = rd.s();
  // Exact comparison works only while the conversion multiplies by PI before dividing by 180;
  // another order may differ in the last bit.
  EXPECT_EQ(s.inc.THETA, 30 * qx::qxr_const::PI / 180);
  EXPECT_EQ(s.inc.PSI, 45 * qx::qxr_const::PI / 180);
  // A value of 2 is replaced by 6 in the header group itself, unlike the lengths and angles, which
  // are converted into other groups.
  EXPECT_EQ(s.hdr.DIGITS, 6);
  EXPECT_DOUBLE_EQ(s.grid.XOFF, 0.125e-6);
  EXPECT_DOUBLE_EQ(s.grid.YCUT, -0.25e-6);
  EXPECT_DOUBLE_EQ(s.grid.X0, 0.1e-6);
  EXPECT_DOUBLE_EQ(s.inc.LAMBDA, 0.6328e-6);
  EXPECT_DOUBLE_EQ(s.slices.DZ, 0.02e-6);
}

// The header group keeps what the file says; the run converts its own
// copies (metres, radians) and overrides them along an absent axis.
TEST(QxrReadInput, HeaderKeepsTheFileUnits) {
  Header h;
  h.PX = 0;
  h.PY = 2;
  h.LAMBDA = 0.5;
  h.THETA = 30;
  h.PHI = 17;
  h.WX = 0.3;
  h.WY = 0.7;
  h.XOFF = 0.25;
  Read rd(h);
  const auto& s = rd.s();
  // The absent period stays 0 here, although the run's own copy below has become 2 um.
  EXPECT_EQ(s.hdr.PX, 0.0);
  EXPECT_EQ(s.hdr.PY, 2.0);
  EXPECT_EQ(s.hdr.LAMBDA, 0.5);
  EXPECT_EQ(s.hdr.THETA, 30.0);
  EXPECT_EQ(s.hdr.PHI, 17.0);
  EXPECT_EQ(s.hdr.WX, 0.3);
  EXPECT_EQ(s.hdr.XOFF, 0.25);
  EXPECT_DOUBLE_EQ(s.grid.PX, 2e-6);
  EXPECT_DOUBLE_EQ(s.inc.LAMBDA, 0.5e-6);
  EXPECT_DOUBLE_EQ(s.inc.THETA, 30 * 3.141592653589793 / 180);
  EXPECT_EQ(s.grid.WX, 0.7);
  EXPECT_DOUBLE_EQ(s.grid.XOFF, 0.25e-6);
}
