// How a step says what went wrong: it returns its value or a failure, never a number left in
// errno. A failure carries the step's own reason and, where a system call failed, its errno, read
// right after that call.
#pragma once

#include <optional>
#include <utility>
#include <variant>

namespace bmp2epd {

// Why a step failed, in the step's own words, and the errno of the system call that failed, or
// 0 where none did.
template <typename Reason>
struct Failure {
  Reason reason;
  int error_number = 0;
};

// A step that yields a value: the value, or why there is none.
template <typename T, typename Error>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}      // NOLINT: implicit
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT: implicit

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

// A step that yields nothing: success, or why not.
template <typename Error>
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : error_(std::move(error)) {}  // NOLINT: implicit

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *error_; }

 private:
  std::optional<Error> error_;
};

// The failure of a system call: its errno, which is never 0.
struct SystemError {
  int error_number;
};

}  // namespace bmp2epd
