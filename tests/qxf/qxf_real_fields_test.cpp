// Real fields: a run whose periodic phases are all 1 keeps E and H as real
// arrays.  Every file it writes, and its fields, are those of the same run
// stepped on complex arrays (whose imaginary parts then stay exactly 0),
// bit for bit; the field arrays are allocated once, of the kind the
// incident wave decides.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "qxf_loop_testing.h"

using namespace qxftest;
using qxf::cplx;

namespace {

// A run of the whole phase table; with `complexFields` the field arrays and
// the blocks' split parts are replaced by complex ones (zero, as the real
// ones are) after the loop set-up, so that the same run steps on complex
// storage.
struct WholeRun : SetupRun {
  explicit WholeRun(const std::string& dat, bool complexFields) : SetupRun(dat) {
    run("loop_setup");
    wasReal = s.fields.REAL;
    for (const qxf::PmlBlock& B : s.pml.PMLB)
      if (B.built) realParts = realParts && B.EXY.empty() && !B.EPR[0].empty();
    if (complexFields) {
      const qxf::Grid& g = s.grid;
      s.fields.allocate(false, g.xRange(), g.yRange(), g.zRange());
      for (qxf::PmlBlock& B : s.pml.PMLB)
        if (B.built) B.allocateParts(false);
    }
    qx::runPhaseRange(qxf::phaseTable(), s, s.ctl.timers, "time_loop", nullptr);
  }
  bool wasReal = false;
  bool realParts = true;  // every built block's split parts real
};

// The text without the lines that carry the run time.
std::string withoutRunTime(const std::string& text) {
  std::string out;
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t e = text.find('\n', p);
    if (e == std::string::npos) e = text.size();
    const std::string line = text.substr(p, e - p);
    if (line.find("It took") == std::string::npos) out += line + "\n";
    p = e + 1;
  }
  return out;
}

void expectSameRun(const std::string& name, const std::string& dat) {
  WholeRun re(dat, false), cx(dat, true);
  ASSERT_TRUE(re.wasReal) << name;
  ASSERT_TRUE(re.s.fields.REAL) << name;
  EXPECT_TRUE(re.realParts) << name;
  EXPECT_TRUE(re.s.fields.CX.EX.empty()) << name;
  ASSERT_FALSE(cx.s.fields.REAL) << name;
  ASSERT_GT(re.s.set.NSTEP, 0) << name;
  EXPECT_EQ(re.s.set.NSTEP, cx.s.set.NSTEP) << name;
  // Fields: the complex run's imaginary parts are 0, its real parts the
  // real run's values.
  double peak = 0;
  for (int c = 0; c < 6; ++c) {
    const std::vector<cplx> a = fieldValues(re.s.fields, c), b = fieldValues(cx.s.fields, c);
    ASSERT_EQ(a.size(), b.size()) << name;
    for (std::size_t q = 0; q < a.size(); ++q) {
      ASSERT_EQ(b[q].imag(), 0.0) << name << " component " << c << " element " << q;
      ASSERT_EQ(std::memcmp(&a[q], &b[q], sizeof(double)), 0)
          << name << " component " << c << " element " << q << ": " << a[q] << " " << b[q];
      peak = std::max(peak, std::abs(a[q]));
    }
  }
  EXPECT_GT(peak, 0) << name;
  // Split parts: the real run's are the real parts of the complex run's,
  // whose imaginary parts are 0.
  double partPeak = 0;
  for (std::size_t f = 0; f < re.s.pml.PMLB.size(); ++f) {
    qxf::PmlBlock &A = re.s.pml.PMLB[f], &B = cx.s.pml.PMLB[f];
    ASSERT_EQ(A.built, B.built) << name;
    if (!A.built) continue;
    for (int c = 0; c < 3; ++c)
      for (int p = 0; p < 2; ++p)
        for (bool electric : {true, false}) {
          const auto& a = electric ? A.ePartOf<double>(c, p) : A.hPartOf<double>(c, p);
          const auto& b = electric ? B.ePart(c, p) : B.hPart(c, p);
          ASSERT_EQ(a.size(), b.size()) << name;
          for (std::size_t q = 0; q < a.size(); ++q) {
            ASSERT_EQ(b.data()[q].imag(), 0.0) << name << " block " << f << " part " << c << p;
            ASSERT_EQ(std::memcmp(&a.data()[q], &b.data()[q], sizeof(double)), 0)
                << name << " block " << f << " part " << c << p << " element " << q;
            partPeak = std::max(partPeak, std::abs(a.data()[q]));
          }
        }
  }
  EXPECT_GT(partPeak, 0) << name;
  // Every file, byte for byte (the run-time line aside).
  namespace fs = std::filesystem;
  int files = 0;
  for (const auto& e : fs::directory_iterator(re.dir.path())) {
    const std::string f = e.path().filename().string();
    ASSERT_TRUE(fs::exists(cx.dir.file(f))) << name << " " << f;
    EXPECT_EQ(withoutRunTime(re.file(f)), withoutRunTime(cx.file(f))) << name << " " << f;
    ++files;
  }
  EXPECT_GT(files, 5) << name;
  EXPECT_EQ(withoutRunTime(re.console.str()), withoutRunTime(cx.console.str())) << name;
}

struct Case {
  const char* name;
  std::string dat;
};

