// The kinds of qxf run and the six faces of its grid.
//
// A run is three-dimensional or two-dimensional without the y axis (the
// x-z model, MODE_XZ = 1, tested first) or without the x axis (the y-z
// model, MODE_YZ = 1).  The absent axis has the single index 1 in every
// grid array.  Kernels of a family are templates over the model, so that
// the loops of the absent axis drop out at compile time; dispatchModel
// calls the instance the run needs.
//
// Faces and absorbing blocks are numbered 1..6 in the order -x, +x, -y,
// +y, -z, +z, as the balance tables number them.
#pragma once

#include <array>

namespace qxf {

enum class Model { XZ, YZ, D3 };

// The model of MODE_XZ and MODE_YZ: x-z when MODE_XZ is 1 (also when both
// are), else y-z when MODE_YZ is 1, else three-dimensional.
constexpr Model modelOf(int MODE_XZ, int MODE_YZ) {
  return MODE_XZ == 1 ? Model::XZ : MODE_YZ == 1 ? Model::YZ : Model::D3;
}
constexpr bool hasX(Model m) { return m != Model::YZ; }
constexpr bool hasY(Model m) { return m != Model::XZ; }

enum class Face { MinusX = 1, PlusX = 2, MinusY = 3, PlusY = 4, MinusZ = 5, PlusZ = 6 };

constexpr std::array<Face, 6> ALL_FACES = {Face::MinusX, Face::PlusX,  Face::MinusY,
                                           Face::PlusY,  Face::MinusZ, Face::PlusZ};

// Axis of a face: 0 x, 1 y, 2 z; whether it is the plus side.
constexpr int faceAxis(Face f) { return (static_cast<int>(f) - 1) / 2; }
constexpr bool facePlus(Face f) { return (static_cast<int>(f) - 1) % 2 == 1; }
// Whether the model has the axis of the face.
constexpr bool modelHasFace(Model m, Face f) {
  return faceAxis(f) == 2 || (faceAxis(f) == 0 ? hasX(m) : hasY(m));
}

// Calls fn.template operator()<M>() for the run's model, e.g.
//   dispatchModel(model, [&](auto tag) { kernel<decltype(tag)::value>(...); });
template <Model M>
struct ModelTag {
  static constexpr Model value = M;
};
template <class Fn>
decltype(auto) dispatchModel(Model m, Fn&& fn) {
  switch (m) {
    case Model::XZ: return fn(ModelTag<Model::XZ>{});
    case Model::YZ: return fn(ModelTag<Model::YZ>{});
    case Model::D3: break;
  }
  return fn(ModelTag<Model::D3>{});
}

}  // namespace qxf
