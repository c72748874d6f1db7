// The phases of a qxb run and the routines they share.  Every phase takes
// the run state by reference; report lines go through s.ctl.report
// (console first, then "qxb.out").  Input the run cannot use throws
// qx::InputError (file, line, value); a failed file operation throws
// qx::RunTimeError.
#pragma once

#include <string>
#include <vector>

#include "fixed_read.h"
#include "state.h"

namespace qxb {

// ---- Start-up (start_up.cpp) ----------------------------------------------
void START_UP(QxbState& s);

// ---- Input (read_input.cpp, read_header.cpp, read_structure.cpp,
//      run_arrays.cpp) ------------------------------------------------------
// "qxb.dat" and the report "qxb.out" opened, header and structure read,
// "sub.dat" read, the materials evaluated, grid, windows, layer and step
// tables derived, the run arrays allocated.
void READ_INPUT(QxbState& s);
// Header lines 1..12 into s.hdr; a file ending inside the header leaves the
// later fields at 0.  A field that does not read throws InputError.
void READ_HEADER(qx::LineReader& in, QxbState& s);
// Refusals of header values the run cannot use.
void CHECK_HEADER(const QxbState& s);
// The structure sections of "qxb.dat" and "sub.dat" into s.st.
void READ_STRUCTURE(qx::LineReader& in, QxbState& s);
// n and k of every material at the run wavelength; refuses a used material
// with n <= 0.
void MATERIALS_AT_WAVELENGTH(QxbState& s);
// Grid, windows, layer and step tables, map window, margin constants.
void RUN_TABLES(QxbState& s);
// Size of the run arrays (bytes), printed, refused when it cannot fit, and
// the allocation.
double RUN_ARRAY_BYTES(const QxbState& s, double* per_step, double* far_field);
void ALLOCATE_RUN_ARRAYS(QxbState& s);

// ---- Output reset (output_reset.cpp) ---------------------------------------
void OUTPUT_RESET(QxbState& s);

// ---- Transform plans (transform_plans.cpp) --------------------------------
void TRANSFORM_PLANS(QxbState& s);

// ---- Incident beam (incident_beam.cpp, incident_cut.cpp) -------------
void MEN(QxbState& s);
void CUT(QxbState& s);
// The four lines of the run header (the last is the step table's head).
std::string RUN_HEADER(const QxbState& s);
// The column head of the step table.
extern const char* const STEP_HEAD;

// ---- One-time initialisation before pass 1 (run_init.cpp) ----------------
void RUN_INIT(QxbState& s);

// ---- Layer painting and material map (layer_paint.cpp, material_map.cpp) --
void IND(QxbState& s, int step);
void DKCL(QxbState& s, int step);

// ---- Results after each pass and at the end -------------------------------
// Material inflows (material_inflows.cpp): pass 1..NPASS adds the pass's
// values into MATREP(pass, ...); pass 0 forms the run totals and prints the
// material table.
void MAT_INFLOW(QxbState& s, int pass);
// Map files (map_files.cpp): pass 1..NPASS appends the i_ and a_ blocks of
// the pass; pass 0 the end-of-run blocks of every map file.
void GRPDRW(QxbState& s, int pass);
// Far field (far_phase.cpp) after the last step of a pass: code 1 after a
// forward pass (step NZSTEP), 2 after a backward pass (step 1).
void FAR(QxbState& s, int code, int step, int pass);
// Viewer start (viewer_start.cpp), summary "qxb1.out" with the release of
// the plans (summary.cpp), end records of the map files (end_records.cpp).
void VIEWER_START(QxbState& s);
void SUMMARY(QxbState& s);
std::vector<std::string> endRecordFiles(const QxbState& s);
void END_RECORDS(QxbState& s);

// ---- End (end_stage.cpp) ---------------------------------------------------
std::string TIMING_LINE(const QxbState& s);
void END_STAGE(QxbState& s);

}  // namespace qxb
