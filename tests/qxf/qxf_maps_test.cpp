// Material maps of the staggered grid, slab maps, periodic edges, the
// m_, n_ and k_ files and the dispersive-cell numbering.
#include "qxf_testing.h"

#include <cstdint>

using namespace qxftest;

namespace {

// Nodes i of row (j, k) whose entry equals v.
std::vector<int> nodesWith(const qxf::GridArray<std::int8_t>& m, int j, int k, int v) {
  std::vector<int> out;
  for (long i = m.lo(1); i <= m.hi(1); ++i)
    if (m(i, j, k) == v) out.push_back(static_cast<int>(i));
  return out;
}
std::vector<int> span(int a, int b) {
  std::vector<int> v;
  for (int i = a; i <= b; ++i) v.push_back(i);
  return v;
}

}  // namespace

TEST(QxfMaps, StaggeredSampleOffsetsAgainstAnElementEdgeOnANode) {
  // x-z run, strip 0.08 um wide centred on x = 0: its edges fall on the
  // nodes IC - 2 and IC + 2 (the stored width carries 1e-11 m, so a node on
  // the edge is inside).
  Header h;
  h.WDX = 0.4;
  h.NPML = 2;
  SetupRun t(qxfDat(h, {material("", 1.5), material("", 2.0)}, {element(2, 0, 1, 0, 0, 0.08, 0)},
                    {layer(1, 0.1, {1})}));
  t.run("material_maps");
  const auto& md = t.s.media;
  const int IC = t.s.grid.IC, K = t.s.grid.FBZ1;
  EXPECT_EQ(nodesWith(md.MATEZ, 1, K, 2), span(IC - 2, IC + 2));  // dx = 0
  EXPECT_EQ(nodesWith(md.MATHX, 1, K, 2), span(IC - 2, IC + 2));  // dx = 0
  EXPECT_EQ(nodesWith(md.MATC, 1, K, 2), span(IC - 1, IC + 2));   // dx = +DX/2
  EXPECT_EQ(nodesWith(md.MATEX, 1, K, 2), span(IC - 2, IC + 1));  // dx = -DX/2
  EXPECT_EQ(nodesWith(md.MATHY, 1, K, 2), span(IC - 2, IC + 1));
  EXPECT_EQ(nodesWith(md.MATHZ, 1, K, 2), span(IC - 2, IC + 1));
  EXPECT_EQ(nodesWith(md.MATEY, 1, K, 2), span(IC - 2, IC + 2));
}

TEST(QxfMaps, SevenMapsUsedMaterialsAndIncidenceMedium) {
  // Layer 1 of material 1, layer 2 of material 2 with a dashed-metal strip,
  // material 3 listed but unused.  Below the top plane the cell, Ez, Hx and
  // Hy positions take the layer of the cell above the one Ex, Ey and Hz take.
  Header h;
  h.NPML = 2;
  h.WDX = 0.2;
  SetupRun t(qxfDat(
      h, {material("", 1.5), material("", 1.2), material("", 3.0), material("-Au", 0.3, 2.0)},
      {element(4, 0, 1, 0, 0, 0.04, 0)}, {layer(1, 0.04), layer(2, 0.04, {1})}));
  t.run("material_maps");
  const auto& md = t.s.media;
  const auto& g = t.s.grid;
  // Nodes: 2 top of layer 1, 4 bottom of layer 1, 6 bottom of layer 2.
  const int IC = g.IC;
  EXPECT_EQ(md.MATC(IC, 1, 5), 1);  // entry 5: the cell above node 4, layer 1
  EXPECT_EQ(md.MATEX(IC, 1, 5), -4);
  EXPECT_EQ(md.MATEY(IC, 1, 5), -4);
  EXPECT_EQ(md.MATHZ(IC, 1, 5), 4);
  EXPECT_EQ(md.MATEZ(IC, 1, 5), 1);
  EXPECT_EQ(md.MATC(IC, 1, 6), 4);
  EXPECT_EQ(md.MATEZ(IC, 1, 6), -4);
  EXPECT_EQ(md.MATHX(IC, 1, 6), 4);
  EXPECT_EQ(md.MATC(g.RX0, 1, 6), 2);  // box boundary, before the slab fill
  EXPECT_EQ(md.st.MAT_USED(1), 1);
  EXPECT_EQ(md.st.MAT_USED(2), 1);
  EXPECT_EQ(md.st.MAT_USED(3), 0);
  EXPECT_EQ(md.st.MAT_USED(4), 1);
  EXPECT_EQ(md.INC_MAT, md.MATC(t.s.set.ISRC, t.s.set.JSRC, t.s.set.KSRC));
  EXPECT_EQ(md.INC_MAT, 1);
  // Continuous wave in x-z: far-field buffers sized from the incidence medium.
  EXPECT_EQ(t.s.far.NFY, 1);
  EXPECT_EQ(t.s.far.NFX, 1 << qxf::farGridExponent(0.6e-6, 1.5, 0.02e-6));
}

