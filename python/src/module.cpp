// kelvaron._kelvaron: the compiled half of the kelvaron package (python/kelvaron/__init__.py).
#include "bindings.hpp"

PYBIND11_MODULE(_kelvaron, m) {
  m.doc() = "Kelvaron's simulated AR sessions and recordings, with frames as numpy arrays";
  kelvaron::python::BindErrors(m);
  kelvaron::python::BindArTypes(m);
  kelvaron::python::BindSession(m);
  kelvaron::python::BindEvaluation(m);
}
