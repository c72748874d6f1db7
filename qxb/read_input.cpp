// Input reader of qxb: "qxb.dat" and the report "qxb.out" opened, the
// header and the structure read, the materials evaluated at the run
// wavelength, then the run tables derived and the run arrays allocated.
//
// Units after the reader: LAMBDA, DZ, THICK, STEP_DZ, STEP_Z, ZCUM, the
// beam values and the offsets are metres; MARGIN, the ranges, GRID_REQ,
// DX_UM, DY_UM and DDIAG_UM stay micrometres; angles are radians, THETA
// with the sign of the header reversed.  The header as read stays in
// s.hdr.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "fortran_format.h"
#include "input_error.h"
#include "materials.h"
#include "phases.h"
#include "profile.h"
#include "report.h"
#include "run_tables.h"

namespace qxb {

namespace {

std::string num(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.10g", v);
  return b;
}

// The header values the run computes with.
void convertHeader(QxbState& s) {
  const Header& h = s.hdr;
  RunValues& r = s.run;
  r.NPASS = std::abs(h.NPASS);
  r.DIGITS = h.DIGITS + 4;
  r.COHERENT = h.COH_IN != 0 ? 1 : 0;
  r.MAP_STEP = mapStepOf(h.MAP_EXP);
  r.POL_ANG = polarisationAngle(h.POL_CODE);
  r.MARGIN = h.MARGIN;
  r.RANGE_X = h.RANGE_X;
  r.RANGE_Y = h.RANGE_Y;
  r.GRID_REQ = h.GRID_REQ;
  r.K0 = 2 * r.PI / (h.LAMBDA * 1e-6);
  r.LAMBDA = h.LAMBDA * 1e-6;
  r.DZ = h.DZ * 1e-6;
  r.BEAM_ZSHIFT = static_cast<double>(h.BEAM_ZSHIFT) * 1e-6;
  r.X0 = h.X0 * 1e-6;
  r.Y0 = h.Y0 * 1e-6;
  r.SRC_WX = h.SRC_WX * 1e-6 + 1e-10;
  r.SRC_WY = h.SRC_WY * 1e-6 + 1e-10;
  r.SRC_EDGE_X = h.SRC_EDGE_X;
  r.SRC_EDGE_Y = h.SRC_EDGE_Y;
  r.SRC_ELLIPSE = h.SRC_ELLIPSE;
  r.THETA = h.THETA * r.PI / (-180);
  s.grid.XOFF = h.XOFF * 1e-6;
  s.grid.YOFF = h.YOFF * 1e-6;
}

}  // namespace

void MATERIALS_AT_WAVELENGTH(QxbState& s) {
  qx::Structure& st = s.st;
  qx::MaterialOptions mo = qx::qxbProfile().materials;
  mo.nk_path = s.path("nk.dat");
  const double lambda_um = s.hdr.LAMBDA;
  st.MAT_N(0) = 1;
  st.MAT_K(0) = 0;
  for (int m = 1; m <= st.NMAT; ++m) {
    if (st.MAT_CODE(m) != 0) {
      qx::MAT_NK(st.MAT_CODE(m), st.MAT_NAME(m), lambda_um, st.MAT_N(m), st.MAT_K(m),
                 st.MAT_ABBE(m), mo);
    } else if (st.MAT_ABBE(m) > 0) {
      s.run.ABBE_W = (st.MAT_N(m) - 1) / st.MAT_ABBE(m) / 1.909654140472412;
      qx::ABBE_STEP(st.MAT_N(m), st.MAT_ABBE(m), lambda_um, mo.abbe_weight_single);
    }
  }
  // A used material needs a positive, finite index: the spectral steps
  // take square roots of n^2 and divide by n.
  for (int m = 1; m <= st.NMAT; ++m) {
    if (st.MAT_USED(m) != 1) continue;
    const double n = st.MAT_N(m), k = st.MAT_K(m);
    if (!(n > 0) || !std::isfinite(n) || !std::isfinite(k)) {
      std::string name = st.MAT_NAME(m);
      const auto a = name.find_first_not_of(' ');
      name = a == std::string::npos ? "blank name" : "name \"" + name.substr(a) + "\"";
      throw qx::InputError(qx::qxbProfile().input_name, st.MAT_LINE(m),
                           "material " + std::to_string(m) + " (" + name + ") has n = " + num(n) +
                               ", k = " + num(k) + " at " + num(lambda_um) +
                               " um; a used material needs n > 0" +
                               (st.MAT_LINE(m) == 0 ? " (it lies past the end of the file)" : ""));
    }
  }
}

void READ_INPUT(QxbState& s) {
  const qx::Profile& p = qx::qxbProfile();
  qx::LineReader in(s.path(p.input_name), true);
  if (!in.is_open())
    throw qx::RunTimeError(" *** run-time error: cannot open \"" + p.input_name + "\"");
  if (!s.ctl.report) s.ctl.report = std::make_shared<qx::Report>();
  s.ctl.report->openOrThrow(s.path(p.report_name));

  READ_HEADER(in, s);
  CHECK_HEADER(s);
  convertHeader(s);
  READ_STRUCTURE(in, s);
  MATERIALS_AT_WAVELENGTH(s);
  RUN_TABLES(s);
  ALLOCATE_RUN_ARRAYS(s);
}

}  // namespace qxb
