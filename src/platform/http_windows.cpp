// One HTTP exchange through WinHTTP in asynchronous mode: every call completes through a status
// callback while the calling thread waits for it in short slices, so that a stop, a stall or the
// overall deadline ends the exchange whatever the server does. (A synchronous call can neither be
// interrupted safely from another thread nor resumed after its own time-out.)
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "platform/http.h"
#include "platform/http_conn.h"
#include "platform/http_head.h"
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

// What the status callback reports, shared by WinHTTP's worker threads and the waiting thread.
// Made with the request and deleted by the callback when WinHTTP reports the request handle
// gone (HANDLE_CLOSING), its last notice: a completion that comes after the exchange was given
// up never touches freed memory.
struct Pending {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;  // the call under way has completed or failed
  DWORD error = 0;    // its error (REQUEST_ERROR)
  DWORD avail = 0;    // DATA_AVAILABLE: bytes ready to be read; 0 at the end of the body
  DWORD got = 0;      // READ_COMPLETE: bytes read into buf
  // WinHttpReadData writes here, never into the caller's buffer, which may be gone by the time a
  // read that was given up completes.
  char buf[64 * 1024];
};

void CALLBACK onStatus(HINTERNET, DWORD_PTR ctx, DWORD status, LPVOID info, DWORD len) {
  auto* p = reinterpret_cast<Pending*>(ctx);
  if (!p) return;
  if (status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
    delete p;
    return;
  }
  std::lock_guard<std::mutex> lock(p->mu);
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
      p->avail = info ? *static_cast<const DWORD*>(info) : 0;
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      p->got = len;
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      p->error = info ? static_cast<const WINHTTP_ASYNC_RESULT*>(info)->dwError : 0;
      if (p->error == 0) p->error = ERROR_WINHTTP_INTERNAL_ERROR;
      break;
    default:
      return;  // progress notices
  }
  p->done = true;
  p->cv.notify_all();
}

class WinConn : public HttpConn {
 public:
  explicit WinConn(const HttpTiming& t) : t_(t) {}
  ~WinConn() override {
    // Closing the request (first of the three handles) ends a call still under way; the callback
    // then frees p_. Before the callback took it over, it is freed here.
    req_ = Net();
    if (!attached_) delete p_;
  }
  Error start(const Url& u, const std::string& url, const HttpHeaders& extra);
  Result<size_t> read(void* buf, size_t n) override;

 private:
  // The result of call() when the wait ended first (a stop, a stall, the deadline).
  static constexpr DWORD gaveUp = ~DWORD(0);

  // Starts one asynchronous call (f returns its BOOL) and waits for its completion: 0, WinHTTP's
  // error, or gaveUp. After gaveUp the call is still under way and no other may be made.
  template <class F>
  DWORD call(F f);
  Error fail(DWORD code) const {
    if (code == gaveUp) return t_.ended(url);
    // Wine reports a receive time-out as the socket's WSAETIMEDOUT.
    if (code == ERROR_WINHTTP_TIMEOUT || code == WSAETIMEDOUT) return t_.expired(url);
    return httpErr(url, netText(code));
  }
  // A header's value: by its number (WINHTTP_QUERY_*), or by its name with WINHTTP_QUERY_CUSTOM.
  std::wstring header(DWORD what, const wchar_t* name = WINHTTP_HEADER_NAME_BY_INDEX) const;

  HttpTiming t_;
  std::wstring fields_;  // the request's added fields, CR LF after each
  Net session_, conn_, req_;
  Pending* p_ = new Pending;
  bool attached_ = false;  // the request carries p_ as its context: the callback frees it
  bool broken_ = false;    // a call was given up
  Clock::time_point last_ = Clock::now();
  int64_t got_ = 0;
  bool end_ = false;
};

template <class F>
DWORD WinConn::call(F f) {
  if (broken_) return gaveUp;
  {
    std::lock_guard<std::mutex> lock(p_->mu);
    p_->done = false;
    p_->error = 0;
  }
  if (!f()) return GetLastError();
  std::unique_lock<std::mutex> lock(p_->mu);
  while (!p_->done) {
    if (t_.over(last_)) {
      broken_ = true;
      return gaveUp;
    }
    if (p_->cv.wait_for(lock, t_.wait(last_)) == std::cv_status::timeout && !p_->done && t_.progress) {
      // Not under the lock: the watcher takes locks of its own.
      lock.unlock();
      t_.idle();
      lock.lock();
    }
  }
  return p_->error;
}

