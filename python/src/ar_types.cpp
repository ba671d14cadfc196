// The platform's AR value types as Python sees them.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <array>
#include <string>

#include "bindings.hpp"
#include "platform/ar/ar_types.hpp"

namespace kelvaron::python {

namespace py = pybind11;

// No constructor is bound and every property is read-only, so Python receives intrinsics from C++
// and cannot build or alter them. The std::array results reach Python as new lists through
// pybind11/stl.h; editing one leaves the intrinsics unchanged.
void BindArTypes(py::module_& m) {
  py::class_<CameraIntrinsics>(m, "Intrinsics",
                               "A pinhole camera: focal length and principal point in pixels of "
                               "an image of the size given (row 0 at the top)")
      .def_property_readonly("focal_length",
                             [](const CameraIntrinsics& c) {
                               return std::array<float, 2>{c.FocalLength.x, c.FocalLength.y};
                             })
      .def_property_readonly("principal_point",
                             [](const CameraIntrinsics& c) {
                               return std::array<float, 2>{c.PrincipalPoint.x, c.PrincipalPoint.y};
                             })
      .def_property_readonly("size",
                             [](const CameraIntrinsics& c) {
                               // Ordered x then y, so a 640 x 480 image gives [640, 480], the
                               // reverse of a numpy image's rows-first shape.
                               return std::array<int, 2>{c.ImageDimensions.x, c.ImageDimensions.y};
                             })
      .def_property_readonly(
          "matrix",
          [](const CameraIntrinsics& c) {
            py::array_t<float> k({3, 3});
            auto a = k.mutable_unchecked<2>();
            // The new array's memory starts uninitialised, so the zeros must be written before the
            // five entries below.
            for (int r = 0; r < 3; ++r)
              for (int col = 0; col < 3; ++col) a(r, col) = 0.0f;
            a(0, 0) = c.FocalLength.x;
            a(1, 1) = c.FocalLength.y;
            // The principal point sits in the third column, which multiplies Z: with focal length
            // 500 and principal point 320, a point at X = 0.2, Z = 1 lands on pixel 500 * 0.2 +
            // 320 = 420.
            a(0, 2) = c.PrincipalPoint.x;
            a(1, 2) = c.PrincipalPoint.y;
            a(2, 2) = 1.0f;
            return k;
          },
          "The 3 x 3 camera matrix K")
      .def("__repr__", [](const CameraIntrinsics& c) {
        // std::to_string prints floats with six decimals, so 500 shows as 500.000000.
        return "Intrinsics(focal_length=(" + std::to_string(c.FocalLength.x) + ", " +
               std::to_string(c.FocalLength.y) + "), principal_point=(" +
               std::to_string(c.PrincipalPoint.x) + ", " + std::to_string(c.PrincipalPoint.y) +
               "), size=(" + std::to_string(c.ImageDimensions.x) + ", " +
               std::to_string(c.ImageDimensions.y) + "))";
      });
}

}  // namespace kelvaron::python
