// The cell kernels for a run's model, and their view of the run state.
#include "cell_flux.h"

#include "state.h"

namespace qxf {

// The run-time model becomes a template argument here, so the kernel's neighbour rules are fixed
// at compile time.
void CELL_INTENSITY(const CellInputs& c, Model m, int I, int J, int K, CellResult& r) {
  dispatchModel(m, [&](auto tag) { cellIntensity<decltype(tag)::value>(c, I, J, K, r); });
}
void CELL_INTENSITY(const RealCellInputs& c, Model m, int I, int J, int K, CellResult& r) {
  dispatchModel(m, [&](auto tag) { cellIntensity<decltype(tag)::value>(c, I, J, K, r); });
}

void CELL_FLUX(const CellInputs& c, Model m, int I, int J, int K, CellResult& r) {
  dispatchModel(m, [&](auto tag) { cellFlux<decltype(tag)::value>(c, I, J, K, r); });
}
void CELL_FLUX(const RealCellInputs& c, Model m, int I, int J, int K, CellResult& r) {
  dispatchModel(m, [&](auto tag) { cellFlux<decltype(tag)::value>(c, I, J, K, r); });
}

// The view borrows pointers and copies scalars, so it must be rebuilt if the arrays move or a
// copied setting changes.
template <class T>
CellInputsOf<T> cellInputs(const QxfState& s, const FieldArrays<T>& f) {
  const Grid& g = s.grid;
  CellInputsOf<T> c;
  c.EX = f.EX.data();
  c.EY = f.EY.data();
  c.EZ = f.EZ.data();
  c.HX = f.HX.data();
  c.HY = f.HY.data();
  c.HZ = f.HZ.data();
  c.HXPREV = f.HXPREV.data();
  c.HYPREV = f.HYPREV.data();
  c.HZPREV = f.HZPREV.data();
  c.MATC = s.media.MATC.data();
  // The strides and offset of EX serve every field array and MATC, so all of them must share its
  // bounds.
  c.sj = f.EX.stride(2);
  c.sk = f.EX.stride(3);
  // Folds the lower bounds into one number: with bounds 0, 1, 0 and sj = 10, off is 10 and node
  // (3, 1, 0) lands on element 3.
  c.off = f.EX.lo(1) + f.EX.lo(2) * c.sj + f.EX.lo(3) * c.sk;
  c.NX = g.NX;
  c.NY = g.NY;
  c.NZ = g.NZ;
  c.DX = g.DX;
  c.DY = g.DY;
  c.DT = s.set.DT;
  c.DZK = &g.DZK(0);
  c.MAT_N = &s.media.st.MAT_N(0);
  c.MAP_QTY = s.set.MAP_QTY;
  return c;
}

// The template body is visible only here, so each element type used elsewhere needs its
// instantiation.
template CellInputs cellInputs(const QxfState&, const FieldArrays<cplx>&);
template RealCellInputs cellInputs(const QxfState&, const FieldArrays<double>&);

}  // namespace qxf
