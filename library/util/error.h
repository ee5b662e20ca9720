// Errors as values: a readable message with a chain of causes, and Result<T>.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace util {

// An error: its own message plus the messages of the errors that caused it,
// outermost first. Logs print `full()` ("message: cause: cause"); notices show
// only `message()`.
class Error {
 public:
  Error() = default;
  explicit Error(std::string message, int code = 0) : message_(std::move(message)), code_(code) {}

  const std::string& message() const { return message_; }
  const std::vector<std::string>& causes() const { return causes_; }
  // A library-specific code (SQLite's extended result code, errno, ...); 0 when none.
  int code() const { return code_; }

  // This error wrapped under a new top message: "open x: <old message>: <old causes>".
  Error context(std::string message) const;

  std::string full() const;

 private:
  std::string message_;
  std::vector<std::string> causes_;
  int code_ = 0;
};

// Builds an Error from errno-style failures: "{what}: {strerror}".
Error errno_error(const std::string& what, int err);

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(v_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(v_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(v_));
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const& {
    assert(!ok());
    return std::get<1>(v_);
  }
  Error&& error() && {
    assert(!ok());
    return std::get<1>(std::move(v_));
  }

  // On failure, wraps the error under `message`.
  Result context(const std::string& message) && {
    if (ok()) return std::move(*this);
    return std::get<1>(v_).context(message);
  }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const& {
    assert(!ok());
    return *error_;
  }
  Error&& error() && {
    assert(!ok());
    return std::move(*error_);
  }
  Result context(const std::string& message) && {
    if (ok()) return {};
    return error_->context(message);
  }

 private:
  std::optional<Error> error_;
};

using Status = Result<void>;

inline Status ok_status() { return {}; }

}  // namespace util

// Returns the error of a failed Status/Result expression from the calling function.
#define VL_TRY(expr)                                   \
  do {                                                 \
    auto vl_try_result_ = (expr);                      \
    if (!vl_try_result_.ok()) return std::move(vl_try_result_).error(); \
  } while (0)

#define VL_CONCAT_INNER_(a, b) a##b
#define VL_CONCAT_(a, b) VL_CONCAT_INNER_(a, b)

// `VL_ASSIGN_OR_RETURN(auto x, make_x());` declares x from a Result, or returns its error.
#define VL_ASSIGN_OR_RETURN(lhs, expr) \
  VL_ASSIGN_OR_RETURN_IMPL_(VL_CONCAT_(vl_result_, __LINE__), lhs, expr)
#define VL_ASSIGN_OR_RETURN_IMPL_(tmp, lhs, expr) \
  auto tmp = (expr);                              \
  if (!tmp.ok()) return std::move(tmp).error();   \
  lhs = std::move(tmp).value()
