#pragma once
// numpy arrays over the runtime's images without copying: each array is a read-only view whose
// base keeps a share of the image it reads, so it stays valid after the session moves on.
#include <pybind11/numpy.h>

#include <memory>
#include <vector>

#include "core/math.hpp"

namespace kelvaron::python {

// A read-only view of `data` (owned by `owner`) with the shape and strides in bytes given.
template <typename T>
pybind11::array View(std::shared_ptr<const void> owner, const T* data,
                     std::vector<pybind11::ssize_t> shape, std::vector<pybind11::ssize_t> strides);

// The image's millimetres (uint16, 0 = none) as float32 metres (0 stays 0); None gives None.
pybind11::object Metres(const pybind11::object& millimetres);

// A 4 x 4 float32 array of a matrix that applies to column vectors (element [row, column]).
pybind11::array_t<float> MatrixArray(const Mat4& m);

}  // namespace kelvaron::python