namespace {

// A hand-made grid whose painted maps hold a distinct code per node.
struct SlabCase {
  qxf::Grid g;
  qxf::Media md;
  static std::int8_t code(long i, long j, long k) {
    return static_cast<std::int8_t>((i + 5 * j + 25 * k) % 127);
  }
  SlabCase(qxf::Model m, int nx, int ny, int nz, int px, int py, int pz) {
    g.MODE_XZ = m == qxf::Model::XZ ? 1 : 6;
    g.MODE_YZ = m == qxf::Model::YZ ? 1 : 6;
    g.NX = m == qxf::Model::YZ ? 1 : nx;
    g.NY = m == qxf::Model::XZ ? 1 : ny;
    g.NZ = nz;
    auto axis = [](int n, int p, int& R0, int& R1, int& F1, int& F2) {
      R0 = p;
      R1 = n - p;
      F1 = R0 + 1;
      F2 = R1 - 1;
    };
    axis(g.NX, px, g.RX0, g.RX1, g.FBX1, g.FBX2);
    axis(g.NY, py, g.RY0, g.RY1, g.FBY1, g.FBY2);
    axis(g.NZ, pz, g.RZ0, g.RZ1, g.FBZ1, g.FBZ2);
    if (m == qxf::Model::XZ) g.RY0 = g.RY1 = g.FBY1 = g.FBY2 = 1;
    if (m == qxf::Model::YZ) g.RX0 = g.RX1 = g.FBX1 = g.FBX2 = 1;
    for (auto* a : {&md.MATC, &md.MATEX, &md.MATEY, &md.MATEZ, &md.MATHX, &md.MATHY, &md.MATHZ})
      a->allocate(g.xRange(), g.yRange(), g.zRange());
    for (long k = 0; k <= g.NZ; ++k)
      for (long j = g.yRange().lo; j <= g.yRange().hi; ++j)
        for (long i = g.xRange().lo; i <= g.xRange().hi; ++i) {
          const bool inside =
              i >= g.RX0 && i <= g.RX1 && j >= g.RY0 && j <= g.RY1 && k >= g.RZ0 && k <= g.RZ1;
          md.MATC(i, j, k) = inside ? code(i, j, k) : -1;
          md.MATEX(i, j, k) = inside ? static_cast<std::int8_t>(-code(i, j, k)) : 99;
        }
  }
  static long clampAxis(long v, int R0, int F1, int F2) {
    if (R0 <= 0) return v;
    return std::min<long>(std::max<long>(v, F1), F2);
  }
};

}  // namespace

