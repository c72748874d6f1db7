// Reader of the outline file "sub.dat".
//
// Each line (1X,I4,8F10.4) is one quadrilateral P1..P4 in micrometres
// relative to the centre of the element that uses the outline.  Outline
// number N = 1..400 starts (or restarts) outline N, 0 continues the current
// one.  Every quadrilateral is stored as the triangles (P1, P2, P3) and
// (P3, P4, P1) in metres.  Reading stops at a line that does not read or
// at a line whose eight coordinates are all 0.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "fixed_read.h"
#include "constants.h"
#include "input_error.h"
#include "structure.h"

namespace qx {

namespace {

struct Triangle {
  std::array<double, 3> x, y;
};

std::string baseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void readOutlineFile(const std::string& path, Structure& s) {
  const std::string file = baseName(path);
  std::vector<std::vector<Triangle>> outlines(MAX_OUTLINES + 1);
  int current = 0;  // no outline before the first numbered line

  LineReader in(path, true);
  std::string text;
  while (in.next(text)) {
    FixedRecord f(text);
    f.skip(1);
    const long number = f.readI(4);
    double c[8];
    for (double& v : c) v = f.readF(10, 4);
    if (!f.ok()) break;
    bool all_zero = true;
    for (double v : c) all_zero = all_zero && v == 0;
    if (all_zero) break;

    const long line = in.line_number();
    if (number < 0 || number > MAX_OUTLINES) {
      throw InputError(file, line,
                       "outline number " + std::to_string(number) + " outside 0.." +
                           std::to_string(MAX_OUTLINES));
    }
    if (number == 0 && current == 0) {
      throw InputError(file, line, "continuation line (outline number 0) before any numbered line");
    }
    if (number != 0) {
      current = static_cast<int>(number);
      outlines[static_cast<size_t>(current)].clear();  // earlier triangles no longer count
    }
    std::vector<Triangle>& tri = outlines[static_cast<size_t>(current)];
    if (tri.size() + 2 > static_cast<size_t>(MAX_TRIANGLES)) {
      throw InputError(file, line,
                       "outline " + std::to_string(current) + " has more than " +
                           std::to_string(MAX_TRIANGLES) + " triangles");
    }
    double x[4], y[4];
    for (int i = 0; i < 4; ++i) {
      x[i] = c[2 * i] * shared_const::UM;
      y[i] = c[2 * i + 1] * shared_const::UM;
    }
    tri.push_back(Triangle{{x[0], x[1], x[2]}, {y[0], y[1], y[2]}});
    tri.push_back(Triangle{{x[2], x[3], x[0]}, {y[2], y[3], y[0]}});
  }
  in.close();

  // Tables only as large as the outlines read: t = 1..max count, N = 1..the
  // highest outline number with triangles.
  int max_n = 0, max_t = 0;
  for (int n = 1; n <= MAX_OUTLINES; ++n) {
    const int count = static_cast<int>(outlines[static_cast<size_t>(n)].size());
    if (count > 0) max_n = n;
    max_t = std::max(max_t, count);
  }
  s.SUB_NTRI.allocate(Range(1, MAX_OUTLINES));
  s.SUB_X.allocate(Range(1, 3), Range(1, max_t), Range(1, max_n));
  s.SUB_Y.allocate(Range(1, 3), Range(1, max_t), Range(1, max_n));
  for (int n = 1; n <= max_n; ++n) {
    const std::vector<Triangle>& tri = outlines[static_cast<size_t>(n)];
    s.SUB_NTRI(n) = static_cast<int>(tri.size());
    for (size_t t = 0; t < tri.size(); ++t) {
      for (int v = 1; v <= 3; ++v) {
        s.SUB_X(v, t + 1, n) = tri[t].x[static_cast<size_t>(v - 1)];
        s.SUB_Y(v, t + 1, n) = tri[t].y[static_cast<size_t>(v - 1)];
      }
    }
  }
}

}  // namespace qx
