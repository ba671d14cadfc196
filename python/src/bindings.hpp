#pragma once
// The Python module's parts, one per area of the C++ libraries; module.cpp calls each once.
#include <pybind11/pybind11.h>

namespace kelvaron::python {

// kelvaron.Error and the translation of the libraries' failures into it.
void BindErrors(pybind11::module_& m);
// kelvaron.Intrinsics and the pose matrices (the platform's AR types).
void BindArTypes(pybind11::module_& m);
// kelvaron.Session, kelvaron.Frame and kelvaron.GroundTruth (simulated sessions and datasets).
void BindSession(pybind11::module_& m);
// The evaluation grid's cells, one cell's run and the grid's document, as JSON text.
void BindEvaluation(pybind11::module_& m);

}  // namespace kelvaron::python