TEST(QxfMaps, SlabsRepeatTheNearestFluxBoxNode) {
  struct Case {
    qxf::Model m;
    int px, py, pz;
  };
  for (const Case& c :
       {Case{qxf::Model::D3, 2, 2, 2}, Case{qxf::Model::D3, 0, 2, 3}, Case{qxf::Model::D3, 0, 0, 0},
        Case{qxf::Model::XZ, 2, 0, 2}, Case{qxf::Model::YZ, 0, 3, 1}}) {
    SlabCase sc(c.m, 8, 9, 10, c.px, c.py, c.pz);
    qxf::PML_MAPS(sc.g, sc.md);
    const auto& g = sc.g;
    for (long k = 0; k <= g.NZ; ++k)
      for (long j = g.yRange().lo; j <= g.yRange().hi; ++j)
        for (long i = g.xRange().lo; i <= g.xRange().hi; ++i) {
          const long si = c.m == qxf::Model::YZ ? i : SlabCase::clampAxis(i, g.RX0, g.FBX1, g.FBX2);
          const long sj = c.m == qxf::Model::XZ ? j : SlabCase::clampAxis(j, g.RY0, g.FBY1, g.FBY2);
          const long sk = SlabCase::clampAxis(k, g.RZ0, g.FBZ1, g.FBZ2);
          ASSERT_EQ(sc.md.MATC(i, j, k), SlabCase::code(si, sj, sk)) << i << "," << j << "," << k;
          ASSERT_EQ(sc.md.MATEX(i, j, k), -SlabCase::code(si, sj, sk));
        }
  }
}

TEST(QxfMaps, OneCellSlabAxisCarriesTheNodePaintedOnItsUpperBox) {
  // x axis with box nodes 2 and 3 only: FBX1 = 3, FBX2 = 2.
  SlabCase sc(qxf::Model::XZ, 5, 1, 6, 2, 0, 1);
  qxf::PML_MAPS(sc.g, sc.md);
  for (long i = 0; i <= 5; ++i) EXPECT_EQ(sc.md.MATC(i, 1, 3), SlabCase::code(3, 1, 3)) << i;
}

TEST(QxfMaps, PeriodicEdgeCorrectionAndItsNotice) {
  // x-z, periodic x: a narrow strip at the left edge of the window covers
  // the first two cell nodes only; the last two are made equal to them.
  Header h;
  h.BCX = '1';
  h.WDX = 0.2;
  h.NPML = 2;
  SetupRun t(qxfDat(h, {material("", 1.5), material("", 2.0)},
                    {element(2, 0, 1, 0, 0, 0.02, 0, -0.1)}, {layer(1, 0.04, {1})}));
  t.run("mnk_maps");
  const auto& g = t.s.grid;
  const auto& md = t.s.media;
  EXPECT_EQ(g.RX0, 0);
  EXPECT_EQ(g.RX1, g.NX);
  const int K = g.FBZ1;
  EXPECT_EQ(md.MATC(0, 1, K), 2);
  EXPECT_EQ(md.MATC(1, 1, K), 2);
  EXPECT_EQ(md.MATC(g.NX - 1, 1, K), 2);
  EXPECT_EQ(md.MATC(g.NX, 1, K), 2);
  EXPECT_EQ(md.MATEZ(g.NX, 1, K), 1);  // the field maps are not corrected
  const std::string c = t.console.str();
  const std::string notice = " ### PBC-index in x-directions is corrected. ###\n";
  ASSERT_NE(c.find(notice), std::string::npos) << c;
  EXPECT_EQ(c.find(notice), c.rfind(notice));

  // Already periodic: no notice.
  SetupRun u(qxfDat(h, {material("", 1.5)}, {}, {layer(1, 0.04)}));
  u.run("mnk_maps");
  EXPECT_EQ(u.console.str().find("PBC-index"), std::string::npos);
}

