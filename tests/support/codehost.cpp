// The local code host: one thread accepts connections on 127.0.0.1, one thread per connection
// reads the request, applies a fault if one is set for its path, and answers.
#include "support/codehost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "platform/dirs.h"
#include "platform/fs.h"
#include "platform/http.h"

using namespace std::chrono;

CodeHost::CodeHost() {
  listener_ = Sock::listenLoopback(&port_);
  EXPECT_TRUE(listener_.valid()) << "the local code host could not listen on 127.0.0.1";
  if (listener_.valid()) acceptor_ = std::thread([this] { acceptLoop(); });
}

CodeHost::~CodeHost() { stop(); }

std::string CodeHost::url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

std::string CodeHost::archivePath(const std::string& repo, const std::string& ref) {
  return "/" + repo + "/archive/" + ref + ".zip";
}

std::string CodeHost::releasesPath(const std::string& repo) { return "/repos/" + repo + "/releases?per_page=5"; }

void CodeHost::archive(const std::string& repo, const std::string& ref, std::string zip) {
  serve(archivePath(repo, ref), std::move(zip), "application/zip");
}

void CodeHost::archiveFile(const std::string& repo, const std::string& ref, const std::string& path) {
  serveFile(archivePath(repo, ref), path);
}

void CodeHost::releases(const std::string& repo, std::string json) {
  serve(releasesPath(repo), std::move(json), "application/json; charset=utf-8");
}

// A strong ETag of bytes (or of a file's path and size): another archive gets another one.
static std::string tagOf(std::string_view bytes) {
  uint64_t h = 1469598103934665603ull;
  for (char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return strf("\"%016llx\"", static_cast<unsigned long long>(h));
}

void CodeHost::serve(const std::string& target, std::string body, std::string type) {
  std::lock_guard<std::mutex> lock(mu_);
  std::string tag = tagOf(body);
  routes_[target] = Route{std::move(body), "", std::move(type), tag, ""};
}

void CodeHost::serveFile(const std::string& target, const std::string& path) {
  std::lock_guard<std::mutex> lock(mu_);
  uint64_t size = 0;
  if (auto f = File::open(path, File::Read); f.ok())
    if (auto n = f->size(); n.ok()) size = *n;
  routes_[target] = Route{"", path, "application/zip", tagOf(path + "\n" + std::to_string(size)), ""};
}

void CodeHost::validators(const std::string& target, std::string etag, std::string lastModified) {
  std::lock_guard<std::mutex> lock(mu_);
  Route& r = routes_[target];
  r.etag = std::move(etag);
  r.lastModified = std::move(lastModified);
}

void CodeHost::fault(const std::string& target, Fault f) {
  std::lock_guard<std::mutex> lock(mu_);
  faults_[target] = std::move(f);
}

void CodeHost::clearFault(const std::string& target) {
  std::lock_guard<std::mutex> lock(mu_);
  faults_.erase(target);
}

int CodeHost::hits(const std::string& target) const {
  std::lock_guard<std::mutex> lock(mu_);
  return int(std::count_if(log_.begin(), log_.end(),
                           [&](const Request& r) { return target.empty() || r.target == target; }));
}

uint64_t CodeHost::sent(const std::string& target) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = sent_.find(target);
  return it == sent_.end() ? 0 : it->second;
}

std::vector<CodeHost::Request> CodeHost::requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  return log_;
}

CodeHost::Request CodeHost::lastRequest(const std::string& target) const {
  std::lock_guard<std::mutex> lock(mu_);
  for (auto r = log_.rbegin(); r != log_.rend(); ++r)
    if (r->target == target) return *r;
  return {};
}

void CodeHost::stop() {
  if (stopping_.exchange(true)) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (intptr_t h : open_) Sock::shutdownHandle(h);
  }
  cv_.notify_all();
  if (acceptor_.joinable()) acceptor_.join();
  // No new worker starts once the acceptor has ended.
  for (auto& t : workers_) t.join();
  workers_.clear();
  listener_.close();
}

bool CodeHost::pause(milliseconds d) {
  std::unique_lock<std::mutex> lock(mu_);
  uint64_t round = resumed_;
  cv_.wait_for(lock, d, [&] { return stopping_.load() || resumed_ != round; });
  return !stopping_;
}

