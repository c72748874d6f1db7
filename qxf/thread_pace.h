// The pace of each thread of the team that sweeps the z planes, learnt
// from the sweeps before, so that the planes can be cut into one
// contiguous range per thread that the threads finish at about the same
// time.
//
// On a shared machine the threads of one team do not run equally fast
// (a core shared with other work, or two threads sharing the caches of
// one core complex): a cut into ranges of equal cost then leaves the team
// waiting for the slowest thread at the end of every sweep, 10-30% of the
// sweep on the machines this was measured on.  Each thread times its own
// range; its pace (time per unit of cost) relative to the team's mean pace
// of that sweep is averaged with the paces it had before, and the next
// cut gives each thread a share of the cost in proportion to its speed.
// Which thread does which plane changes no value: a plane's work depends
// only on the plane.
//
// cut(cost, parts): part p takes the planes start[p]..start[p+1]-1 of
// 0..cost.size()-1 (start has parts + 1 entries, start[0] = 0 and
// start[parts] = cost.size()), each plane costing cost[k].  record(p,
// units, seconds) is called by part p once its range is done, for every
// part of the last cut, before the next cut; learn() then folds them in.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace qxf {

class ThreadPace {
 public:
  // Relative paces outside [1/LIMIT, LIMIT] of the mean are clipped, so that
  // one sweep slowed down by the machine does not starve a thread of work.
  static constexpr double LIMIT = 2.0;

  std::vector<int> cut(const std::vector<double>& cost, int parts) {
    parts = std::max(1, parts);
    if (static_cast<int>(pace_.size()) != parts) {
      pace_.assign(static_cast<std::size_t>(parts), 1.0);
      seconds_.assign(static_cast<std::size_t>(parts), 0.0);
      units_.assign(static_cast<std::size_t>(parts), 0.0);
    }
    const int n = static_cast<int>(cost.size());
    double total = 0, speeds = 0;
    for (double c : cost) total += c;
    for (double p : pace_) speeds += 1 / p;
    std::vector<int> start(static_cast<std::size_t>(parts) + 1, n);
    start[0] = 0;
    // Part p ends where the running cost reaches the share of the parts
    // 0..p, each part's share its speed over the team's.
    double run = 0, share = 0;
    int p = 0;
    share += total * (1 / pace_[0]) / speeds;
    for (int k = 0; k < n && p < parts - 1; ++k) {
      run += cost[static_cast<std::size_t>(k)];
      while (p < parts - 1 && run >= share) {
        start[static_cast<std::size_t>(++p)] = k + 1;
        share += total * (1 / pace_[static_cast<std::size_t>(p)]) / speeds;
      }
    }
    return start;
  }

  void record(int p, double units, double seconds) {
    units_[static_cast<std::size_t>(p)] = units;
    seconds_[static_cast<std::size_t>(p)] = seconds;
  }

  // The paces of the parts that had work in the last sweep, relative to
  // their mean, averaged with the paces before.
  void learn() {
    double sum = 0;
    int n = 0;
    for (std::size_t p = 0; p < pace_.size(); ++p)
      if (units_[p] > 0 && seconds_[p] > 0) {
        sum += seconds_[p] / units_[p];
        ++n;
      }
    if (n > 1 && sum > 0) {
      const double mean = sum / n;
      for (std::size_t p = 0; p < pace_.size(); ++p)
        if (units_[p] > 0 && seconds_[p] > 0) {
          const double r = std::clamp(seconds_[p] / units_[p] / mean, 1 / LIMIT, LIMIT);
          pace_[p] = std::clamp(0.5 * (pace_[p] + r), 1 / LIMIT, LIMIT);
        }
    }
    std::fill(units_.begin(), units_.end(), 0.0);
    std::fill(seconds_.begin(), seconds_.end(), 0.0);
  }

  // The relative pace of part p (1 until measured).
  double pace(int p) const { return pace_[static_cast<std::size_t>(p)]; }
  void setPace(const std::vector<double>& pace) {
    pace_ = pace;
    seconds_.assign(pace_.size(), 0.0);
    units_.assign(pace_.size(), 0.0);
  }

 private:
  std::vector<double> pace_, seconds_, units_;
};

}  // namespace qxf
