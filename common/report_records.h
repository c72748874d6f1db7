// Report and file records shared by the three programs: the run-time line
// that ends every report and the end record that closes every map file.
//
// TIMING_LINE, the last report line of a run:
//     qxr  ('  It took ',F8.2,'seconds to run.')
//     qxf  ('  It took ',F8.2,' seconds to run.')
//     qxb  ('  It took ',F7.1,'seconds to run.')
// The programs form the elapsed seconds each in their own precision and
// hand the value in; it is written as given.
//
// END_MARK, the record " c": the last record of every map file and of
// "eps.out" and "i_far.out".  appendEndMark opens the file with status
// "old" and position "append", writes the record and closes the file; a
// missing file throws RunTimeError.
#pragma once

#include <string>
#include <vector>

namespace qx {

struct TimingForm {
  int width = 8;  // Fw.d of the seconds
  int decimals = 2;
  bool blank_before_word = false;  // " seconds to run." in qxf

  static TimingForm qxr() { return {8, 2, false}; }
  static TimingForm qxf() { return {8, 2, true}; }
  static TimingForm qxb() { return {7, 1, false}; }
};

// "  It took ", the seconds in Fw.d, then "seconds to run." (with one blank
// before it under blank_before_word).  Too many seconds for the field give
// w asterisks.
std::string TIMING_LINE(double seconds, const TimingForm& form = TimingForm::qxr());

// The end record of a complete file.
inline constexpr char END_MARK[] = " c";

// Appends END_MARK to an existing file.
void appendEndMark(const std::string& path);
// Appends END_MARK to each file in the order given; the first missing file
// throws RunTimeError and leaves the files after it untouched.
void appendEndMarks(const std::vector<std::string>& paths);

}  // namespace qx
