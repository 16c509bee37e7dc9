// A value, or the Error that kept it from being made: for operations whose failure
// is an everyday outcome that the caller handles on the spot, not an exception.
// Result<void> is a step that is done or has its Error. A value type; any thread.
#pragma once

#include <optional>
#include <utility>
#include <variant>

#include "common/Error.h"

namespace mesarion {

template <class T>
class Result {
 public:
  // Implicit both ways, so that a function returns either as it is.
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }

  // The value; the error itself is thrown when there is none.
  T& value() & { return std::get<0>(checked()); }
  const T& value() const& { return std::get<0>(checked()); }
  T&& value() && { return std::get<0>(std::move(checked())); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // Only when !ok().
  const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error>& checked() {
    if (!ok()) throw error();
    return state_;
  }
  const std::variant<T, Error>& checked() const {
    if (!ok()) throw error();
    return state_;
  }

  std::variant<T, Error> state_;
};

template <>
class Result<void> {
 public:
  // Done.
  Result() noexcept = default;
  Result(Error error) : error_(std::move(error)) {}

  bool ok() const noexcept { return !error_.has_value(); }
  explicit operator bool() const noexcept { return ok(); }

  // Throws the error, if there is one.
  void value() const {
    if (error_) throw *error_;
  }

  // Only when !ok().
  const Error& error() const { return *error_; }

 private:
  std::optional<Error> error_;
};

}  // namespace mesarion
