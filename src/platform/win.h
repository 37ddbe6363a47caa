// Helpers shared by the Windows files only: UTF-8 <-> UTF-16, system error texts, long paths and
// a move-only HANDLE owner. Never included by portable code.
#pragma once

#include <windows.h>

#include <string>

#include "core/error.h"

std::wstring toWide(const std::string& s);
std::string fromWide(const std::wstring& w);
std::string fromWide(const wchar_t* w, size_t n);
// The system's message for an error code, without the trailing line break.
std::string sysText(DWORD code);
// "op path: message" for GetLastError() (or code).
Error winErr(const char* op, const std::string& path, DWORD code = GetLastError());
// A path in the \\?\ form when it is absolute, so that file calls are not limited to MAX_PATH.
std::wstring longPath(const std::string& p);

// Owns a HANDLE (INVALID_HANDLE_VALUE and null both mean none); closed on destruction.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  Handle(Handle&& o) noexcept : h_(o.release()) {}
  Handle& operator=(Handle&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }

  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE release() {
    HANDLE h = h_;
    h_ = nullptr;
    return h;
  }
  void reset(HANDLE h = nullptr) {
    if (*this) CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_ = nullptr;
};
