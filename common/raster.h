// Layer rasteriser IND: paints the elements of one layer onto the lateral
// x-y grid.
//
// For every cell (i, j) of the window WIN_I1..WIN_I2 x WIN_J1..WIN_J2 the
// position map POSMAP receives the list position k (1..100) of the last
// element of the layer's list ELEM_LIST(k, L) that covers the cell, or 0
// (background).  Cells outside the window are not touched (qxb clears the
// whole grid to 0 first, see RasterOptions::clear_whole_grid).
//
// Cell (i, j) is sampled at the point
//   x = (i - IC)*DX - x0,   y = (j - JC)*DY - y0   (metres),
// with x0 = XOFF + sample_dx, y0 = YOFF + sample_dy (the sample offsets are
// 0 in qxr and qxb; qxf samples its staggered positions with them).
//
// Per element: SHAPE_MASK := 0, CUT_MASK := 1; the element's shape is painted
// into SHAPE_MASK (kind 0: parametric shape |sub|, 1..17; kind +-1: outline
// polygon |sub| of "sub.dat"; other kinds nothing) and complemented when the
// record is complemented (kind 0 and sub < 0, or kind < 0 and sub > 0); with
// a mask number m (1..NMASK: mask element -m; m < 0: structure element -m
// used as a mask record) CUT_MASK := 0, the mask record is painted into it
// (parametric shapes 1..9 only, no size test) and complemented by the same
// rule; POSMAP := k where both masks are 1.
//
// Maps are byte arrays over the whole grid (first index x fastest); the two
// work masks hold 0 and 1 and are meaningful only inside the window.
#pragma once

#include <cstdint>

#include "constants.h"
#include "farray.h"
#include "structure.h"

namespace qx {

// The lateral grid and the analysed window.  An absent axis has one point
// (NX = 1 or NY = 1, centre index 1) and the window index 1 on it.  qxf
// passes its region box RX0..RX1 x RY0..RY1 as the window and its last node
// indices as NX, NY.
struct RasterGrid {
  int NX = 1, NY = 1, IC = 1, JC = 1;
  double DX = 1, DY = 1, XOFF = 0, YOFF = 0;
  int WIN_I1 = 1, WIN_I2 = 1, WIN_J1 = 1, WIN_J2 = 1;
};

// What differs between the programs' forms of the rasteriser.  Each
// program's values are in its profile (profile.h); the defaults are the qxr
// form.
struct RasterOptions {
  // qxr: a parametric element whose A or B is below 1e-10 m paints nothing.
  // qxf and qxb hand such an element to its shape test like any other.
  bool size_test = true;
  // qxb: POSMAP is cleared over the whole grid, margins included; qxr and
  // qxf clear only the window.
  bool clear_whole_grid = false;
  // qxb: CUT_MASK is complemented by the sign rule of record -m whatever m
  // is, so a mask number above NMASK whose table entry is complemented
  // leaves the element nothing.  qxr and qxf skip the complement without a
  // mask.
  bool complement_mask_always = false;
  // qxr paints a mask record of kind -1 as its outline polygon (and then
  // complements it); qxf and qxb paint outlines of mask records of kind +1
  // only, so a kind -1 mask record covers everything after its complement.
  bool mask_outline_negative_kind = true;
  // Offset of the sample point from the cell's node, metres (qxf's
  // staggered positions; 0 in qxr and qxb).
  double sample_dx = 0, sample_dy = 0;
  // Angle constants of the shape tests: qxr and qxb use the double values,
  // qxf single-precision values widened to double.
  double PI = qxr_const::PI;
  double DEG = qxr_const::DEG;
};

// The position map and the two work masks.
struct RasterMaps {
  FArray<std::int8_t, 2> POSMAP, SHAPE_MASK, CUT_MASK;
  // 1..NX by 1..NY (qxr, qxb).
  void allocate(int NX, int NY);
  // Arbitrary index ranges, e.g. 0..NX by 0..NY (qxf's node grid).
  void allocate(Range ix, Range jy);
};

// Paints layer L of st (ELEM_LIST(1..LAY_NELEM(L), L)) into maps.POSMAP.
void IND(const Structure& st, int L, const RasterGrid& g, const RasterOptions& opt,
         RasterMaps& maps);

// The same on separately held arrays (the run arrays of a program).
void IND(const Structure& st, int L, const RasterGrid& g, const RasterOptions& opt,
         FArray<std::int8_t, 2>& POSMAP, FArray<std::int8_t, 2>& SHAPE_MASK,
         FArray<std::int8_t, 2>& CUT_MASK);

// Per-element entry for programs that walk their own element lists (qxb,
// qxf).  clearPositions sets the target map to 0 over the window (or the
// whole grid with clear_whole_grid); paintElement paints structure element
// e with its mask and writes pos where both masks are 1.  An element number
// outside 1..NELEM paints nothing; pos is stored as a signed byte (1..100).
void clearPositions(const RasterGrid& g, const RasterOptions& opt, FArray<std::int8_t, 2>& POSMAP);
void paintElement(const Structure& st, int e, int pos, const RasterGrid& g,
                  const RasterOptions& opt, FArray<std::int8_t, 2>& POSMAP,
                  FArray<std::int8_t, 2>& SHAPE_MASK, FArray<std::int8_t, 2>& CUT_MASK);

// Complement rule of elements and mask records.
inline bool isComplemented(int kind, int sub) {
  return (kind == 0 && sub < 0) || (kind < 0 && sub > 0);
}

}  // namespace qx
