// The three program profiles.
#include "profile.h"

#include "constants.h"

namespace qx {

namespace {

// Fields not set here keep the defaults of their structs, such as the raster's sample offsets of
// 0.
Profile makeQxr() {
  Profile p;
  p.program = Program::Qxr;
  p.input_name = "qxr.dat";
  p.report_name = "qxr.out";
  p.summary_name = "qxr1.out";
  p.PI = qxr_const::PI;
  p.DEG = qxr_const::DEG;
  p.structure.materials_end_at_eof = true;
  p.structure.int16_tables = true;
  p.structure.signed_model_codes = false;
  p.structure.mark_used_materials = true;
  // Copies the name, so it must come after p.input_name is set.
  p.structure.input_name = p.input_name;
  p.materials.nk_decimals = 6;
  p.materials.abbe_weight_single = true;
  p.raster.size_test = true;
  p.raster.clear_whole_grid = false;
  p.raster.complement_mask_always = false;
  p.raster.mask_outline_negative_kind = true;
  // The rasteriser reads its angle constants from its own options, not from p.PI and p.DEG, so
  // both pairs must be kept equal.
  p.raster.PI = qxr_const::PI;
  p.raster.DEG = qxr_const::DEG;
  p.balance = BalanceForm::qxr();
  p.material_table = MaterialTableForm::qxr();
  p.timing = TimingForm::qxr();
  p.balance_blank = BalanceBlank::None;
  return p;
}

Profile makeQxf() {
  Profile p;
  p.program = Program::Qxf;
  p.input_name = "qxf.dat";
  p.report_name = "qxf.out";
  p.summary_name = "qxf1.out";
  p.PI = qxf_const::PI;
  p.DEG = qxf_const::DEG;
  p.structure.materials_end_at_eof = true;
  p.structure.int16_tables = false;
  p.structure.signed_model_codes = true;
  p.structure.mark_used_materials = false;
  p.structure.input_name = p.input_name;
  p.materials.nk_decimals = 4;
  p.materials.abbe_weight_single = true;
  p.raster.size_test = false;
  p.raster.clear_whole_grid = false;
  p.raster.complement_mask_always = false;
  // A mask record of kind -1 then paints no outline; with sub > 0 the complement turns its empty
  // mask into all ones, and the element is not cut.
  p.raster.mask_outline_negative_kind = false;
  p.raster.PI = qxf_const::PI;
  p.raster.DEG = qxf_const::DEG;
  p.balance = BalanceForm::qxf();
  p.material_table = MaterialTableForm::qxf();
  p.timing = TimingForm::qxf();
  p.balance_blank = BalanceBlank::ConsoleBeforeOpen;
  return p;
}

Profile makeQxb() {
  Profile p;
  p.program = Program::Qxb;
  p.input_name = "qxb.dat";
  p.report_name = "qxb.out";
  p.summary_name = "qxb1.out";
  p.PI = qxb_const::PI;
  p.DEG = qxb_const::DEG;
  p.structure.materials_end_at_eof = false;
  p.structure.int16_tables = false;
  p.structure.signed_model_codes = false;
  p.structure.mark_used_materials = true;
  p.structure.input_name = p.input_name;
  p.materials.nk_decimals = 6;
  p.materials.abbe_weight_single = false;
  p.raster.size_test = false;
  // Cells outside the window are reset to 0 too, so none keeps a position from an earlier layer.
  p.raster.clear_whole_grid = true;
  p.raster.complement_mask_always = true;
  p.raster.mask_outline_negative_kind = false;
  p.raster.PI = qxb_const::PI;
  p.raster.DEG = qxb_const::DEG;
  p.balance = BalanceForm::qxb();
  p.material_table = MaterialTableForm::qxb();
  p.timing = TimingForm::qxb();
  p.balance_blank = BalanceBlank::ReportAfterOpen;
  return p;
}

}  // namespace

// digits has no effect for Qxb, whose form takes no argument. Qxr leaves the switch and shares the
// final return, so that each path returns a form.
MapForm Profile::mapForm(int digits) const {
  switch (program) {
    case Program::Qxf: return MapForm::qxf(digits);
    case Program::Qxb: return MapForm::qxb();
    case Program::Qxr: break;
  }
  return MapForm::qxr(digits);
}

const Profile& qxrProfile() {
  // Built on the first call and shared by later ones; the language makes this initialisation
  // thread-safe, and the reference stays valid until the program's statics are destroyed.
  static const Profile p = makeQxr();
  return p;
}
const Profile& qxfProfile() {
  static const Profile p = makeQxf();
  return p;
}
const Profile& qxbProfile() {
  static const Profile p = makeQxb();
  return p;
}
// Returns the same shared objects as the three functions above, so profiles can be compared by
// address.
const Profile& profileOf(Program program) {
  switch (program) {
    case Program::Qxf: return qxfProfile();
    case Program::Qxb: return qxbProfile();
    case Program::Qxr: break;
  }
  return qxrProfile();
}

}  // namespace qx
