/*
 * Formats the closing time line and appends end marks, file by file.
 */
#include "report_records.h"

#include "fortran_format.h"
#include "platform.h"

namespace qx {

std::string TIMING_LINE(double seconds, const TimingForm& form) {
  std::string s = "  It took ";
  s += editF(seconds, form.width, form.decimals);
  if (form.blank_before_word) s += ' ';
  s += "seconds to run.";
  return s;
}

void appendEndMark(const std::string& path) { platform::appendTo(path, END_MARK); }

void appendEndMarks(const std::vector<std::string>& paths) {
  // Files marked before a throw keep their mark, so a repeated call marks them twice.
  for (const std::string& p : paths) appendEndMark(p);
}

}  // namespace qx
