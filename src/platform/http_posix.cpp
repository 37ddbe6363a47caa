// One HTTP exchange through libcurl's multi interface, so that the body can be pulled piece by
// piece: the write callback fills a small buffer and pauses the transfer when it is full.
// libcurl is loaded on the first request (dlopen), not linked: with the TLS, HTTP/2 and other
// libraries it brings, loading it at start-up cost the window a good part of its first frame,
// and the first request comes from the update check's own thread.
#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/http.h"
#include "platform/http_conn.h"
#include "platform/http_head.h"

namespace {

// The libcurl functions in use, from the library loaded at the first request.
struct CurlApi {
  CURLcode (*global_init)(long);
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL*);
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_pause)(CURL*, int);
  const char* (*easy_strerror)(CURLcode);
  CURLM* (*multi_init)();
  CURLMcode (*multi_cleanup)(CURLM*);
  CURLMcode (*multi_add_handle)(CURLM*, CURL*);
  CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
  CURLMcode (*multi_perform)(CURLM*, int*);
  CURLMsg* (*multi_info_read)(CURLM*, int*);
  CURLMcode (*multi_poll)(CURLM*, curl_waitfd[], unsigned, int, int*);
  const char* (*multi_strerror)(CURLMcode);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
};

// The sonames that Debian and most systems ship libcurl under: the OpenSSL build, then the GnuTLS
// one. Both carry the same interface (version 4).
const char* const curlNames[] = {"libcurl.so.4", "libcurl-gnutls.so.4"};

// Loads libcurl once for the process (never unloaded) and initialises it. api is null when it
// could not be loaded; why then says so.
struct CurlLib {
  CurlApi api{};
  bool ok = false;
  std::string why;

  CurlLib() {
    void* lib = nullptr;
    std::string tried;
    for (const char* name : curlNames) {
      lib = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
      if (lib) break;
      const char* e = ::dlerror();
      tried += std::string(tried.empty() ? "" : "; ") + (e ? e : name);
    }
    if (!lib) {
      why = "the HTTP client library libcurl is not installed (" + tried + ")";
      return;
    }
    bool all = true;
    auto get = [&](auto& fn, const char* sym) {
      void* p = ::dlsym(lib, sym);
      if (!p) {
        why = std::string("the HTTP client library libcurl is too old: it has no ") + sym;
        all = false;
      }
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(p);
    };
    get(api.global_init, "curl_global_init");
    get(api.easy_init, "curl_easy_init");
    get(api.easy_cleanup, "curl_easy_cleanup");
    get(api.easy_setopt, "curl_easy_setopt");
    get(api.easy_pause, "curl_easy_pause");
    get(api.easy_strerror, "curl_easy_strerror");
    get(api.multi_init, "curl_multi_init");
    get(api.multi_cleanup, "curl_multi_cleanup");
    get(api.multi_add_handle, "curl_multi_add_handle");
    get(api.multi_remove_handle, "curl_multi_remove_handle");
    get(api.multi_perform, "curl_multi_perform");
    get(api.multi_info_read, "curl_multi_info_read");
    get(api.multi_poll, "curl_multi_poll");
    get(api.multi_strerror, "curl_multi_strerror");
    get(api.slist_append, "curl_slist_append");
    get(api.slist_free_all, "curl_slist_free_all");
    if (!all) return;
    if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      why = "the HTTP client library libcurl could not start";
      return;
    }
    ok = true;
  }
};

// Loaded at the first call, by whichever thread makes it; the others wait for it.
const CurlLib& curlLib() {
  static const CurlLib lib;
  return lib;
}

// The loaded interface; only for code that runs after curlLib() reported ok.
const CurlApi& curl() { return curlLib().api; }

// Pausing keeps memory flat whatever the speed of the server: at most this much plus one
// callback's worth (CURL_MAX_WRITE_SIZE) waits in the buffer.
constexpr size_t bufLimit = 256 * 1024;

