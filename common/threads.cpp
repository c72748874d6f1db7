// Thread counts of a run (threads.h).
#include "threads.h"

#include <omp.h>
#include <sched.h>

#include <cmath>
#include <cstdlib>

extern "C" {
// Works out thread counts from the environment, the affinity mask and the load average, and passes
// them to OpenMP and OpenBLAS. BlasThreads changes both counts for a scope and puts them back.
void openblas_set_num_threads(int);
int openblas_get_num_threads(void);
}

namespace qx {

namespace {

int positiveEnv(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return 0;
  char* end = nullptr;
  const long n = std::strtol(v, &end, 10);
  // Trailing text, as in "8x", and values outside 1..4095 count as not set.
  return (end && *end == '\0' && n > 0 && n < 4096) ? static_cast<int>(n) : 0;
}

}  // namespace

int defaultThreadCount() {
  int cpus = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = CPU_COUNT(&set);
  if (cpus <= 0) cpus = omp_get_num_procs();
  double load[1] = {0.0};
  int busy = 0;
  if (getloadavg(load, 1) == 1 && std::isfinite(load[0]) && load[0] > 0.0)
    busy = static_cast<int>(std::lround(load[0]));
  // With 16 processors and a load of 3.6, busy is 4 and 12 remain; a load of 20 gives -4, raised
  // to 1.
  const int free = cpus - busy;
  return free < 1 ? 1 : free;
}

void applyDefaultThreadCount() {
  if (positiveEnv("OMP_NUM_THREADS") == 0) omp_set_num_threads(defaultThreadCount());
}

int blasThreadsRequested() { return positiveEnv("OPENBLAS_NUM_THREADS"); }

int blasThreadBudget() {
  const int n = blasThreadsRequested();
  return n > 0 ? n : omp_get_max_threads();
}

// Both counts are read before either changes, so nested scopes unwind correctly.
BlasThreads::BlasThreads(int n)
    : ompBefore_(omp_get_max_threads()), blasBefore_(openblas_get_num_threads()) {
  if (n < 1) n = 1;
  openblas_set_num_threads(n);
  omp_set_num_threads(n);
}

BlasThreads::~BlasThreads() {
  openblas_set_num_threads(blasBefore_);
  omp_set_num_threads(ompBefore_);
}

}  // namespace qx