TEST(QxfMaps, MnkFilesOfAnXzRunByteForByte) {
  Header h;
  h.WDX = 0.08;
  h.NPML = 2;
  h.DIGITS = 3;
  SetupRun t(
      qxfDat(h, {material("", 1.5), material("", 2.0, 0.5)}, {}, {layer(1, 0.02), layer(2, 0.04)}));
  t.run("mnk_maps");
  EXPECT_EQ(t.file("m_xz.out"),
            "         4         3    0.0600    0.0400         0         0\n"
            " 1 1 1 1\n 1 1 1 1\n 2 2 2 2\n");
  EXPECT_EQ(t.file("n_xz.out"),
            "         4         3    0.0600    0.0400        -7         0\n"
            " 15000000 15000000 15000000 15000000\n 15000000 15000000 15000000 15000000\n"
            " 20000000 20000000 20000000 20000000\n");
  EXPECT_EQ(t.file("k_xz.out"),
            "         4         3    0.0600    0.0400        -7         0\n"
            " 0 0 0 0\n 0 0 0 0\n 5000000 5000000 5000000 5000000\n");
  EXPECT_FALSE(std::filesystem::exists(t.dir.file("m_xy.out")));
  EXPECT_FALSE(std::filesystem::exists(t.dir.file("n_yz.out")));
}

TEST(QxfMaps, DispersiveCellNumbering) {
  // x-z, a dashed-silver strip through the whole window: its Ex, Ey, Ez
  // cells are numbered in walk order, and those in the slabs counted per box.
  Header h;
  h.WDX = 0.1;
  h.NPML = 2;
  SetupRun t(qxfDat(h, {material("", 1.5), material("-Ag", 0.2, 3.0)},
                    {element(2, 0, 1, 0, 0, 1.0, 0)}, {layer(1, 0.04), layer(1, 0.02, {1})}));
  t.run("dispersive_cells");
  const auto& g = t.s.grid;
  const auto& md = t.s.media;
  const qxf::NodeBox B = qxf::numberingBox(g);
  int expect[3] = {0, 0, 0};
  const qxf::GridArray<std::int8_t>* maps[3] = {&md.MATEX, &md.MATEY, &md.MATEZ};
  const qxf::GridArray<std::int32_t>* idx[3] = {&md.DIDX_EX, &md.DIDX_EY, &md.DIDX_EZ};
  for (int c = 0; c < 3; ++c) {
    const int z0 = B.Z0 + (c == 2 ? 0 : 1);
    const int x0 = B.X0 + (c == 0 ? 0 : 1);
    for (int k = z0; k <= B.Z1 - 1; ++k)
      for (int i = x0; i <= B.X1 - 1; ++i) {
        if ((*maps[c])(i, 1, k) < 0) {
          EXPECT_EQ((*idx[c])(i, 1, k), ++expect[c]) << c << " " << i << " " << k;
        }
      }
  }
  EXPECT_GT(expect[0], 0);
  EXPECT_EQ(md.DCNT_EX, expect[0]);
  EXPECT_EQ(md.DCNT_EY, expect[1]);
  EXPECT_EQ(md.DCNT_EZ, expect[2]);
  EXPECT_EQ(md.PSI_EX.extent(2), expect[0]);
  EXPECT_EQ(md.PSI_EY.extent(2), std::max(expect[1], 1));
  // The strip reaches the x slabs: each x slab box counts its Ex cells.
  EXPECT_GT(t.s.pml.SLAB_CNT[0], 0);
  EXPECT_EQ(t.s.pml.PMLPSI[0].extent(2), t.s.pml.SLAB_CNT[0]);
}

TEST(QxfMaps, NoDispersiveMaterialGivesSingleElementPoleArrays) {
  SetupRun t(qxfDat(Header{}, {material("", 1.5)}, {}, {layer(1, 0.04)}));
  t.run("dispersive_cells");
  EXPECT_EQ(t.s.media.DCNT_EX + t.s.media.DCNT_EY + t.s.media.DCNT_EZ, 0);
  EXPECT_EQ(t.s.media.PSI_EZ.size(), static_cast<std::size_t>(qxf::MAX_POLE_TERMS));
  EXPECT_EQ(t.s.media.EOLD_EX.size(), 1u);
  for (const auto& a : t.s.pml.PMLEOLD) EXPECT_EQ(a.size(), 1u);
}
