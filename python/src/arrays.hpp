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
                     std::vector<pybind11::ssize_t> shape, std::vector<pybind11::ssize_t> strides) {
  namespace py = pybind11;
  auto* keep = new std::shared_ptr<const void>(std::move(owner));
  py::capsule base(keep, [](void* p) { delete static_cast<std::shared_ptr<const void>*>(p); });
  py::array view(py::dtype::of<T>(), std::move(shape), std::move(strides), data, base);
  // The runtime's images are shared with every reader: nobody writes them.
  py::detail::array_proxy(view.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
  return view;
}

// The values as a read-only row-major array of that shape, without copying them.
template <typename T>
pybind11::array Owned(std::vector<T>&& values, std::vector<pybind11::ssize_t> shape) {
  std::vector<pybind11::ssize_t> strides(shape.size(), pybind11::ssize_t(sizeof(T)));
  for (std::size_t i = shape.size() - 1; i > 0; --i) strides[i - 1] = strides[i] * shape[i];
  auto owner = std::make_shared<const std::vector<T>>(std::move(values));
  const T* data = owner->data();
  return View<T>(std::move(owner), data, std::move(shape), std::move(strides));
}

// The image's millimetres (uint16, 0 = none) as float32 metres (0 stays 0); None gives None.
pybind11::object Metres(const pybind11::object& millimetres);

// A 4 x 4 float32 array of a matrix that applies to column vectors (element [row, column]).
pybind11::array_t<float> MatrixArray(const Mat4& m);

}  // namespace kelvaron::python