struct Easy {
  CURL* h = curl().easy_init();
  ~Easy() {
    if (h) curl().easy_cleanup(h);
  }
};
// The request's added fields, alive for the whole transfer (curl reads them as it sends).
struct Slist {
  curl_slist* h = nullptr;
  ~Slist() {
    if (h) curl().slist_free_all(h);
  }
};
struct Multi {
  CURLM* h = curl().multi_init();
  ~Multi() {
    if (h) curl().multi_cleanup(h);
  }
};

class CurlConn : public HttpConn {
 public:
  CurlConn(const HttpTiming& t) : t_(t) {}
  ~CurlConn() override {
    if (added_) curl().multi_remove_handle(multi_.h, easy_.h);
  }

  Error start(const Url& u, const std::string& url, const HttpHeaders& extra);
  Result<size_t> read(void* buf, size_t n) override;

 private:
  static size_t onHeader(char* p, size_t size, size_t n, void* self);
  static size_t onData(char* p, size_t size, size_t n, void* self);
  // Runs the transfer until data waits, the headers are in (when heads is set) or it ends.
  Error pump(bool heads);

  HttpTiming t_;
  Slist fields_;  // declared first: freed after the handles that use it
  Multi multi_;   // declared before easy_: the easy handle is removed and freed first
  Easy easy_;
  bool added_ = false;
  std::string buf_;
  size_t pos_ = 0;
  bool paused_ = false;
  HttpHead head_;
  bool headsDone_ = false;
  bool done_ = false;
  CURLcode result_ = CURLE_OK;
  Clock::time_point last_ = Clock::now();
  int64_t got_ = 0;
  char err_[CURL_ERROR_SIZE] = {};
};

size_t CurlConn::onHeader(char* p, size_t size, size_t n, void* self) {
  auto* c = static_cast<CurlConn*>(self);
  size_t len = size * n;
  c->last_ = Clock::now();
  std::string_view line(p, len);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  c->head_.line(line);
  // A length that is not a number or does not fit ends the transfer (curl itself would take a
  // length too large for it as none announced); pump reports why.
  if (!c->head_.bad.empty()) return 0;
  c->status = c->head_.status;
  c->reason = c->head_.reason;
  c->location = c->head_.location;
  c->retryAfter = c->head_.retryAfter;
  c->rateReset = c->head_.rateReset;
  c->date = c->head_.date;
  c->etag = c->head_.etag;
  c->lastModified = c->head_.lastModified;
  c->contentRange = c->head_.contentRange;
  if (c->head_.done && c->head_.status >= 200) c->headsDone_ = true;
  return len;
}

size_t CurlConn::onData(char* p, size_t size, size_t n, void* self) {
  auto* c = static_cast<CurlConn*>(self);
  size_t len = size * n;
  c->headsDone_ = true;
  if (c->buf_.size() - c->pos_ >= bufLimit) {
    c->paused_ = true;
    return CURL_WRITEFUNC_PAUSE;  // curl keeps this piece and hands it over again after unpausing
  }
  if (c->pos_ > 0 && c->pos_ == c->buf_.size()) {
    c->buf_.clear();
    c->pos_ = 0;
  }
  c->buf_.append(p, len);
  c->last_ = Clock::now();
  return len;
}

