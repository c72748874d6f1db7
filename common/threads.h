// Thread counts of a run: the default team of the program, the threads the
// linear algebra may use, and a scope that hands them to it.
//
// The suite links the OpenMP build of OpenBLAS, so that BLAS and LAPACK
// run on the program's own OpenMP threads (one pool, no second set of
// threads spinning against the first).  That build uses, in each call,
// the OpenMP thread count of the calling thread, and one thread when
// called from inside a parallel region; the scope below also tells a
// pthread build of OpenBLAS, so that either build gets the same count.
#pragma once

namespace qx {

// The default team size when OMP_NUM_THREADS is not set: the processors
// this process may run on (its affinity mask), less the ones the
// machine's other work keeps busy (the one-minute load average, rounded),
// at least 1.  A run on a busy machine then does not start more threads
// than there are free processors.
int defaultThreadCount();
// Sets the team size to defaultThreadCount() when OMP_NUM_THREADS is not
// set; leaves an explicit OMP_NUM_THREADS alone.
void applyDefaultThreadCount();

// OPENBLAS_NUM_THREADS when it is set to a positive number, else 0.
int blasThreadsRequested();
// The threads the linear algebra may use: OPENBLAS_NUM_THREADS when it
// is set to a positive number, else the current OpenMP thread count.
int blasThreadBudget();

// For its lifetime, BLAS and LAPACK calls of the calling thread use n
// threads (and so do the OpenMP loops it starts); the counts before are
// restored on exit.
class BlasThreads {
 public:
  explicit BlasThreads(int n);
  ~BlasThreads();
  BlasThreads(const BlasThreads&) = delete;
  BlasThreads& operator=(const BlasThreads&) = delete;

 private:
  int ompBefore_ = 1, blasBefore_ = 1;
};

}  // namespace qx
