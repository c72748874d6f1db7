// The spectral flow files of a pulse run with spectral output.
//
// "flow_t.out": a header and one row per step n = 1..NSTEP (the steps
// run): n LAMBDA in micrometres (n in single precision), the source
// amplitude FLOWT(0, 0, n), the amplitudes through the faces of the flux
// box FLOWT(q, 0, n) and, per monitored material m, those through the
// faces of its boundary FLOWT(q, m, n).  "flow_f.out": a header and one
// row per band index b = 0..NLAM: the wavelength (b DLAM + LAM0) in
// micrometres (b in single precision) and the squared moduli of the same
// spectra FLOWF, formed in extended precision.  Faces are those of the
// model; every field is 15 columns wide, values in (1P,E15.6).  The end
// records follow in the result phase.
#include "fortran_format.h"
#include "platform.h"
#include "results.h"

namespace qxf {

namespace {

const std::vector<int>& flowFaces(Model m) {
  static const std::vector<int> xz{1, 2, 5, 6}, yz{3, 4, 5, 6}, d3{1, 2, 3, 4, 5, 6};
  return m == Model::XZ ? xz : m == Model::YZ ? yz : d3;
}

const char* faceTag(int q) {
  static const char* const t[7] = {"", "-x", "+x", "-y", "+y", "-z", "+z"};
  return t[q];
}

std::string e15(double v) { return qx::editE(v, 15, 6, 0, 1); }

// |z|^2 as the square of the modulus, in extended precision.
double squaredModulus(cplx z) {
  const long double re = z.real(), im = z.imag();
  const long double r = std::sqrt(re * re + im * im);
  return static_cast<double>(r * r);
}

// One row: the first value, then value(q, m) over the source, the box
// faces and the material faces.
template <class ValueOf>
std::string flowRow(double first, const std::vector<int>& faces, const std::vector<int>& mons,
                    ValueOf&& value) {
  std::string r = e15(first) + e15(value(0, 0));
  for (int q : faces) r += e15(value(q, 0));
  for (int m : mons)
    for (int q : faces) r += e15(value(q, m));
  return r;
}

}  // namespace

std::string flowHeader(bool time, Model m, const std::vector<int>& monitored) {
  std::string h = time ? " Distance_(mic)" : "    Lamda_(mic)";
  h += "     Amp_Source";
  const std::vector<int>& faces = flowFaces(m);
  for (int q : faces) h += std::string("       Amp_B_") + faceTag(q);
  for (int mat : monitored)
    for (int q : faces) h += "     Amp_M" + qx::editI(mat, 2, 2) + "_" + faceTag(q);
  return h;
}

void FLOW_FILES(QxfState& s) {
  const Monitors& mo = s.mon;
  const SetupValues& h = s.set;
  const Model m = s.grid.model();
  const std::vector<int>& faces = flowFaces(m);
  std::vector<int> mons;
  for (int k = 1; k <= mo.NMON; ++k) mons.push_back(mo.MONLIST(k));
  constexpr double UM = 1e-6;

  const std::string pt = s.path("flow_t.out");
  std::FILE* f = qx::platform::openReplace(pt);
  try {
    qx::platform::writeLine(f, flowHeader(true, m, mons), pt);
    for (int n = 1; n <= h.NSTEP; ++n) {
      const double dist = static_cast<double>(static_cast<float>(n)) * h.LAMBDA / UM;
      qx::platform::writeLine(
          f, flowRow(dist, faces, mons, [&](int q, int mat) { return mo.FLOWT(q, mat, n); }), pt);
    }
  } catch (...) {
    std::fclose(f);
    throw;
  }
  qx::platform::closeFile(f, pt);

  const std::string pf = s.path("flow_f.out");
  f = qx::platform::openReplace(pf);
  try {
    qx::platform::writeLine(f, flowHeader(false, m, mons), pf);
    for (int b = 0; b <= h.NLAM; ++b) {
      const double lam = (static_cast<double>(static_cast<float>(b)) * h.DLAM + h.LAM0) / UM;
      qx::platform::writeLine(
          f,
          flowRow(lam, faces, mons,
                  [&](int q, int mat) { return squaredModulus(mo.FLOWF(q, mat, b)); }),
          pf);
    }
  } catch (...) {
    std::fclose(f);
    throw;
  }
  qx::platform::closeFile(f, pf);
}

}  // namespace qxf
