/*
 * Turns the power balance of a run into fixed-width text: a head line with its value line, and a
 * table with one row per material. The form objects carry the labels, widths and row layouts of
 * each program, while the builders return strings that the two write functions send out. Face
 * numbers 1 to 6 (-x, +x, -y, +y, -z, +z) index both the labels and the values of a material,
 * whose slot 0 is the absorbed part. Heads and values line up only if both are built with the same
 * form, FaceSet and material list.
 */
#include "balance.h"

#include <cstdio>

#include "fortran_format.h"
#include "platform.h"
#include "report.h"
#include "structure.h"

namespace qx {

// Four titles of 12 characters each, matching the four 12-wide numbers that balanceValues writes
// first.
const char* const BALANCE_HEAD = " Transmitted   Reflected    Absorbed       Total";

namespace {

// Replaces every "##" of a label by the material number in I2.2.
std::string numbered(const std::string& label, int number) {
  // Two digits replace two marks, so the label keeps its width: material 7 turns "M##" into "M07".
  const std::string nn = editI(number, 2, 2);
  std::string out;
  out.reserve(label.size());
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '#' && i + 1 < label.size() && label[i + 1] == '#') {
      out += nn;
      // Steps over the second mark of the pair; a lone '#' is copied as it stands.
      ++i;
    } else {
      out += label[i];
    }
  }
  return out;
}

}  // namespace

// The lists are static, so the returned reference stays valid after the call. Their order is the
// column order of heads and values alike.
const std::vector<int>& faceList(FaceSet faces) {
  static const std::vector<int> xz{1, 2, 5, 6}, yz{3, 4, 5, 6}, xyz{1, 2, 3, 4, 5, 6}, z{5, 6};
  switch (faces) {
    case FaceSet::XZ: return xz;
    case FaceSet::YZ: return yz;
    case FaceSet::XYZ: return xyz;
    case FaceSet::Z: return z;
  }
  // Reached only by a value that no case above names; it gets all six faces.
  return xyz;
}

// my is tested first, so mx = my = 0 gives XZ. Z is never returned here; a caller that wants the z
// faces alone must name it.
FaceSet faceSetByOrders(int mx, int my) {
  if (my == 0) return FaceSet::XZ;
  if (mx == 0) return FaceSet::YZ;
  return FaceSet::XYZ;
}

// Material numbers count from 1 and come out ascending; a material needs both flags equal to 1.
std::vector<int> reportedMaterialNumbers(const Structure& st) {
  std::vector<int> out;
  for (int m = 1; m <= st.NMAT; ++m)
    if (st.MAT_REP(m) == 1 && st.MAT_USED(m) == 1) out.push_back(m);
  return out;
}

// ---- BALANCE_LINE ------------------------------------------------------------

BalanceForm BalanceForm::qxr() {
  // The absorbed label has 15 characters, value_lead plus value_width (1 + 14), and each face
  // label has 14. A changed label or width must keep these sums, or the heads drift off their
  // numbers.
  BalanceForm f;
  f.absorbed_head = "   Absorbed_M##";
  f.face_head = {"",
                 " Inflow_M##_-x",
                 " Inflow_M##_+x",
                 " Inflow_M##_-y",
                 " Inflow_M##_+y",
                 " Inflow_M##_-z",
                 " Inflow_M##_+z"};
  f.value_lead = " ";
  f.value_width = 14;
  return f;
}

BalanceForm BalanceForm::qxf() {
  BalanceForm f;
  f.absorbed_head = " Absorbed_M##";
  f.face_head = {"",
                 "      M##_-x",
                 "      M##_+x",
                 "      M##_-y",
                 "      M##_+y",
                 "      M##_-z",
                 "      M##_+z"};
  f.value_lead = " ";
  f.value_width = 12;
  return f;
}

BalanceForm BalanceForm::qxb() {
  BalanceForm f;
  f.absorbed_head = " /Absorbed_M##";
  // qxb reports the z faces only, with fixed labels.
  f.face_head = {"", "", "", "", "", "   Inflow_-z", "  Outflow_+z"};
  // Two blanks and a width of 12 match the 14 characters of the absorbed label.
  f.value_lead = "  ";
  f.value_width = 12;
  return f;
}

// With the qxr form, one material and the faces Z, the head has 48 + 15 + 2 x 14 = 91 characters,
// as has the line from balanceValues.
std::string balanceHead(const BalanceForm& form, FaceSet faces,
                        const std::vector<ReportedMaterial>& mats) {
  std::string s = BALANCE_HEAD;
  for (const ReportedMaterial& m : mats) {
    s += numbered(form.absorbed_head, m.number);
    for (int f : faceList(faces))
      s += numbered(form.face_head[static_cast<std::size_t>(f)], m.number);
  }
  return s;
}

std::string balanceValues(const BalanceForm& form, FaceSet faces, double transmitted,
                          double reflected, double absorbed, double total,
                          const std::vector<ReportedMaterial>& mats) {
  std::string s;
  for (double v : {transmitted, reflected, absorbed, total}) s += editE(v, 12, 4, 0, 1);
  for (const ReportedMaterial& m : mats) {
    // The lead stands once per material, before the absorbed value; face values follow without
    // one.
    s += form.value_lead;
    s += editE(m.values[0], form.value_width, 4, 0, 1);
    for (int f : faceList(faces))
      s += editE(m.values[static_cast<std::size_t>(f)], form.value_width, 4, 0, 1);
  }
  return s;
}