// An x-z pulse through a metal strip on glass between absorbing z blocks
// and periodic x walls (plane source) or absorbing x blocks (box source,
// whose oblique box orientation leaves a periodic phase that is not
// exactly 1): dispersive cells inside and in the blocks, the running
// spectra, the far field and a map quantity.
std::string stripPulse(int map_qty, int tfsf) {
  Header h;
  h.NPML = 6;
  h.BCX = tfsf ? '0' : '1';
  h.WDX = 0.3;
  h.LAMBDA = 0.6;
  h.WAVE_KIND = 1;
  h.PULSE = 0.6;
  h.SRC_WX = 0.3;
  h.SRC_A1 = 1;
  h.DFT_ON = 1;
  h.NLAM = 4;
  h.LAM1 = 0.5;
  h.LAM2 = 0.7;
  h.FAR_ON = 1;
  h.NANG = 36;
  h.MAP_QTY = map_qty;
  h.TFSF = tfsf;
  h.TFSF_MZ = tfsf ? 3 : 0;
  return qxfDat(h, {material("", 1.0), material("-Ag", 0.1, 4), material("", 1.5)},
                {element(2, 0, 1, 0, 0, 0.1, 0)},
                {layer(1, 0.2), layer(1, 0.06, {1}), layer(3, 0.2, {}, 0)});
}

// A three-dimensional pulse at normal incidence through six absorbing
// blocks onto a silver substrate: the source corrections in the x and y
// blocks, dispersive cells through the bottom block.
std::string blockPulse(int map_qty) {
  Header h;
  h.NPML = 6;
  h.WDX = h.WDY = 0.24;
  h.LAMBDA = 0.6;
  h.DX = h.DZ = 0.04;
  h.WAVE_KIND = 4;
  h.PULSE = 0.6;
  h.SRC_WX = h.SRC_WY = 0.16;
  h.SRC_A1 = h.SRC_A2 = 0.5;
  h.PSI = 30;
  h.DFT_ON = 1;
  h.NLAM = 2;
  h.LAM1 = 0.5;
  h.LAM2 = 0.7;
  h.MAP_QTY = map_qty;
  return qxfDat(h, {material("", 1.0), material("-Ag", 1.0)}, {}, {layer(1, 0.3), layer(2, 0.2)});
}

TEST(QxfRealFields, RunsOnRealFieldsWriteWhatTheSameRunsOnComplexFieldsWrite) {
  const Case cases[] = {
      {"strip pulse, plane source, map 1", stripPulse(1, 0)},
      {"strip pulse, box source, map 2", stripPulse(2, 1)},
  };
  for (const Case& c : cases) expectSameRun(c.name, c.dat);
}

TEST(QxfRealFields, ExamplesAndThreeDimensionalRunsOnRealFieldsMatchComplexFieldsSlow) {
  std::vector<Case> cases;
  for (const char* ex : {"qxf-slab", "qxf-pulse", "qxf-lattice"})
    cases.push_back({ex, readFile(std::string(QX_EXAMPLES) + "/" + ex + "/qxf.dat")});
  cases.push_back({"3-D pulse in six blocks, map 3", blockPulse(3)});
  for (const Case& c : cases) expectSameRun(c.name, c.dat);
}

// The field arrays come with the loop set-up, once, of the kind the
// periodic phases decide: real unless a periodic wall has a phase with an
// imaginary part (oblique incidence between periodic walls).
TEST(QxfRealFields, FieldArraysAreAllocatedOnceOfTheKindThePhasesDecide) {
  struct Kind {
    char bcx;
    double theta;
    bool real;
  };
  for (const Kind& k :
       {Kind{'0', 0, true}, Kind{'1', 0, true}, Kind{'0', 25, true}, Kind{'1', 25, false}}) {
    Header h;
    h.NPML = 4;
    h.BCX = k.bcx;
    h.WDX = 0.2;
    h.THETA = k.theta;
    h.SRC_WX = 0.2;
    h.SRC_A1 = 1;
    SetupRun r(qxfDat(h, {material("", 1.5)}, {}, {layer(1, 0.4)}));
    r.s.ctl.report->setConsole(nullptr);
    r.run("run_arrays");
    EXPECT_TRUE(r.s.fields.CX.EX.empty() && r.s.fields.RE.EX.empty()) << k.bcx << k.theta;
    r.run("loop_setup");
    // run() starts from the first phase again: the arrays of the second
    // pass replace those of the first, of the same kind.
    const qxf::Fields& f = r.s.fields;
    EXPECT_EQ(f.REAL, k.real) << k.bcx << k.theta;
    EXPECT_EQ(r.s.step.REAL_FIELDS, k.real) << k.bcx << k.theta;
    for (int c = 0; c < 6; ++c) {
      EXPECT_EQ(f.RE.comp(c).empty(), !k.real) << c;
      EXPECT_EQ(f.CX.comp(c).empty(), k.real) << c;
    }
    for (const auto* a : {&f.RE.HXPREV, &f.RE.HYPREV, &f.RE.HZPREV}) EXPECT_EQ(a->empty(), !k.real);
    for (const auto* a : {&f.CX.HXPREV, &f.CX.HYPREV, &f.CX.HZPREV}) EXPECT_EQ(a->empty(), k.real);
  }
}

}  // namespace
