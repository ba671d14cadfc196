#pragma once
// Failures of the C++ libraries as Python exceptions: a failed Result raises kelvaron.Error with
// the library's message (the file, where in it, what is wrong), never aborts the interpreter.
#include <stdexcept>
#include <string>

#include "core/result.hpp"

namespace kelvaron::python {

// Raised as kelvaron.Error.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The result's value, or kelvaron.Error with its message.
template <typename T>
T ValueOrRaise(Result<T>&& result) {
  if (!result) throw Error(result.Error());
  return std::move(result).Value();
}

}  // namespace kelvaron::python