void writeBalanceLine(Report& report, const std::string& summary_path, const std::string& head,
                      const std::string& values, BalanceBlank blank) {
  // This blank precedes the opening, so it appears even if the opening fails; neither kind of
  // blank is written to the summary file.
  if (blank == BalanceBlank::ConsoleBeforeOpen) report.consoleLine("");
  std::FILE* f = platform::openOldAppend(summary_path);
  try {
    if (blank == BalanceBlank::ReportAfterOpen) report.line("");
    report.line(head);
    platform::writeLine(f, head, summary_path);
    report.line(values);
    platform::writeLine(f, values, summary_path);
  } catch (...) {
    // Closes the file and passes the first error on. The normal close stands outside the try
    // block, so an error there cannot lead to a second fclose.
    std::fclose(f);
    throw;
  }
  platform::closeFile(f, summary_path);
}

// ---- MATERIAL_TABLE ----------------------------------------------------------

MaterialTableForm MaterialTableForm::qxr() {
  MaterialTableForm f;
  f.title = {"* Material boundary inflows ...",
             "          n              k          Name      Absorbed_M"};
  f.face_title = {"",
                  " Inflow_M_-x",
                  " Inflow_M_+x",
                  " Inflow_M_-y",
                  " Inflow_M_+y",
                  " Inflow_M_-z",
                  " Inflow_M_+z"};
  // The row takes 40 characters up to the name, then 4 of lead and 12 of value: 56, where
  // "Absorbed_M" ends in the title.
  f.row_layout = "(4X,'n(',I2.2,')=',F7.5,'  k(',I2.2,')=',F7.5,A8)";
  f.value_lead = "    ";
  f.value_width = 12;
  f.value_decimals = 6;
  f.title_without_rows = true;
  f.blank_after = true;
  return f;
}

MaterialTableForm MaterialTableForm::qxf() {
  MaterialTableForm f;
  f.title = {"", "                  n              k          Name    Absorbed_M"};
  f.face_title = {"",           "      M_-x", "      M_+x", "      M_-y",
                  "      M_+y", "      M_-z", "      M_+z"};
  f.row_layout = "(12X,'n(',I2.2,')=',F7.5,'  k(',I2.2,')=',F7.5,A8)";
  f.value_lead = "    ";
  f.value_width = 10;
  f.value_decimals = 6;
  return f;
}

MaterialTableForm MaterialTableForm::qxb() {
  MaterialTableForm f;
  f.title = {"* Material boundary inflows ...",
             "                 n              k          Name      Absorbed"};
  f.face_title = {"", "", "", "", "", " Inflow_-z", " Inflow_+z"};
  f.row_layout = "(4X,'  an(',I2,')=',F8.5,'  ak(',I2,')=',F8.5,1X,A8)";
  f.value_lead = "    ";
  f.value_width = 10;
  f.value_decimals = 6;
  return f;
}

std::vector<std::string> materialTableTitle(const MaterialTableForm& form, FaceSet faces) {
  std::vector<std::string> lines = form.title;
  // Face titles are appended to the last line, so back() needs at least one.
  if (lines.empty()) lines.emplace_back();
  for (int f : faceList(faces)) lines.back() += form.face_title[static_cast<std::size_t>(f)];
  return lines;
}

std::string materialTableRow(const MaterialTableForm& form, FaceSet faces,
                             const ReportedMaterial& mat) {
  // The number is passed twice because the layout prints it in both the n and the k label.
  std::string s = fformat(form.row_layout, {mat.number, mat.n, mat.number, mat.k, mat.name});
  s += form.value_lead;
  s += editF(mat.values[0], form.value_width, form.value_decimals);
  for (int f : faceList(faces))
    s += editF(mat.values[static_cast<std::size_t>(f)], form.value_width, form.value_decimals);
  return s;
}

// Gives the table as strings, in the line order that writeMaterialTable sends to the report; a
// change to one belongs in the other.
std::vector<std::string> materialTableLines(const MaterialTableForm& form, FaceSet faces,
                                            const std::vector<ReportedMaterial>& mats) {
  std::vector<std::string> lines;
  if (mats.empty() && !form.title_without_rows) return lines;
  lines = materialTableTitle(form, faces);
  for (const ReportedMaterial& m : mats) lines.push_back(materialTableRow(form, faces, m));
  if (form.blank_after) lines.emplace_back();
  return lines;
}

void writeMaterialTable(Report& report, const MaterialTableForm& form, FaceSet faces,
                        const std::vector<ReportedMaterial>& mats) {
  // Without materials nothing is written, not even the closing blank, unless the form asks for its
  // title anyway.
  if (mats.empty() && !form.title_without_rows) return;
  // The title is one record of several lines: whole to the console, then
  // whole to the report.
  const std::vector<std::string> title = materialTableTitle(form, faces);
  for (const std::string& l : title) report.consoleLine(l);
  for (const std::string& l : title) report.fileLine(l);
  for (const ReportedMaterial& m : mats) report.line(materialTableRow(form, faces, m));
  if (form.blank_after) report.line("");
}

}  // namespace qx
