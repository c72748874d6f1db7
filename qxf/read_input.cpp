// Reading "qxf.dat": the report opened, the header, the structure sections
// and "sub.dat".
//
// The input file is opened first (a missing one is created empty and so
// ends within the header), then the report "qxf.out" is replaced.  After
// the material list the source orientation is checked against the window:
// a plane source normal to an axis the model does not have stops the
// set-up with its message and STOP_FLAG = 1, before anything else is read
// or any output file is touched.
#include <functional>
#include <string>

#include "input_error.h"
#include "phases.h"
#include "profile.h"
#include "report.h"
#include "structure_reader.h"

namespace qxf {

const char* const INPUT_ERROR_TEXT = "*** input error: wdx=0 and kdr=1, or wdy=0 and kdr=2";

void readStructure(qx::LineReader& in, const std::string& sub_path, qx::Structure& st,
                   const qx::Profile& prof, bool x_absent, bool y_absent,
                   const std::function<bool()>& after_materials) {
  qx::StructureReader reader(prof, in, st);
  reader.readMaterials();
  if (!after_materials()) return;
  reader.readLists(x_absent, y_absent);
  reader.readOutlines(sub_path);
  reader.finishLayers(0.0, 0.0);
}

bool sourceNormalToAbsentAxis(const SetupValues& h) {
  return (h.WDX == 0 && h.KDR == 1) || (h.WDY == 0 && h.KDR == 2);
}

void CHECK_MATERIAL_NUMBERS(const qx::Structure& st) {
  // The maps hold material numbers as signed bytes.
  for (int L = 1; L <= st.NL; ++L) {
    const int b = st.LAY_BG(L);
    if (b > MAX_MAP_MATERIAL)
      throw qx::InputError(st.INPUT_NAME, st.LAY_LINE(L),
                           "layer background material " + std::to_string(b) +
                               " is above 127, the highest material number the material maps hold");
    for (int p = 1; p <= st.LAY_NELEM(L); ++p) {
      const int e = st.ELEM_LIST(p, L);
      if (e < 1 || e > st.NELEM) continue;
      if (st.EL_MAT(e) > MAX_MAP_MATERIAL)
        throw qx::InputError(
            st.INPUT_NAME, st.EL_LINE(e),
            "element material " + std::to_string(st.EL_MAT(e)) +
                " is above 127, the highest material number the material maps hold");
    }
  }
}

qx::PhaseStatus READ_INPUT(QxfState& s) {
  const qx::Profile& prof = qx::qxfProfile();
  qx::Structure& st = s.media.st;
  SetupValues& h = s.set;

  qx::LineReader in(s.path(prof.input_name), true);
  if (!in.is_open()) throw qx::RunTimeError(" *** run-time error: cannot open \"qxf.dat\"");
  if (!s.ctl.report) s.ctl.report = std::make_shared<qx::Report>();
  s.ctl.report->openOrThrow(s.path(prof.report_name));

  READ_HEADER(in, h);

  bool stop = false;
  readStructure(in, s.path("sub.dat"), st, prof, h.WDX == 0, h.WDY == 0, [&]() {
    if (sourceNormalToAbsentAxis(h)) {
      s.report().line(INPUT_ERROR_TEXT);
      stop = true;
      return false;
    }
    CHECK_HEADER(h);
    return true;
  });
  if (stop) {
    s.ctl.STOP_FLAG = 1;
    return qx::PhaseStatus::ToEnd;
  }
  st.INPUT_NAME = prof.input_name;
  if (st.NL < 1)
    throw qx::InputError(prof.input_name, in.line_number(),
                         "the layer list holds no layer of positive thickness");
  CHECK_MATERIAL_NUMBERS(st);

  h.DIGITS += 4;
  for (int m = 0; m <= st.NMAT; ++m) st.MAT_USED(m) = 0;
  s.ctl.STOP_FLAG = 0;
  return qx::PhaseStatus::Next;
}

}  // namespace qxf
