// Closing tables of the monitor series after the time loop.
//
// Reduction into entry 0 of each series: a continuous wave takes the mean
// over its last period, the sum of X(i)/NPER over i = max(NSTEP - NPER, 0)
// + 1 .. NSTEP (a run shorter than a period sums all its steps, still over
// NPER); its stability figure is the spread of the stability value over the
// same steps about their mean (the mean accumulated in single precision).
// A pulse takes the plain sum over all steps; its stability figure is the
// value of the last step.  Reduced: EREG_T, EIN_T, the seven columns of
// HIST and of HISTM for the monitored materials.
//
// Then, on the console and in the report: the "Last Cycle Average" row of
// the raw values; the column titles again with the row of fractions of
// BAL_NORM = |EIN_T(0)| (1 for a zero input); the material table of the
// monitored materials (name, n, k, absorbed and face inflow fractions).
// Column layouts follow the model (faces -x, +x, -z, +z in x-z; -y, +y,
// -z, +z in y-z; all six in three dimensions) and whether materials are
// monitored.
#include <cmath>

#include "balance.h"
#include "fortran_format.h"
#include "parallel.h"
#include "profile.h"
#include "report.h"
#include "results.h"

namespace qxf {

namespace {

const std::vector<int>& modelFaces(Model m) {
  return qx::faceList(m == Model::XZ   ? qx::FaceSet::XZ
                      : m == Model::YZ ? qx::FaceSet::YZ
                                       : qx::FaceSet::XYZ);
}

std::string two(int m) { return qx::editI(m, 2, 2); }
std::string e10(double v) { return qx::editE(v, 10, 2, 0, 1); }
std::string f10(double v) { return qx::editF(v, 10, 6); }

const char* faceSuffix(int f) {
  static const char* const s[7] = {"", "_-x", "_+x", "_-y", "_+y", "_-z", "_+z"};
  return s[f];
}

}  // namespace

void reduceSeries(Monitors& mo, int WAVE_KIND, int NSTEP, int NPER) {
  const int nmon = mo.NMON;
  std::vector<int> mats(static_cast<std::size_t>(nmon));
  for (int k = 1; k <= nmon; ++k) mats[static_cast<std::size_t>(k - 1)] = mo.MONLIST(k);
  mo.STAB_T(0) = 0;
  if (WAVE_KIND == 0) {
    const int M = std::max(NSTEP - NPER, 0) + 1;
    const double P = NPER;
    auto mean = [&](auto&& x) {
      double sum = 0;
      for (int i = M; i <= NSTEP; ++i) sum += x(i) / P;
      return sum;
    };
    mo.EREG_T(0) = mean([&](int i) { return mo.EREG_T(i); });
    mo.EIN_T(0) = mean([&](int i) { return mo.EIN_T(i); });
    for (int c = 0; c <= 6; ++c) mo.HIST(0, c) = mean([&](int i) { return mo.HIST(i, c); });
#pragma omp parallel for schedule(static) if (qx::parallelWorth(7LL * nmon * std::max(NPER, 1)))
    for (int k = 0; k < nmon; ++k) {
      const int m = mats[static_cast<std::size_t>(k)];
      for (int c = 0; c <= 6; ++c) {
        double sum = 0;
        for (int i = M; i <= NSTEP; ++i) sum += mo.HISTM(i, c, m) / P;
        mo.HISTM(0, c, m) = sum;
      }
    }
    float u = 0;
    for (int i = M; i <= NSTEP; ++i)
      u = static_cast<float>(static_cast<double>(u) + mo.STAB_T(i) / P);
    double var = 0;
    for (int i = M; i <= NSTEP; ++i) {
      const double d = mo.STAB_T(i) - static_cast<double>(u);
      var += d * d / P;
    }
    mo.STAB_T(0) = std::sqrt(var);
  } else {
    auto total = [&](auto&& x) {
      double sum = 0;
      for (int i = 1; i <= NSTEP; ++i) sum += x(i);
      return sum;
    };
    mo.EREG_T(0) = total([&](int i) { return mo.EREG_T(i); });
    mo.EIN_T(0) = total([&](int i) { return mo.EIN_T(i); });
    for (int c = 0; c <= 6; ++c) mo.HIST(0, c) = total([&](int i) { return mo.HIST(i, c); });
    for (int m : mats)
      for (int c = 0; c <= 6; ++c)
        mo.HISTM(0, c, m) = total([&](int i) { return mo.HISTM(i, c, m); });
    mo.STAB_T(0) = NSTEP >= 1 ? mo.STAB_T(NSTEP) : 0.0;
  }
}

double balanceNorm(double ein0) { return ein0 == 0 ? 1.0 : std::fabs(ein0); }

std::vector<std::string> closingRows(Model m, const Monitors& mo) {
  const std::vector<int>& faces = modelFaces(m);
  const bool d3 = m == Model::D3;
  const bool mon = mo.NMON > 0;
  const double N = mo.BAL_NORM;

  // Row A: raw values.
  std::string a =
      "   Last Cycle Average" + f10(mo.STAB_T(0)) + e10(mo.EREG_T(0)) + e10(mo.EIN_T(0));
  const bool lead_a = !(d3 && !mon);  // a blank before Outflow_B
  if (lead_a) a += " ";
  a += e10(mo.HIST(0, 0));
  if (d3 && !mon) a += " ";
  for (int f : faces) a += e10(mo.HIST(0, f));

  // Row B, line 1: titles.
  std::string t = std::string(22, ' ') + "Stability Region_En  Input_En  Outflow_B";
  for (int f : faces) t += std::string("      B") + faceSuffix(f);

  // Row B, line 2: fractions of BAL_NORM.
  std::string b =
      std::string(24, ' ') + qx::editE(mo.EIN_T(0), 15, 6, 0, 1) + " *" + f10(mo.EIN_T(0) / N);
  const bool lead_b = d3 ? !mon : (m == Model::YZ || mon);  // a blank before Outflow_B
  if (lead_b) b += " ";
  b += f10(mo.HIST(0, 0) / N);
  if (!lead_b) b += " ";
  for (int f : faces) b += f10(mo.HIST(0, f) / N);

  if (mon) {
    a += " ";
    t += " ";
    b += " ";
    for (int k = 1; k <= mo.NMON; ++k) {
      const int mat = mo.MONLIST(k);
      a += "   " + e10(mo.MONAVG(k, 0));
      b += "   " + f10(mo.MONAVG(k, 0) / N);
      t += " Absorbed_M" + two(mat);
      for (int f : faces) {
        a += e10(mo.MONAVG(k, f));
        b += f10(mo.MONAVG(k, f) / N);
        t += "    M" + two(mat) + faceSuffix(f);
      }
    }
  }
  return {a, t, b};
}

void BALANCE_TABLES(QxfState& s) {
  Monitors& mo = s.mon;
  const Model m = s.grid.model();
  reduceSeries(mo, s.set.WAVE_KIND, s.set.NSTEP, s.set.NPER);
  mo.BAL_NORM = balanceNorm(mo.EIN_T(0));
  for (int k = 1; k <= mo.NMON; ++k)
    for (int c = 0; c <= 6; ++c) mo.MONAVG(k, c) = mo.HISTM(0, c, mo.MONLIST(k));

  const std::vector<std::string> rows = closingRows(m, mo);
  qx::Report& rep = s.report();
  rep.line(rows[0]);
  rep.lines(rows[1] + "\n" + rows[2]);

  for (int k = 1; k <= mo.NMON; ++k)
    for (int c = 0; c <= 6; ++c) mo.MONAVG(k, c) = mo.HISTM(0, c, mo.MONLIST(k)) / mo.BAL_NORM;

  const qx::Structure& st = s.media.st;
  std::vector<qx::ReportedMaterial> mats;
  for (int k = 1; k <= mo.NMON; ++k) {
    qx::ReportedMaterial r;
    r.number = mo.MONLIST(k);
    r.n = st.MAT_N(r.number);
    r.k = st.MAT_K(r.number);
    r.name = st.MAT_NAME(r.number);
    for (int c = 0; c <= 6; ++c) r.values[static_cast<std::size_t>(c)] = mo.MONAVG(k, c);
    mats.push_back(r);
  }
  const qx::FaceSet fs = m == Model::XZ   ? qx::FaceSet::XZ
                         : m == Model::YZ ? qx::FaceSet::YZ
                                          : qx::FaceSet::XYZ;
  qx::writeMaterialTable(rep, qx::qxfProfile().material_table, fs, mats);
}

}  // namespace qxf
