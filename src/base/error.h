// Errors as values: an Error names what failed and may wrap the error that caused it (the "%w"
// of the installer's texts); Result<T> holds a value or an Error.
#pragma once

#include <cassert>
#include <memory>
#include <string>
#include <utility>
#include <variant>

// printf-style checking of a format argument. MinGW's printf family is the GNU one when
// __USE_MINGW_ANSI_STDIO is set, which g++ must be told (gnu_printf); clang (the fuzz build)
// knows only printf.
#if defined(__clang__)
#define printfLike(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define printfLike(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#endif

class [[nodiscard]] Error {
 public:
  Error() = default;  // success
  explicit Error(std::string msg) : failed_(true), msg_(std::move(msg)) {}

  // An error whose message is prefix followed by the cause's message; the cause stays reachable.
  static Error wrap(std::string prefix, const Error& cause) {
    Error e(std::move(prefix) + cause.message());
    e.cause_ = std::make_shared<const Error>(cause);
    return e;
  }

  // True when this is a failure, so that `if (Error e = f()) return e;` reads naturally.
  explicit operator bool() const { return failed_; }
  bool ok() const { return !failed_; }
  const std::string& message() const { return msg_; }
  const Error* cause() const { return cause_.get(); }
  // The message of the innermost cause: the system's own words ("Permission denied") without the
  // operations and paths that wrapped them.
  const std::string& reason() const { return cause_ ? cause_->reason() : msg_; }

 private:
  bool failed_ = false;
  std::string msg_;
  std::shared_ptr<const Error> cause_;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Error e) : v_(std::move(e)) { assert(std::get<1>(v_) && "a Result's error must be a failure"); }

  bool ok() const { return v_.index() == 0; }
  T& value() & { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const T& value() const& { return std::get<0>(v_); }
  const Error& error() const { return std::get<1>(v_); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }

 private:
  std::variant<T, Error> v_;
};

#include <cstdarg>

// printf-style formatting into a std::string.
std::string strf(const char* fmt, ...) printfLike(1, 2);
std::string vstrf(const char* fmt, va_list ap) printfLike(1, 0);