std::wstring WinConn::header(DWORD what, const wchar_t* name) const {
  DWORD size = 0;
  WinHttpQueryHeaders(req_.get(), what, name, WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return L"";
  std::wstring w(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(req_.get(), what, name, w.data(), &size, WINHTTP_NO_HEADER_INDEX)) return L"";
  w.resize(size / sizeof(wchar_t));
  return w;
}

Error WinConn::start(const Url& u, const std::string& url, const HttpHeaders& extra) {
  this->url = url;
  std::wstring agent = toWide(userAgent());
  if (isLoopbackHost(u.host)) {
    // A proxy cannot reach this machine's loopback; and no proxy discovery runs for it.
    session_ = Net(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
  } else {
    // The system's and the user's proxy settings (Windows 8.1 and later); the registry's static
    // setting where the automatic form is not known.
    session_ = Net(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
    if (!session_)
      session_ = Net(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                 WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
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

  // The waits in call() apply the limits; WinHTTP's own, a little longer, only back them up (Wine
  // fixes them when the connection is made and ignores later changes).
  int ms = toMs(t_.limit(last_) + std::chrono::seconds(1));
  WinHttpSetTimeouts(req_.get(), ms, ms, ms, ms);
  DWORD dms = DWORD(ms);
  WinHttpSetOption(req_.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &dms, sizeof dms);

  if (WinHttpSetStatusCallback(req_.get(), onStatus,
                               WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
                               0) == WINHTTP_INVALID_STATUS_CALLBACK)
    return fail(GetLastError());
  DWORD_PTR ctx = reinterpret_cast<DWORD_PTR>(p_);
  if (!WinHttpSetOption(req_.get(), WINHTTP_OPTION_CONTEXT_VALUE, &ctx, sizeof ctx)) return fail(GetLastError());
  attached_ = true;

  // The added fields as one block, each line ended by CR LF; its length counted by WinHTTP. Kept
  // with the request: a send given up may still be under way.
  for (const auto& [name, value] : extra) fields_ += toWide(name + ": " + value + "\r\n");
  if (DWORD e = call([&] {
        return WinHttpSendRequest(req_.get(), fields_.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : fields_.c_str(),
                                  fields_.empty() ? 0 : DWORD(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0, ctx);
      }))
    return fail(e);
  if (DWORD e = call([&] { return WinHttpReceiveResponse(req_.get(), nullptr); })) return fail(e);
  last_ = Clock::now();

  DWORD code = 0, size = sizeof code;
  if (!WinHttpQueryHeaders(req_.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX))
    return fail(GetLastError());
  status = int(code);
  reason = fromWide(header(WINHTTP_QUERY_STATUS_TEXT));
  location = fromWide(header(WINHTTP_QUERY_LOCATION));
  // The length by the same rule as on every system (http_head): WinHTTP would read a length that
  // does not fit as some other number.
  HttpHead head;
  head.block(fromWide(header(WINHTTP_QUERY_RAW_HEADERS_CRLF)));
  if (!head.bad.empty()) return httpErr(url, head.bad);
  length = head.length;
  retryAfter = head.retryAfter;
  rateReset = head.rateReset;
  date = head.date;
  etag = head.etag;
  lastModified = head.lastModified;
  contentRange = head.contentRange;
  return {};
}

Result<size_t> WinConn::read(void* buf, size_t n) {
  if (end_) return size_t(0);
  if (DWORD e = call([&] { return WinHttpQueryDataAvailable(req_.get(), nullptr); })) {
    if (e != gaveUp && e != ERROR_WINHTTP_TIMEOUT && e != WSAETIMEDOUT && length >= 0 && got_ < length)
      return cutShort(url, got_, length);
    return fail(e);
  }
  DWORD avail;
  {
    std::lock_guard<std::mutex> lock(p_->mu);
    avail = p_->avail;
  }
  if (avail == 0) {
    end_ = true;
    return size_t(0);
  }
  DWORD want = DWORD(std::min<size_t>({n, size_t(avail), sizeof p_->buf}));
  if (DWORD e = call([&] { return WinHttpReadData(req_.get(), p_->buf, want, nullptr); })) return fail(e);
  DWORD got;
  {
    std::lock_guard<std::mutex> lock(p_->mu);
    got = std::min(p_->got, want);
    std::memcpy(buf, p_->buf, got);
  }
  if (got == 0) end_ = true;
  last_ = Clock::now();
  got_ += got;
  return size_t(got);
}

}  // namespace

std::string httpUnavailable() { return ""; }  // WinHTTP is part of every Windows

Result<std::unique_ptr<HttpConn>> openConn(const Url& u, const std::string& url, const HttpTiming& t,
                                           const HttpHeaders& extra) {
  auto c = std::make_unique<WinConn>(t);
  if (Error e = c->start(u, url, extra)) return e;
  return std::unique_ptr<HttpConn>(std::move(c));
}
