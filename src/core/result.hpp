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
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  Result(Failure failure) : error_(std::move(failure.message)) {
    if (error_.empty()) error_ = "unknown error";  // a failure always says something
  }

  bool Ok() const { return value_.has_value(); }
  explicit operator bool() const { return Ok(); }

  // The value; asking a failed result for it is a programming error and throws.
  const T& Value() const& { return Checked(); }
  T& Value() & { return Checked(); }
  T&& Value() && { return std::move(Checked()); }
  const T* operator->() const { return &Checked(); }
  T* operator->() { return &Checked(); }
  const T& operator*() const& { return Checked(); }
  T& operator*() & { return Checked(); }

  T ValueOr(T fallback) const& { return Ok() ? *value_ : std::move(fallback); }

  // Empty when the result holds a value.
  const std::string& Error() const { return error_; }

 private:
  T& Checked() const {
    if (!value_) throw std::logic_error("Result has no value: " + error_);
    return const_cast<T&>(*value_);
  }

  std::optional<T> value_;
  std::string error_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failed_(true), error_(std::move(failure.message)) {  // NOLINT
    if (error_.empty()) error_ = "unknown error";
  }
  static Result Success() { return {}; }

  bool Ok() const { return !failed_; }
  explicit operator bool() const { return Ok(); }
  const std::string& Error() const { return error_; }

 private:
  bool failed_ = false;
  std::string error_;
};

}  // namespace kelvaron
