// The local code host for tests: an in-process HTTP/1.1 server on a free 127.0.0.1 port that
// serves source archives (/{owner}/{repo}/archive/{ref}.zip) and release lists
// (/repos/{owner}/{repo}/releases?per_page=5), and on request answers with an error status,
// redirects, stalls, drops the connection mid-body or cuts it at a given byte, answers slowly or
// sends bytes of its own. Archives carry an ETag (made from their bytes, so that an archive that
// changes gets a new one) and are served in ranges as a real host serves them: "Range: bytes=N-"
// gets a 206 with its Content-Range, or a 416 ("bytes */SIZE") past the end, unless an If-Range
// names another validator, which gets the whole archive (200).
//
//   CodeHost host;                              // listening until destroyed
//   host.archive("brenvik/tarnwick", "dev", makeZip({...}));
//   host.releases("brenvik/quillon-recomp", R"([{"tag_name":"v0.2.0",...}])");
//   host.fault(CodeHost::archivePath("brenvik/tarnwick", "dev"), Fault::status(404));
//   HostEnv env(host);                          // RECOMP_WEB_URL / RECOMP_API_URL point at it
//
// Every answer closes its connection. Paths are matched exactly, query included.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/sock.h"

struct Fault {
  int code = 0;                        // answer with this status instead (404, 500, 302 …)
  std::string location;                // the Location header of a redirect
  std::string headers;                 // more header lines, each ended by CR LF ("Retry-After: 60\r\n")
  std::chrono::milliseconds before{0};  // wait this long before sending anything
  std::chrono::milliseconds mid{0};     // send half of the body, wait this long, send the rest
  bool drop = false;                   // send the headers and half of the body, then close
  bool noLength = false;               // no Content-Length: the body ends when the connection does
  size_t rate = 0;                     // send the body at about this many bytes per second
  uint64_t endless = 0;                // instead of the body, this many bytes of a release list
                                       // that never closes ("[{…},{…},…"), without a length,
                                       // as fast as the client takes them
  std::string raw;                     // instead of an answer, these bytes exactly (status line,
                                       // fields and body, as a broken or hostile server sends
                                       // them), then the connection closes
  int64_t cutAt = -1;                  // send the body up to this byte of the whole archive (0 its
                                       // first), then close: a connection cut there
  bool noRanges = false;               // answer a Range with the whole archive (200), as a host
                                       // that serves no ranges does
  int times = -1;                      // applies to this many requests, then the path is served
                                       // normally; -1 for every request

  static Fault status(int code, std::string headers = "") {
    Fault f;
    f.code = code;
    f.headers = std::move(headers);
    return f;
  }
  static Fault redirect(std::string to, int code = 302) {
    Fault f;
    f.code = code;
    f.location = std::move(to);
    return f;
  }
  static Fault stallBefore(std::chrono::milliseconds d) {
    Fault f;
    f.before = d;
    return f;
  }
  static Fault stallMid(std::chrono::milliseconds d) {
    Fault f;
    f.mid = d;
    return f;
  }
  static Fault dropMid() {
    Fault f;
    f.drop = true;
    return f;
  }
  static Fault slow(size_t bytesPerSecond) {
    Fault f;
    f.rate = bytesPerSecond;
    return f;
  }
  static Fault answer(std::string bytes) {
    Fault f;
    f.raw = std::move(bytes);
    return f;
  }
  static Fault cut(int64_t at) {
    Fault f;
    f.cutAt = at;
    return f;
  }
  static Fault flood(uint64_t bytes) {
    Fault f;
    f.endless = bytes;
    return f;
  }
};

class CodeHost {
 public:
  struct Request {
    std::string target;                          // path and query
    std::map<std::string, std::string> headers;  // names in lower case
  };

  CodeHost();  // starts listening; a failure fails the test
  ~CodeHost();
  CodeHost(const CodeHost&) = delete;
  CodeHost& operator=(const CodeHost&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:PORT/": the web address; apiURL() is the interface address for repositories.
  std::string url() const;
  std::string webURL() const { return url(); }
  std::string apiURL() const { return url() + "repos/"; }

  static std::string archivePath(const std::string& repo, const std::string& ref);
  static std::string releasesPath(const std::string& repo);

  // Serves zip bytes as repo's archive at ref.
  void archive(const std::string& repo, const std::string& ref, std::string zip);
  // Serves a file from disk (read as it is sent: large bodies stay out of memory).
  void archiveFile(const std::string& repo, const std::string& ref, const std::string& path);
  // Serves JSON as repo's release list.
  void releases(const std::string& repo, std::string json);
  // Serves body at an exact path (query included).
  void serve(const std::string& target, std::string body, std::string type = "application/octet-stream");
  void serveFile(const std::string& target, const std::string& path);
  // The validators target is served with, instead of the ETag made from its bytes: an empty etag
  // sends none; an empty lastModified none (the default).
  void validators(const std::string& target, std::string etag, std::string lastModified);
  void fault(const std::string& target, Fault f);
  void clearFault(const std::string& target);

  // Requests received for target so far (any path when target is empty).
  int hits(const std::string& target = "") const;
  // Body bytes handed to the network for target so far, over all its requests.
  uint64_t sent(const std::string& target) const;
  std::vector<Request> requests() const;
  // The last request received for target; one with no target and no headers when there was none.
  Request lastRequest(const std::string& target) const;

  // Ends the stalls under way (before an answer or in the middle of a body) at once: the answer
  // goes on. Stalls that begin later are not affected.
  void resume();

  // Ends every connection and the listener; waits for the server's threads. Stalls end early.
  void stop();

 private:
  struct Route {
    std::string body;
    std::string file;  // when set, the body comes from this file
    std::string type;
    std::string etag, lastModified;  // "" for none
  };
  void acceptLoop();
  void handle(Sock s);
  // Waits d unless the host stops first; false when it stopped.
  bool pause(std::chrono::milliseconds d);

  Sock listener_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mu_;
  std::condition_variable cv_;
  uint64_t resumed_ = 0;  // mu_: raised by resume()
  std::map<std::string, Route> routes_;
  std::map<std::string, Fault> faults_;
  std::vector<Request> log_;
  std::map<std::string, uint64_t> sent_;
  std::vector<intptr_t> open_;  // sockets of connections being served
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

// Points the installer at a code host (RECOMP_WEB_URL, RECOMP_API_URL) while it lives; restores
// the previous values afterwards.
class HostEnv {
 public:
  explicit HostEnv(const CodeHost& h);
  HostEnv(const std::string& web, const std::string& api);
  ~HostEnv();
  HostEnv(const HostEnv&) = delete;
  HostEnv& operator=(const HostEnv&) = delete;

 private:
  std::string web_, api_;
  bool hadWeb_, hadApi_;
};
