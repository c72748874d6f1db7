// The cut of the z planes into one contiguous range per thread by cost and
// by the threads' paces learnt from the sweeps before.
#include <gtest/gtest.h>

#include <vector>

#include "thread_pace.h"

namespace {

struct CutCase {
  const char* name;
  std::vector<double> cost;
  std::vector<double> pace;  // empty: none learnt yet
  std::vector<int> start;
};

TEST(ThreadPace, CutsTheCostInProportionToTheThreadsSpeeds) {
  const std::vector<CutCase> cases = {
      {"equal paces, equal planes", std::vector<double>(8, 1.0), {}, {0, 2, 4, 6, 8}},
      {"equal paces, one dear plane", {1, 1, 1, 1, 4, 1, 1, 1, 1}, {}, {0, 3, 5, 6, 9}},
      {"the second thread half as fast", std::vector<double>(9, 1.0), {1, 2}, {0, 6, 9}},
      {"the first thread half as fast", std::vector<double>(9, 1.0), {2, 1}, {0, 3, 9}},
      {"more threads than planes", std::vector<double>(2, 1.0), {}, {0, 1, 1, 2, 2}},
      {"planes without work", {0, 0, 2, 2, 0, 0}, {}, {0, 3, 6}},
  };
  for (const CutCase& c : cases) {
    qxf::ThreadPace tp;
    const int parts = static_cast<int>(c.start.size()) - 1;
    if (!c.pace.empty()) tp.setPace(c.pace);
    EXPECT_EQ(tp.cut(c.cost, parts), c.start) << c.name;
  }
}

// A thread that takes twice as long per unit of cost gets about a third of
// the work of two after a few sweeps; a thread slowed down ten times once
// keeps a share (its pace is clipped) and recovers as the sweeps go on.
TEST(ThreadPace, LearnsThePacesFromTheTimedRanges) {
  const std::vector<double> cost(300, 1.0);
  qxf::ThreadPace tp;
  auto sweep = [&](double slow1) {
    const std::vector<int> s = tp.cut(cost, 2);
    const double u0 = s[1] - s[0], u1 = s[2] - s[1];
    tp.record(0, u0, u0 * 1e-6);
    tp.record(1, u1, u1 * 1e-6 * slow1);
    tp.learn();
    return s;
  };
  std::vector<int> s;
  for (int n = 0; n < 12; ++n) s = sweep(2.0);
  EXPECT_NEAR(s[1], 200, 3);
  EXPECT_NEAR(tp.pace(1) / tp.pace(0), 2.0, 0.05);
  s = sweep(10.0);
  EXPECT_LE(tp.pace(1), qxf::ThreadPace::LIMIT);
  s = tp.cut(cost, 2);
  EXPECT_LT(s[1], 300);
  for (int n = 0; n < 12; ++n) s = sweep(1.0);
  EXPECT_NEAR(s[1], 150, 3);
}

}  // namespace
