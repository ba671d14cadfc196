/*
 * Fills newly allocated numpy arrays with converted values, so unlike the header's views the
 * results share no memory with their source.
 */
#include "arrays.hpp"

#include <cstdint>

namespace kelvaron::python {

namespace py = pybind11;

py::object Metres(const py::object& millimetres) {
  if (millimetres.is_none()) return py::none();
  using Millimetres = py::array_t<std::uint16_t, py::array::c_style | py::array::forcecast>;
  auto mm = Millimetres::ensure(millimetres);
  if (!mm) throw py::type_error("depth in millimetres needs a uint16 array");
  py::array_t<float> metres(std::vector<py::ssize_t>(mm.shape(), mm.shape() + mm.ndim()));
  const std::uint16_t* src = mm.data();
  float* dst = metres.mutable_data();
  const py::ssize_t n = mm.size();
  {
    // Pointers and count are taken beforehand because Python objects must not be touched while the
    // GIL is released.
    py::gil_scoped_release unlocked;
    for (py::ssize_t i = 0; i < n; ++i) dst[i] = float(src[i]) * 0.001f;
  }
  return metres;
}

py::array_t<float> MatrixArray(const Mat4& m) {
  py::array_t<float> out({4, 4});
  auto a = out.mutable_unchecked<2>();
  // GLM indexes the column first, so the x translation m[3][0] lands in a(0, 3).
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) a(r, c) = m[c][r];
  return out;
}

}  // namespace kelvaron::python