Error CurlConn::start(const Url& u, const std::string& url, const HttpHeaders& extra) {
  this->url = url;
  if (!easy_.h || !multi_.h) return httpErr(url, "could not start the HTTP client");
  CURL* h = easy_.h;
  curl().easy_setopt(h, CURLOPT_URL, url.c_str());
  curl().easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl().easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);  // redirects are followed by http.cpp's policy
  curl().easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl().easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl().easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl().easy_setopt(h, CURLOPT_USERAGENT, userAgent().c_str());
  curl().easy_setopt(h, CURLOPT_ERRORBUFFER, err_);
  curl().easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  // Proxies come from the environment (http_proxy, https_proxy, no_proxy), curl's default; a
  // proxy cannot reach this machine's loopback, so loopback never goes through one.
  if (isLoopbackHost(u.host)) curl().easy_setopt(h, CURLOPT_NOPROXY, "*");
  for (const auto& [name, value] : extra) {
    curl_slist* more = curl().slist_append(fields_.h, (name + ": " + value).c_str());
    if (!more) return httpErr(url, "could not start the HTTP client");
    fields_.h = more;
  }
  if (fields_.h) curl().easy_setopt(h, CURLOPT_HTTPHEADER, fields_.h);
  curl().easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
  curl().easy_setopt(h, CURLOPT_HEADERDATA, this);
  curl().easy_setopt(h, CURLOPT_WRITEFUNCTION, onData);
  curl().easy_setopt(h, CURLOPT_WRITEDATA, this);
  if (curl().multi_add_handle(multi_.h, h) != CURLM_OK) return httpErr(url, "could not start the HTTP client");
  added_ = true;
  last_ = Clock::now();
  if (Error e = pump(true)) return e;
  length = head_.length;
  return {};
}

Error CurlConn::pump(bool heads) {
  for (;;) {
    if (heads ? (headsDone_ || done_) : (pos_ < buf_.size() || done_)) break;
    if (paused_ && !heads) {
      paused_ = false;
      curl().easy_pause(easy_.h, CURLPAUSE_CONT);
    }
    int running = 0;
    CURLMcode mc = curl().multi_perform(multi_.h, &running);
    if (mc != CURLM_OK) return httpErr(url, curl().multi_strerror(mc));
    int left = 0;
    while (CURLMsg* m = curl().multi_info_read(multi_.h, &left)) {
      if (m->msg == CURLMSG_DONE) {
        done_ = true;
        result_ = m->data.result;
      }
    }
    if (heads ? (headsDone_ || done_) : (pos_ < buf_.size() || done_)) break;
    if (t_.over(last_)) return t_.ended(url);
    int ms = int(std::min<long long>(t_.wait(last_).count(), 1000));
    int fds = 0;
    curl().multi_poll(multi_.h, nullptr, 0, ms, &fds);
    if (fds == 0) t_.idle();  // the slice passed without a socket to serve
  }
  if (!head_.bad.empty()) return httpErr(url, head_.bad);
  if (done_ && result_ != CURLE_OK && pos_ == buf_.size()) {
    if (result_ == CURLE_PARTIAL_FILE) return cutShort(url, got_, length);
    return httpErr(url, err_[0] ? err_ : curl().easy_strerror(result_));
  }
  if (done_ && heads && !headsDone_ && status == 0) return httpErr(url, "the server sent no answer");
  return {};
}

Result<size_t> CurlConn::read(void* buf, size_t n) {
  if (pos_ == buf_.size()) {
    if (Error e = pump(false)) return e;
    if (pos_ == buf_.size()) return size_t(0);
  }
  size_t k = std::min(n, buf_.size() - pos_);
  std::memcpy(buf, buf_.data() + pos_, k);
  pos_ += k;
  got_ += int64_t(k);
  return k;
}

}  // namespace

std::string httpUnavailable() {
  const CurlLib& lib = curlLib();
  if (lib.ok) return "";
  // The names tried and the loader's words stay in the request's own error.
  return lib.why.substr(0, lib.why.find(" ("));
}

Result<std::unique_ptr<HttpConn>> openConn(const Url& u, const std::string& url, const HttpTiming& t,
                                           const HttpHeaders& extra) {
  if (const CurlLib& lib = curlLib(); !lib.ok) return httpErr(url, lib.why);
  auto c = std::make_unique<CurlConn>(t);
  if (Error e = c->start(u, url, extra)) return e;
  return std::unique_ptr<HttpConn>(std::move(c));
}
