// One HTTP exchange through WinHTTP in synchronous mode. Time limits are applied per blocking
// call (resolve, connect, send, receive), each set to what is left of the stall limit and the
// overall deadline.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>

#include "platform/http.h"
#include "platform/http_conn.h"
#include "platform/win.h"

namespace {

// Owns an HINTERNET; closed on destruction (request before connection before session, by the
// order of the members that hold them).
class Net {
 public:
  Net() = default;
  explicit Net(HINTERNET h) : h_(h) {}
  Net(Net&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  Net& operator=(Net&& o) noexcept {
    if (this != &o) {
      if (h_) WinHttpCloseHandle(h_);
      h_ = o.h_;
      o.h_ = nullptr;
    }
    return *this;
  }
  ~Net() {
    if (h_) WinHttpCloseHandle(h_);
  }
  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HINTERNET h_ = nullptr;
};

std::string netText(DWORD code) {
  wchar_t* buf = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string s;
  if (n && buf) s = fromWide(buf, n);
  if (buf) LocalFree(buf);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.')) s.pop_back();
  if (!s.empty()) return s;
  // Texts for the common failures where the system has none to give (Wine's WinHTTP carries no
  // message table).
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT: return "the server did not answer in time";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "the server's name could not be resolved";
    case ERROR_WINHTTP_CANNOT_CONNECT: return "could not connect to the server";
    case ERROR_WINHTTP_CONNECTION_ERROR: return "the connection to the server was reset";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return "the server's answer could not be understood";
    case ERROR_WINHTTP_SECURE_FAILURE: return "the server's certificate could not be verified";
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR: return "a secure connection could not be made";
    default: return strf("WinHTTP error %lu", static_cast<unsigned long>(code));
  }
}

int toMs(std::chrono::milliseconds d) { return int(std::min<long long>(d.count(), 0x7fffffff)); }

class WinConn : public HttpConn {
 public:
  explicit WinConn(const HttpTiming& t) : t_(t) {}
  Error start(const Url& u, const std::string& url);
  Result<size_t> read(void* buf, size_t n) override;

 private:
  Error fail(DWORD code) const {
    // Wine reports a receive time-out as the socket's WSAETIMEDOUT.
    if (code == ERROR_WINHTTP_TIMEOUT || code == WSAETIMEDOUT) return t_.expired(url);
    return httpErr(url, netText(code));
  }
  std::wstring header(DWORD what) const;

  HttpTiming t_;
  Net session_, conn_, req_;
  Clock::time_point last_ = Clock::now();
  int64_t got_ = 0;
  bool end_ = false;
};

std::wstring WinConn::header(DWORD what) const {
  DWORD size = 0;
  WinHttpQueryHeaders(req_.get(), what, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return L"";
  std::wstring w(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(req_.get(), what, WINHTTP_HEADER_NAME_BY_INDEX, w.data(), &size, WINHTTP_NO_HEADER_INDEX))
    return L"";
  w.resize(size / sizeof(wchar_t));
  return w;
}

Error WinConn::start(const Url& u, const std::string& url) {
  this->url = url;
  std::wstring agent = toWide(userAgent());
  if (isLoopbackHost(u.host)) {
    // A proxy cannot reach this machine's loopback; and no proxy discovery runs for it.
    session_ = Net(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0));
  } else {
    // The system's and the user's proxy settings (Windows 8.1 and later); the registry's static
    // setting where the automatic form is not known.
    session_ = Net(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session_)
      session_ = Net(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                 WINHTTP_NO_PROXY_BYPASS, 0));
  }
  if (!session_) return fail(GetLastError());

  std::string host = u.host;
  if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  conn_ = Net(WinHttpConnect(session_.get(), toWide(host).c_str(), INTERNET_PORT(u.port), 0));
  if (!conn_) return fail(GetLastError());
  DWORD flags = WINHTTP_FLAG_REFRESH | (u.scheme == "https" ? WINHTTP_FLAG_SECURE : 0);
  req_ = Net(WinHttpOpenRequest(conn_.get(), L"GET", toWide(u.target).c_str(), nullptr, WINHTTP_NO_REFERER,
                                WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
  if (!req_) return fail(GetLastError());
  // Redirects are followed by http.cpp's policy, not here. Certificate checks stay at their
  // default (full verification): no security flag is ever relaxed.
  DWORD off = WINHTTP_DISABLE_REDIRECTS;
  WinHttpSetOption(req_.get(), WINHTTP_OPTION_DISABLE_FEATURE, &off, sizeof off);

  // All limits are set before sending: Wine applies the receive limits to the connection when it
  // is made and ignores later changes (Windows takes them per call, see read()).
  int ms = toMs(t_.wait(last_));
  WinHttpSetTimeouts(req_.get(), ms, ms, ms, ms);
  DWORD dms = DWORD(ms);
  WinHttpSetOption(req_.get(), WINHTTP_OPTION_RECEIVE_TIMEOUT, &dms, sizeof dms);
  WinHttpSetOption(req_.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &dms, sizeof dms);
  if (!WinHttpSendRequest(req_.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
    return fail(GetLastError());
  if (!WinHttpReceiveResponse(req_.get(), nullptr)) return fail(GetLastError());
  last_ = Clock::now();

  DWORD code = 0, size = sizeof code;
  if (!WinHttpQueryHeaders(req_.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX))
    return fail(GetLastError());
  status = int(code);
  reason = fromWide(header(WINHTTP_QUERY_STATUS_TEXT));
  location = fromWide(header(WINHTTP_QUERY_LOCATION));
  std::wstring cl = header(WINHTTP_QUERY_CONTENT_LENGTH);
  if (!cl.empty()) {
    int64_t v = 0;
    bool digits = true;
    for (wchar_t c : cl) {
      if (c < L'0' || c > L'9') {
        digits = false;
        break;
      }
      v = v * 10 + (c - L'0');
    }
    if (digits) length = v;
  }
  return {};
}

Result<size_t> WinConn::read(void* buf, size_t n) {
  if (end_) return size_t(0);
  if (Clock::now() >= t_.deadline) return t_.expired(url);
  DWORD ms = DWORD(toMs(t_.wait(last_)));
  WinHttpSetOption(req_.get(), WINHTTP_OPTION_RECEIVE_TIMEOUT, &ms, sizeof ms);
  // Waits for some data (or the end), so that a stall is noticed by the receive time-out.
  DWORD avail = 0;
  if (!WinHttpQueryDataAvailable(req_.get(), &avail)) {
    DWORD e = GetLastError();
    if (e != ERROR_WINHTTP_TIMEOUT && e != WSAETIMEDOUT && length >= 0 && got_ < length)
      return cutShort(url, got_, length);
    return fail(e);
  }
  if (avail == 0) {
    end_ = true;
    return size_t(0);
  }
  DWORD want = DWORD(std::min<size_t>({n, size_t(avail), size_t(1) << 30}));
  DWORD got = 0;
  if (!WinHttpReadData(req_.get(), buf, want, &got)) return fail(GetLastError());
  if (got == 0) end_ = true;
  last_ = Clock::now();
  got_ += got;
  return size_t(got);
}

}  // namespace

Result<std::unique_ptr<HttpConn>> openConn(const Url& u, const std::string& url, const HttpTiming& t) {
  auto c = std::make_unique<WinConn>(t);
  if (Error e = c->start(u, url)) return e;
  return std::unique_ptr<HttpConn>(std::move(c));
}