void CodeHost::resume() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    resumed_++;
  }
  cv_.notify_all();
}

void CodeHost::acceptLoop() {
  while (!stopping_) {
    Sock s = listener_.accept(100);
    if (!s.valid()) continue;
    std::lock_guard<std::mutex> lock(mu_);
    if (stopping_) break;
    open_.push_back(s.handle());
    workers_.emplace_back([this, s = std::move(s)]() mutable { handle(std::move(s)); });
  }
}

static std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void CodeHost::handle(Sock s) {
  intptr_t h = s.handle();
  struct Forget {
    CodeHost* host;
    intptr_t h;
    ~Forget() {
      std::lock_guard<std::mutex> lock(host->mu_);
      host->open_.erase(std::remove(host->open_.begin(), host->open_.end(), h), host->open_.end());
    }
  } forget{this, h};

  // The request head.
  std::string head;
  auto until = steady_clock::now() + seconds(20);
  while (head.find("\r\n\r\n") == std::string::npos) {
    if (stopping_ || steady_clock::now() > until || head.size() > 65536) return;
    char buf[4096];
    long n = s.recv(buf, sizeof buf, 100);
    if (n == -2) continue;
    if (n <= 0) return;
    head.append(buf, size_t(n));
  }
  Request req;
  size_t eol = head.find("\r\n");
  std::string line = head.substr(0, eol);
  size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
  if (sp1 == std::string::npos || sp2 == sp1) return;
  std::string method = line.substr(0, sp1);
  req.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  for (size_t p = eol + 2; p < head.size();) {
    size_t e = head.find("\r\n", p);
    if (e == std::string::npos || e == p) break;
    std::string hl = head.substr(p, e - p);
    size_t c = hl.find(':');
    if (c != std::string::npos) {
      size_t v = c + 1;
      while (v < hl.size() && hl[v] == ' ') v++;
      req.headers[lower(hl.substr(0, c))] = hl.substr(v);
    }
    p = e + 2;
  }

  Fault f;
  Route route;
  bool found = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    log_.push_back(req);
    auto it = faults_.find(req.target);
    if (it != faults_.end() && it->second.times != 0) {
      f = it->second;
      if (it->second.times > 0) it->second.times--;
    }
    auto r = routes_.find(req.target);
    if (r != routes_.end()) {
      route = r->second;
      found = true;
    }
  }

  if (f.before.count() > 0 && !pause(f.before)) return;
  if (!f.raw.empty()) {
    if (s.sendAll(f.raw.data(), f.raw.size())) {
      std::lock_guard<std::mutex> lock(mu_);
      sent_[req.target] += f.raw.size();
    }
    return;
  }

  int code = 200;
  std::string extra;
  if (method != "GET") {
    code = 405;
  } else if (f.code != 0) {
    code = f.code;
    if (!f.location.empty()) extra = "Location: " + f.location + "\r\n";
    extra += f.headers;
  } else if (!found) {
    code = 404;
  }

  File file;
  uint64_t size = 0;
  if (code != 200) {
    route = Route{reasonPhrase(code) + "\n", "", "text/plain", "", ""};
  } else if (!route.file.empty()) {
    auto opened = File::open(route.file, File::Read);
    if (!opened.ok()) {
      ADD_FAILURE() << "code host: " << opened.error().message();
      return;
    }
    file = std::move(*opened);
    auto sz = file.size();
    if (!sz.ok()) return;
    size = *sz;
  }
  if (route.file.empty()) size = route.body.size();

  // A range of the archive: "bytes=N-" (the form downloads resume with), honoured while If-Range,
  // when given, names this archive's validator.
  uint64_t from = 0;
  if (code == 200 && !f.noRanges && req.headers.count("range")) {
    const std::string& range = req.headers["range"];
    auto it = req.headers.find("if-range");
    bool same = it == req.headers.end() || (!route.etag.empty() && it->second == route.etag) ||
                (!route.lastModified.empty() && it->second == route.lastModified);
    size_t dash = range.find('-');
    if (same && range.rfind("bytes=", 0) == 0 && dash != std::string::npos && dash + 1 == range.size() && dash > 6 && dash < 6 + 19 &&
        range.find_first_not_of("0123456789", 6) == dash) {
      uint64_t n = std::stoull(range.substr(6, dash - 6));
      if (n >= size) {
        code = 416;
        extra = "Content-Range: bytes */" + std::to_string(size) + "\r\n";
        route.body = reasonPhrase(code) + "\n";
        route.file.clear();
        size = route.body.size();
      } else {
        code = 206;
        from = n;
        extra = strf("Content-Range: bytes %llu-%llu/%llu\r\n", (unsigned long long)n, (unsigned long long)(size - 1),
                     (unsigned long long)size);
      }
    }
  }
  if (code == 200 || code == 206 || code == 416) {
    if (!route.etag.empty()) extra += "ETag: " + route.etag + "\r\n";
    if (!route.lastModified.empty()) extra += "Last-Modified: " + route.lastModified + "\r\n";
  }

  std::string hdr = "HTTP/1.1 " + std::to_string(code) + " " + reasonPhrase(code) + "\r\n" + extra +
                    "Content-Type: " + route.type + "\r\nConnection: close\r\n";
  if (!f.noLength && f.endless == 0) hdr += "Content-Length: " + std::to_string(size - from) + "\r\n";
  hdr += "\r\n";
  if (!s.sendAll(hdr.data(), hdr.size())) return;
  auto count = [&](uint64_t n) {
    std::lock_guard<std::mutex> lock(mu_);
    sent_[req.target] += n;
  };

  if (f.endless > 0) {
    std::string piece;
    while (piece.size() < 64 * 1024)
      piece += R"({"tag_name":"v9.9.9","html_url":"https://github.com/o/r/releases/tag/v9.9.9","draft":false},)";
    if (!s.sendAll("[", 1)) return;
    count(1);
    for (uint64_t done = 1; done < f.endless && !stopping_;) {
      size_t n = size_t(std::min<uint64_t>(f.endless - done, piece.size()));
      if (!s.sendAll(piece.data(), n)) return;
      done += n;
      count(n);
    }
    return;
  }

  // The body, in pieces: half, then the fault's pause or drop, then the rest; or up to the cut.
  uint64_t half = from + (size - from) / 2;
  uint64_t sent = from;
  std::string chunk(size_t(256 * 1024), '\0');
  auto send = [&](uint64_t upto) -> bool {
    while (sent < upto) {
      if (stopping_) return false;
      size_t n = size_t(std::min<uint64_t>(upto - sent, chunk.size()));
      if (f.rate > 0) n = std::max<size_t>(1, std::min(n, f.rate / 10));
      const char* p;
      if (route.file.empty()) {
        p = route.body.data() + sent;
      } else {
        auto got = file.readAt(chunk.data(), n, sent);
        if (!got.ok() || *got == 0) return false;
        n = *got;
        p = chunk.data();
      }
      if (!s.sendAll(p, n)) return false;
      sent += n;
      count(n);
      if (f.rate > 0 && !pause(milliseconds(100))) return false;
    }
    return true;
  };
  if (f.cutAt >= 0) {
    send(std::min<uint64_t>(size, std::max<uint64_t>(from, uint64_t(f.cutAt))));
    return;  // closing here leaves the client short of the announced length
  }
  if (f.drop || f.mid.count() > 0) {
    if (!send(half)) return;
    if (f.drop) return;  // closing here leaves the client short of the announced length
    if (!pause(f.mid)) return;
  }
  send(size);
}

static bool envPair(const char* name, std::string* old) {
  bool had = hasEnv(name);
  *old = getEnv(name);
  return had;
}

HostEnv::HostEnv(const CodeHost& h) : HostEnv(h.webURL(), h.apiURL()) {}

HostEnv::HostEnv(const std::string& web, const std::string& api) {
  hadWeb_ = envPair("RECOMP_WEB_URL", &web_);
  hadApi_ = envPair("RECOMP_API_URL", &api_);
  setEnv("RECOMP_WEB_URL", web);
  setEnv("RECOMP_API_URL", api);
}

HostEnv::~HostEnv() {
  if (hadWeb_) setEnv("RECOMP_WEB_URL", web_);
  else unsetEnv("RECOMP_WEB_URL");
  if (hadApi_) setEnv("RECOMP_API_URL", api_);
  else unsetEnv("RECOMP_API_URL");
}
