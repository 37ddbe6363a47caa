// Helpers shared by the Windows files only: UTF-8 <-> UTF-16, system error texts, long paths, a
// move-only HANDLE owner and the two COM owners. Never included by portable code.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <string>
#include <vector>

#include "base/error.h"
#include "base/fixedtext.h"

std::wstring toWide(const std::string& s);
std::string fromWide(const std::wstring& w);
std::string fromWide(const wchar_t* w, size_t n);
// The system's message for an error code, without the trailing line break.
std::string sysText(DWORD code);
// The system's message for an HRESULT (a Win32 error's own text for those that wrap one), or
// its number in hexadecimal when the system has none.
std::string hrText(HRESULT hr);
// "op path: message" for GetLastError() (or code), wrapping the message alone as its cause.
Error winErr(const char* op, const std::string& path, DWORD code = GetLastError());
// A path in the \\?\ form when it is absolute, so that file calls are not limited to MAX_PATH.
std::wstring longPath(const std::string& p);

// A thread's stack from a context (x64): up to max program counters, the context's own first,
// then the return addresses found through the functions' unwind tables. low and high bound the
// thread's stack when known (0 and 0 otherwise): the walk stops rather than read outside them.
// Allocates nothing, so that the crash guard can call it after a fault.
int walkStack(const CONTEXT& ctx, ULONG_PTR low, ULONG_PTR high, DWORD64* frames, int max);
// The working room of addFrames (some 80 KiB): one per thread that may use it at a time.
struct StackScratch {
  static constexpr int maxFrames = 64;
  static constexpr size_t nameCap = 160;
  struct Frame {
    HMODULE mod;
    DWORD64 rva;  // of the looked-up address, from the module's base
    bool named;
    DWORD64 symRva;
    char name[nameCap];
    DWORD strOffset;  // a long COFF name waits at this offset of the string table
  };
  Frame frame[maxFrames];
  char path[MAX_PATH * 3];
  wchar_t widePath[MAX_PATH];
  unsigned char symbols[18 * 3640];  // a whole number of 18-byte COFF symbol records
};
// Appends the frames (the first a program counter, the rest return addresses; at most 64), one a
// line, in the form of glibc's backtrace_symbols: "file(symbol+0xoffset) [0xaddress]", the symbol
// from the module's own symbol table (MinGW keeps one in the file) or else its exports;
// "file(+0xoffset) [0xaddress]" from the module's start when neither names it. Allocates nothing.
void addFrames(FixedText& out, const DWORD64* frames, int n, StackScratch& scratch);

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

// The attribute list that limits what CreateProcessW hands on to the handles given (each
// inheritable, the array kept by the caller until the process has started): without one it hands
// on every inheritable handle of the process, a pipe end or a file that another thread opened
// meanwhile among them. For STARTUPINFOEXW's lpAttributeList, with EXTENDED_STARTUPINFO_PRESENT.
// ok() is false when the system refused; GetLastError then says why.
class InheritOnly {
 public:
  InheritOnly(HANDLE* handles, size_t n);
  InheritOnly(const InheritOnly&) = delete;
  InheritOnly& operator=(const InheritOnly&) = delete;
  ~InheritOnly() {
    if (list_) DeleteProcThreadAttributeList(list_);
  }
  bool ok() const { return list_ != nullptr; }
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<char> buf_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// COM on the calling thread for one scope, apartment-threaded (what the shell's objects and
// dialogs need). A thread that already has COM in another mode keeps it: the shell's objects work
// there too, and the scope then ends nothing. ok() is false when COM cannot be used at all.
class ComScope {
 public:
  ComScope() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  ~ComScope() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  bool ok() const { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }
  HRESULT result() const { return hr_; }

 private:
  HRESULT hr_;
};

// Owns one reference to a COM object; released on destruction.
template <class T>
class Com {
 public:
  Com() = default;
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com() {
    if (p_) p_->Release();
  }
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For the calls that hand out a new reference: the old one is released first.
  T** put() {
    if (p_) p_->Release();
    p_ = nullptr;
    return &p_;
  }
  void** putVoid() { return reinterpret_cast<void**>(put()); }

 private:
  T* p_ = nullptr;
};
