// What makes a program of the suite differ from the other two in the code
// they share: file names, the structure reader's and rasteriser's variants,
// the material models' variants and the forms of the shared records.
//
// Each program takes its profile once (qxrProfile(), qxfProfile(),
// qxbProfile()) and hands the parts to the shared code: the structure
// section is read by a StructureReader made from the profile
// (structure_reader.h), the rasteriser and the material models take its
// raster and materials parts, the report writers its forms.  The tests and
// the fuzz targets take the same profiles, so that they exercise exactly the
// variants the programs run; no option set is assembled anywhere else.  The
// numeric constants of each program are in constants.h.
#pragma once

#include <string>

#include "balance.h"
#include "map_file.h"
#include "materials.h"
#include "raster.h"
#include "report_records.h"
#include "structure.h"

namespace qx {

struct Profile {
  Program program = Program::Qxr;
  std::string input_name;    // "qxr.dat", "qxf.dat", "qxb.dat"
  std::string report_name;   // "qxr.out", ...
  std::string summary_name;  // "qxr1.out", ...

  // Angle constants of the program (constants.h): DEG converts the element
  // angles; the raster part carries both for the shape tests.
  double PI = 0, DEG = 0;

  StructureOptions structure;
  MaterialOptions materials;
  RasterOptions raster;

  BalanceForm balance;
  MaterialTableForm material_table;
  BalanceBlank balance_blank = BalanceBlank::None;
  TimingForm timing;  // the run-time line

  // The map form for the header's DIGITS (value read + 4).
  MapForm mapForm(int digits) const;
};

const Profile& qxrProfile();
const Profile& qxfProfile();
const Profile& qxbProfile();
const Profile& profileOf(Program program);

}  // namespace qx
