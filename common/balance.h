// The power balance records shared by the three programs: the balance
// line (BALANCE_LINE) and the material table (MATERIAL_TABLE).
//
// BALANCE_LINE is a head and a value line.  The head starts with
//     " Transmitted   Reflected    Absorbed       Total"
// and the value line with T, R, A and their total in (1P,4E12.4).  Each
// reported material adds one group to both lines: its absorbed power, then
// its inflows through the faces of the model, in the order -x, +x, -y, +y,
// -z, +z.  The groups differ between the programs:
//   qxr  head (3X,'Absorbed_M',I2.2, per face 1X,'Inflow_M',I2.2,'_-x'..)
//        values (1X,1P,nE14.4)
//   qxf  head (1X,'Absorbed_M',I2.2, per face 6X,'M',I2.2,'_-x'..)
//        values (1X,1P,nE12.4)
//   qxb  head (1X,'/Absorbed_M',I2.2,'   Inflow_-z  Outflow_+z')
//        values (2X,1P,3E12.4)
// The head and value lines go to the console, the report and the summary
// file ("qxr1.out", "qxf1.out", "qxb1.out"), head first.
//
// MATERIAL_TABLE lists the reported materials with n, k, name, absorbed
// power and face inflows:
//   qxr  title ('* Material boundary inflows ...',/,10X,'n',14X,'k',10X,
//        'Name',6X,'Absorbed_M', per face 1X,'Inflow_M_-x'..); rows
//        (4X,'n(',I2.2,')=',F7.5,'  k(',I2.2,')=',F7.5,A8,2X,2X,nF12.6);
//        the title is written also without rows, and an empty line ends
//        the table
//   qxf  title (/,18X,'n',14X,'k',10X,'Name',4X,'Absorbed_M', per face
//        6X,'M_-x'..); rows (12X,'n(',I2.2,')=',F7.5,'  k(',I2.2,')=',
//        F7.5,A8,4X,nF10.6); nothing without rows
//   qxb  title ('* Material boundary inflows ...',/,17X,'n',14X,'k',10X,
//        'Name',5X,' Absorbed Inflow_-z Inflow_+z'); rows (4X,'  an(',I2,
//        ')=',F8.5,'  ak(',I2,')=',F8.5,1X,A8,4X,3F10.6); nothing without
//        rows
// A value too wide for its field is written as asterisks (material
// numbers from 100 up in the two-digit fields).
#pragma once

#include <array>
#include <string>
#include <vector>

namespace qx {

class Report;
struct Structure;

// Faces, numbered as the flow tables of the programs number them:
// 1 -x, 2 +x, 3 -y, 4 +y, 5 -z, 6 +z (entry 0 of a table is the absorbed
// power).  XZ and YZ are the two-dimensional models, XYZ the
// three-dimensional one, Z the z faces alone (qxb).
enum class FaceSet { XZ, YZ, XYZ, Z };

// The faces of a set in increasing order: XZ {1,2,5,6}, YZ {3,4,5,6},
// XYZ {1..6}, Z {5,6}.
const std::vector<int>& faceList(FaceSet faces);
// The set of qxr's balance records from its highest harmonic orders:
// MY = 0 gives XZ, else MX = 0 gives YZ, else XYZ.
FaceSet faceSetByOrders(int mx, int my);

// One reported material: its number, n, k and name (8 characters), and
// its values: [0] the absorbed power, [f] the inflow through face f.
struct ReportedMaterial {
  int number = 0;
  double n = 0, k = 0;
  std::string name;
  std::array<double, 7> values{};
};

// The materials m = 1..NMAT with report flag 1 that the structure uses
// (MAT_REP = 1 and MAT_USED = 1), in increasing order; material 0 never.
std::vector<int> reportedMaterialNumbers(const Structure& st);

// ---- BALANCE_LINE ------------------------------------------------------------

struct BalanceForm {
  // Head of a group: the absorbed label, then one label per face of the
  // model; "##" stands for the material number in I2.2.
  std::string absorbed_head;
  std::array<std::string, 7> face_head;  // [1..6]; [0] unused
  // Text before the values of a group, and the width of each value in
  // 1PEw.4.
  std::string value_lead;
  int value_width = 14;

  static BalanceForm qxr();
  static BalanceForm qxf();
  static BalanceForm qxb();
};

// The 48-character head without groups.
extern const char* const BALANCE_HEAD;

std::string balanceHead(const BalanceForm& form, FaceSet faces,
                        const std::vector<ReportedMaterial>& mats);
// T, R, A, total written as given (each program forms them in its own
// precision), then one group per material.
std::string balanceValues(const BalanceForm& form, FaceSet faces, double transmitted,
                          double reflected, double absorbed, double total,
                          const std::vector<ReportedMaterial>& mats);

// Where an empty line stands before the balance line: none (qxr); on the
// console only, before the summary file is opened (qxf); on the console
// and in the report, after the summary file is opened (qxb).
enum class BalanceBlank { None, ConsoleBeforeOpen, ReportAfterOpen };

// Opens the summary file (status "old", position "append"; a missing file
// throws RunTimeError), writes the head to the console, the report and the
// summary file, then the value line to the same three, and closes it.
void writeBalanceLine(Report& report, const std::string& summary_path, const std::string& head,
                      const std::string& values, BalanceBlank blank = BalanceBlank::None);

// ---- MATERIAL_TABLE ----------------------------------------------------------

struct MaterialTableForm {
  // Title lines; the face titles continue the last one.
  std::vector<std::string> title;
  std::array<std::string, 7> face_title;  // [1..6]; [0] unused
  // Layout of a row up to the name, items: number, n, number, k, name.
  std::string row_layout;
  // Text between the name and the values; width and decimals of each
  // value (Fw.d).
  std::string value_lead;
  int value_width = 12;
  int value_decimals = 6;
  // The title is written also when no material is reported.
  bool title_without_rows = false;
  // An empty line ends the table (written whenever the title is).
  bool blank_after = false;

  static MaterialTableForm qxr();
  static MaterialTableForm qxf();
  static MaterialTableForm qxb();
};

// The title lines of the model's faces.
std::vector<std::string> materialTableTitle(const MaterialTableForm& form, FaceSet faces);
// The row of one material: its number, n, k, name, then values[0] and the
// values of the model's faces.
std::string materialTableRow(const MaterialTableForm& form, FaceSet faces,
                             const ReportedMaterial& mat);
// Every line of the table in order (empty when the form writes nothing).
std::vector<std::string> materialTableLines(const MaterialTableForm& form, FaceSet faces,
                                            const std::vector<ReportedMaterial>& mats);
// The table to the console and the report: the title lines whole to the
// console, then whole to the report; each row to the console, then to the
// report; the closing empty line likewise.
void writeMaterialTable(Report& report, const MaterialTableForm& form, FaceSet faces,
                        const std::vector<ReportedMaterial>& mats);

}  // namespace qx
