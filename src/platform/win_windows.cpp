// UTF-16 conversion, error texts and long paths for the Windows files.
#include "platform/win.h"

#include "base/path.h"

std::wstring toWide(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
  std::wstring w(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
  return w;
}

std::string fromWide(const wchar_t* w, size_t len) {
  if (len == 0) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w, int(len), nullptr, 0, nullptr, nullptr);
  std::string s(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, int(len), s.data(), n, nullptr, nullptr);
  return s;
}

std::string fromWide(const std::wstring& w) { return fromWide(w.data(), w.size()); }

std::string sysText(DWORD code) {
  wchar_t* buf = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string s;
  if (n && buf) s = fromWide(buf, n);
  if (buf) LocalFree(buf);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.')) s.pop_back();
  if (s.empty()) s = strf("error %lu", static_cast<unsigned long>(code));
  return s;
}

std::string hrText(HRESULT hr) {
  if (HRESULT_FACILITY(hr) == FACILITY_WIN32) return sysText(DWORD(HRESULT_CODE(hr)));
  std::string s = sysText(DWORD(hr));
  if (s == strf("error %lu", static_cast<unsigned long>(DWORD(hr)))) s = strf("error 0x%08lX", static_cast<unsigned long>(DWORD(hr)));
  return s;
}

Error winErr(const char* op, const std::string& path, DWORD code) {
  // The system's own words are the cause, so that a caller can name them alone.
  Error words(sysText(code));
  if (path.empty()) return Error::wrap(strf("%s: ", op), words);
  return Error::wrap(strf("%s %s: ", op, path.c_str()), words);
}

std::wstring longPath(const std::string& p) {
  // Already in the \\?\ or \\.\ form: taken as it is (cleaning would take "." for a folder).
  if (p.size() >= 4 && p[0] == '\\' && p[1] == '\\' && (p[2] == '?' || p[2] == '.') && p[3] == '\\')
    return toWide(p);
  std::string c = clean(p);
  if (c.size() >= 3 && c[1] == ':' && c[2] == '\\') return L"\\\\?\\" + toWide(c);
  if (c.size() > 2 && c[0] == '\\' && c[1] == '\\') return L"\\\\?\\UNC\\" + toWide(c.substr(2));
  // Relative or drive-relative: make it absolute first, then the same rule applies.
  std::wstring w = toWide(c);
  DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
  if (n == 0) return w;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(w.c_str(), n, full.data(), nullptr);
  full.resize(n);
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
  return full;
}

InheritOnly::InheritOnly(HANDLE* handles, size_t n) {
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  buf_.resize(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buf_.data());
  if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
  if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, n * sizeof(HANDLE), nullptr,
                                 nullptr)) {
    DWORD e = GetLastError();
    DeleteProcThreadAttributeList(list);
    SetLastError(e);
    return;
  }
  list_ = list;
}
