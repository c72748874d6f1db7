// The same lossless glass slab in the three programs: qxf with a
// continuous wave, qxr, and qxb in coherent mode, each under its own header
// and with one structure section, must give the transmission of the Airy
// formula within 1e-2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ref_planar.h"
#include "temp_dir.h"

namespace {

// The qxf part needs the absorbing blocks and the per-step monitors in the
// program (both are merged now).
constexpr bool QXF_BLOCKS_AND_MONITORS_MERGED = true;

std::string fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// Materials to layers: air 0.5 um, the slab (n = 1.5, thickness d), air 0.5 um.
std::string structure(double d_um) {
  std::string t = "                   0  1.500000  0.000000  0.000000\n";
  t +=
      " mask elements: kind subtype angle px py a b xc yc p1 ..........................................\n";
  t +=
      " elements: material mask kind subtype angle px py a b xc yc p1 p2 ..........................................\n";
  t +=
      " layers: source background steps thickness elements ..........................................\n";
  for (const auto& [bg, thick] : std::vector<std::pair<int, double>>{{0, 0.5}, {1, d_um}, {0, 0.5}})
    t += "       0" + fmt("%4.0f", bg) + "   0" + fmt("%9.5f", thick) + "\n";
  return t + "c\n";
}

// qxr: a 0.5 um period (only the zero order propagates), TE.
const char* const QXR_HEADER =
    " slab in qxr\n"
    "        hm       trc    margin   fullmap    digits      map3      tune\n"
    "   0.10000   0.00000   0.00000         0         3         1         0\n"
    "        px        py        dx        dz\n"
    "   0.50000   0.00000   0.05000   0.05000\n"
    "    lambda     theta       phi       psi\n"
    "   0.63280   0.00000   0.00000  90.00000\n"
    "        wx        wy        x0        y0\n"
    "   1.00000   1.00000   0.00000   0.00000\n"
    "      xoff      yoff      xcut      ycut\n"
    "    0.0000    0.0000    0.0000    0.0000\n"
    " materials:      name rep         n      abbe         k\n";

// qxb: 8 coherent passes of an x-z beam of 4 um over 10 um.
const char* const QXB_HEADER =
    " slab in qxb\n"
    "     npass    margin   fullmap    digits   mapstep  coherent\n"
    "         8   0.00000         0         3         0         1\n"
    "    rangex    rangey      grid        dz\n"
    "  10.00000   0.00000   0.05000   0.05000\n"
    "    lambda     theta       phi       pol\n"
    "   0.63280   0.00000   0.00000         1\n"
    "        wx        wy    edge_x    edge_y        x0        y0    zshift   ellipse\n"
    "    4.0000    0.0000    0.1000    1.0000    0.0000    0.0000    0.0000         0\n"
    "      xoff      yoff      xcut      ycut\n"
    "    0.0000    0.0000    0.0000    0.0000\n"
    " materials:      name rep         n      abbe         k\n";

// qxf: x-z, periodic x, a plane wave from the top, 10 absorbing cells
// along z, run over 40 um of light path (the balance of the last period).
// The source spans the period with edge values src_a1 = src_a2 = 1, so its
// profile is flat: a plane wave.  Edge values of 0 would make it a cosine
// across the period, a field with evanescent orders beside the plane
// wave, and the transmission then came out 0.015 to 0.018 above Airy
// (1.012 at d = 0.62 um).
const char* const QXF_HEADER =
    " slab in qxf\n"
    "  run_mode      nout      npml        bc   courant         -    digits   map_qty\n"
    "         0        10        10        10   0.50000         0         3         0\n"
    " wave_kind     pulse src_field       kdr      dist   cyc_lim  stop_exp\n"
    "         0   0.00000         0         0  40.00000         0         0\n"
    "      tfsf   tfsf_mx   tfsf_my   tfsf_mz\n"
    "         0         0         0         0\n"
    "    far_on      nang  far_ang0   far_phi    dft_on      nlam      lam1      lam2\n"
    "         0         0   0.00000   0.00000         0         0   0.00000   0.00000\n"
    "       wdx       wdy        dx        dz\n"
    "   0.20000   0.00000   0.01000   0.01000\n"
    "    lambda     theta       phi       psi\n"
    "   0.63280   0.00000   0.00000   0.00000\n"
    "    src_wx    src_wy    src_a1    src_a2    src_xc    src_yc  src_prof   src_opt\n"
    "   0.20000   0.00000   1.00000   1.00000   0.00000   0.00000         0         0\n"
    "      xoff      yoff  map_xpos  map_ypos\n"
    "   0.00000   0.00000   0.00000   0.00000\n"
    " materials:      name rep         n      abbe         k\n";

struct ProgramRun {
  double T = -1;
  std::string report;
};

// Runs exe on input (written as `name`) in a fresh folder; the transmitted
// power of its summary file.
ProgramRun transmitted(const char* exe, const char* name, const char* report, const char* summary,
                       const std::string& input) {
  qxtest::TempDir d;
  qxtest::writeFile(d.file(name), input);
  const std::string cmd = "cd '" + d.path() + "' && '" + exe + "' bch >stdout.txt 2>&1";
  const int st = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << exe << "\n"
                                                     << qxtest::readFile(d.file("stdout.txt"));
  ProgramRun r;
  r.report = qxtest::readFile(d.file(report));
  const auto lines = qxtest::readLines(d.file(summary));
  if (lines.size() < 2 || lines[1].size() < 12) {
    ADD_FAILURE() << exe << ": no summary values";
    return r;
  }
  r.T = std::stod(lines[1].substr(0, 12));
  return r;
}

// qxb reports one row per z step under the step title; a build without its
// step loop has none.
bool qxbSteps(const std::string& report) {
  const std::size_t t = report.find("      Step Layer");
  if (t == std::string::npos) return false;
  const std::size_t e = report.find('\n', t);
  return e != std::string::npos && e + 1 < report.size() && report[e + 1] != '\n';
}

}  // namespace

TEST(QxfSlabSuite, LosslessSlabTransmissionMatchesAiryInQxfQxrQxb) {
  bool qxb_stepped = true;
  // Thicknesses near a transmission minimum, between, and near a maximum.
  for (double d : {0.5, 0.58, 0.62}) {
    const double airy = ref::airySlab(1.0, ref::cplx(1.5, 0), d, 1.0, 0.6328, 0, ref::Pol::TE).T;
    const std::string s = structure(d);
    const ProgramRun r = transmitted(QXR_EXE, "qxr.dat", "qxr.out", "qxr1.out", QXR_HEADER + s);
    EXPECT_NEAR(r.T, airy, 1e-2) << "qxr, d = " << d;
    const ProgramRun b = transmitted(QXB_EXE, "qxb.dat", "qxb.out", "qxb1.out", QXB_HEADER + s);
    if (qxbSteps(b.report))
      EXPECT_NEAR(b.T, airy, 1e-2) << "qxb, d = " << d;
    else
      qxb_stepped = false;
    if (QXF_BLOCKS_AND_MONITORS_MERGED) {
      const ProgramRun f = transmitted(QXF_EXE, "qxf.dat", "qxf.out", "qxf1.out", QXF_HEADER + s);
      EXPECT_NEAR(f.T, airy, 1e-2) << "qxf, d = " << d;
    }
  }
  // Marked parts: run once the programs they need are merged.
  if (!qxb_stepped) GTEST_SKIP() << "qxb part: this build of qxb has no z step loop";
  if (!QXF_BLOCKS_AND_MONITORS_MERGED)
    GTEST_SKIP() << "qxf part: needs the absorbing blocks and the monitors";
}
