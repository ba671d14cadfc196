#pragma once
// A value or an error message, for operations that can fail without throwing (file reads,
// decoding, lookups).
//
//   Result<Image8> ReadThing(const std::string& path) {
//     if (!Exists(path)) return Fail("no such file: " + path);
//     return image;  // a T converts to a successful Result<T>
//   }
//   auto r = ReadThing("a.png");
//   if (!r) Log::Error(r.Error());
//   else Use(r.Value());
//
// Result<void> carries only success or the message.
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace kelvaron {

// The failure side of a Result; converts to a Result<T> of any T.
struct Failure {
  std::string message;
};

inline Failure Fail(std::string message) {
  return Failure{std::move(message)};
}

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : _value(std::move(value)) {}  // NOLINT: implicit on purpose
  Result(Failure failure) : _error(std::move(failure.message)) {
    if (_error.empty()) _error = "unknown error";  // a failure always says something
  }

  bool Ok() const { return _value.has_value(); }
  explicit operator bool() const { return Ok(); }

  // The value; asking a failed result for it is a programming error and throws.
  const T& Value() const& { return Checked(); }
  T& Value() & { return Checked(); }
  T&& Value() && { return std::move(Checked()); }
  const T* operator->() const { return &Checked(); }
  T* operator->() { return &Checked(); }
  const T& operator*() const& { return Checked(); }
  T& operator*() & { return Checked(); }

  T ValueOr(T fallback) const& { return Ok() ? *_value : std::move(fallback); }

  // Empty when the result holds a value.
  const std::string& Error() const { return _error; }

 private:
  T& Checked() const {
    if (!_value) throw std::logic_error("Result has no value: " + _error);
    return const_cast<T&>(*_value);
  }

  std::optional<T> _value;
  std::string _error;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : _failed(true), _error(std::move(failure.message)) {  // NOLINT
    if (_error.empty()) _error = "unknown error";
  }
  static Result Success() { return {}; }

  bool Ok() const { return !_failed; }
  explicit operator bool() const { return Ok(); }
  const std::string& Error() const { return _error; }

 private:
  bool _failed = false;
  std::string _error;
};

}  // namespace kelvaron
