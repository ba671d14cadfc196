/*
 * Registers the C++ Error as a Python exception derived from RuntimeError, so handlers for
 * RuntimeError catch it too.
 */
#include "errors.hpp"

#include "bindings.hpp"

namespace kelvaron::python {

void BindErrors(pybind11::module_& m) {
  auto error = pybind11::register_exception<Error>(m, "Error", PyExc_RuntimeError);
  error.doc() = "A failure of Kelvaron's libraries: a world, sensor profile or dataset that does "
                "not load, or a session that cannot go on. The message says where and why.";
}

}  // namespace kelvaron::python
