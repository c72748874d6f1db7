#!/usr/bin/env bash
# A wavelength sweep as separate runs: 8 copies of qxr, one thread each,
# each in its own folder, started together, against one run alone.
#
#   bench/qxr_sweep.sh [path/to/qxr] [runs]
#
# The structure is the one-layer crossed grating of qxr_solver_bench
# (441 harmonics, 256 x 256 grid) at wavelengths 0.625, 0.626, ... um (441 harmonics each).
# Prints the wall time of the single run, of the whole sweep and their
# ratio (target: at most 1.5 on as many free cores as runs), with the user
# and system seconds and the peak memory of each run.
set -euo pipefail
exe=${1:-build/qxr/qxr}
runs=${2:-8}
exe=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

input() {  # input <wavelength in um>
  cat <<DAT
 crossed grating: square lattice of holes, r = 0.25 um, film n = 2 on glass
        hm       trc    margin   fullmap    digits      map3      tune
  -6.33000   0.00000   0.00000         0         3         1         0
        px        py        dx        dz
   1.00000   1.00000   0.00500   0.05000
    lambda     theta       phi       psi
$(printf '%10.5f' "$1")   0.00000   0.00000   0.00000
        wx        wy        x0        y0
   1.00000   1.00000   0.00000   0.00000
      xoff      yoff      xcut      ycut
    0.0000    0.0000    0.0000    0.0000
 materials:      name rep         n      abbe         k
                   0  2.000000  0.000000  0.000000
                   0  1.500000  0.000000  0.000000
 mask elements: kind subtype angle px py a b xc yc p1 ....................................
 elements: material mask kind subtype angle px py a b xc yc p1 p2 ........................
        1    0  0    1    0.00    0.0000    0.0000    2.0000    2.0000    0.0000    0.0000    0.0000    0.0000
        0    0  0    2    0.00    1.0000    1.0000    0.5000    0.5000    0.0000    0.0000    0.0000    0.0000
 layers: source background steps thickness elements ......................................
       0   0   0  0.20000    1    2
       0   2   0  0.10000
c
DAT
}

run() {  # run <folder>: one qxr on one thread, its figures in <folder>/time
  (cd "$1" && OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 \
     /usr/bin/time -f "%e %U %S %M" -o time "$exe" bch > console.txt 2>&1)
}

now() { date +%s.%N; }

echo "load: $(cut -d' ' -f1-3 /proc/loadavg), processors: $(nproc)"
mkdir -p "$work/single"
input 0.625 > "$work/single/qxr.dat"
t0=$(now); run "$work/single"; t1=$(now)
single=$(echo "$t1 - $t0" | bc -l)
read -r w u s m < "$work/single/time"
printf 'single run   wall %6.2f s  user %6.2f s  sys %5.2f s  peak %6.1f MB\n' "$w" "$u" "$s" "$(echo "$m/1024" | bc -l)"

for k in $(seq 1 "$runs"); do
  mkdir -p "$work/run$k"
  input "$(echo "0.625 + 0.001 * ($k - 1)" | bc -l)" > "$work/run$k/qxr.dat"
done
t0=$(now)
for k in $(seq 1 "$runs"); do run "$work/run$k" & done
wait
t1=$(now)
sweep=$(echo "$t1 - $t0" | bc -l)
for k in $(seq 1 "$runs"); do
  read -r w u s m < "$work/run$k/time"
  printf 'sweep run %2d wall %6.2f s  user %6.2f s  sys %5.2f s  peak %6.1f MB\n' "$k" "$w" "$u" "$s" "$(echo "$m/1024" | bc -l)"
  grep -q "It took" "$work/run$k/qxr.out" || echo "run $k did not finish"
  grep -m1 "Matrix size" "$work/run$k/qxr.out" | sed 's/^ */           /' 
done
printf 'sweep of %d runs: %.2f s, %.2f times the single run (%.2f s)\n' "$runs" "$sweep" \
  "$(echo "$sweep / $single" | bc -l)" "$single"
