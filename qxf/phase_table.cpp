// The run order of qxf.  main, the tests and the benchmark run this table.
#include "phases.h"

#include "platform.h"

namespace qxf {

namespace {

qx::PhaseStatus START_UP(QxfState& s) {
  qx::platform::setFlushToZeroAllThreads();
  s.ctl.T_START = qx::platform::elapsedSeconds();
  return qx::PhaseStatus::Next;
}

}  // namespace

const std::vector<qx::Phase<QxfState>>& phaseTable() {
  static const std::vector<qx::Phase<QxfState>> table = {
      {"start_up", START_UP},                // subnormals flushed, run clock
      {"read_input", READ_INPUT},            // qxf.dat header and structure, sub.dat; input check
      {"source_layer", SOURCE_LAYER},        // source layer, half-space source flags
      {"material_values", MATERIAL_VALUES},  // n and k at the wavelength
      {"z_grid", Z_GRID},                    // absorbing widths, z grid, source depth, ZCUM
      {"setup_report", SETUP_REPORT},        // window report, model, output reset, viewers
      {"grid_time", GRID_TIME},              // grid, boxes, source nodes, angles, time step
      {"run_arrays", RUN_ARRAYS},            // run arrays, material values and kinds
      {"mnk_reset", MNK_RESET},              // m_, n_, k_ files by model
      {"material_maps", MATERIAL_MAPS},      // seven maps of the region box, INC_MAT, far buffers
      {"slab_maps", SLAB_MAPS},              // maps continued into the absorbing slabs
      {"mnk_maps", MNK_MAPS},                // xy maps, periodic edges, vertical and diagonal maps
      {"dispersive_cells", DISPERSIVE_CELLS},  // slab counts, interior numbering, pole arrays
      {"monitor_start", MONITOR_START},  // qxf1.out emptied, monitored materials, monitor titles
      {"loop_setup", LOOP_SETUP},        // coefficients, blocks, far-field box, source, tables
      {"time_loop", TIME_LOOP},          // the steps
      {"results", RESULTS},              // far field, result files
      {"end_stage", END_STAGE, true},    // run-time line, report closed
  };
  return table;
}

}  // namespace qxf
