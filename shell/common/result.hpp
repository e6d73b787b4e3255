// Errors as values: every fallible step of the shell returns a Result, and the
// bridge turns a failed one into a rejected promise with its message.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace penmoor {

struct Error {
  std::string message;
  // An outcome the page tests for by name rather than by reading the message
  // ("NotFound": nothing is there); empty for every other failure.
  std::string code;
};

// The code of a failure whose path, or a folder on the way to it, does not exist.
inline constexpr const char* kNotFound = "NotFound";

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Error error) : v_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(v_); }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<T>(v_); }
  const T& value() const { return std::get<T>(v_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const std::string& error() const { return std::get<Error>(v_).message; }
  const std::string& error_code() const { return std::get<Error>(v_).code; }

 private:
  std::variant<T, Error> v_;
};

struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

inline Error fail(std::string message) { return Error{std::move(message)}; }

}  // namespace penmoor
