// Source download and unpacking: fetch (archive address, GET, temporary file, copy), unzip (the
// entries' paths and the containment test) and extract (one file with its permission bits).
#include "core/fetch.h"

#include <chrono>

#include "base/os.h"
#include "base/path.h"
#include "core/retry.h"
#include "core/settings.h"
#include "core/zip.h"
#include "platform/dirs.h"
#include "platform/fs.h"
#include "platform/http.h"

namespace {

bool halted(const std::atomic<bool>* stop) { return stop && stop->load(); }

Error stoppedErr() { return Error("unpacking stopped"); }

// The innermost cause of e: for the file system's errors, the system's own words.
std::string rootCause(const Error& e) {
  const Error* c = &e;
  while (c->cause()) c = c->cause();
  return c->message();
}

// e, marked in fault (when set) as this computer's failure to write.
Error written(const Error& e, FetchFault* fault) {
  if (fault) {
    fault->kind = FetchFault::Kind::Write;
    fault->cause = rootCause(e);
  }
  return e;
}

}  // namespace

Error fetch(const std::string& repo, const std::string& ref, const std::string& dest, const std::atomic<bool>* stop,
            FetchProgress* progress, FetchFault* fault) {
  // A version-control checkout is the user's own work: never downloaded into or overwritten.
  if (isDir(join({dest, ".git"}))) return {};
  if (fault) *fault = FetchFault{};
  // No request can be made at all: that is this system's lack, not the network's.
  if (std::string why = httpUnavailable(); !why.empty()) {
    if (fault) {
      fault->kind = FetchFault::Kind::NoClient;
      fault->cause = why;
    }
    return Error("downloading " + repo + ": " + why);
  }

  std::string url = webURL() + repo + "/archive/" + ref + ".zip";
  // No overall limit (archives are large and lines slow), but a transfer that receives nothing
  // for a minute fails instead of waiting until the connection dies.
  HttpOptions o;
  o.stop = stop;
  o.progress = progress;  // the body's reads count its bytes
  auto got = httpGet(url, o);
  if (!got.ok()) return got.error();
  Response& r = *got;  // closed whenever fetch returns
  if (r.status != 200) {
    if (fault) {
      fault->kind = FetchFault::Kind::Status;
      fault->status = r.status;
      auto now = std::chrono::system_clock::now().time_since_epoch();
      fault->retryIn = retryIn(r.retryAfter, r.rateReset, r.date, std::chrono::duration_cast<std::chrono::seconds>(now).count());
    }
    return Error(strf("downloading %s: %s", repo.c_str(), r.statusText.c_str()));
  }
  if (progress) progress->seen(0, r.length);

  auto tmp = File::temp(tempDir(), "recomp-*.zip");
  if (!tmp.ok()) return written(tmp.error(), fault);
  // Closed, then deleted, on every way out; a failed delete is of no consequence to the build.
  struct Drop {
    File& f;
    ~Drop() {
      std::string p = f.path();
      (void)f.close();
      (void)removeFile(p);
    }
  } drop{*tmp};

  std::string buf(256 * 1024, '\0');
  for (;;) {
    auto n = r.read(buf.data(), buf.size());
    if (!n.ok()) return Error::wrap("downloading " + repo + ": ", n.error());
    if (*n == 0) break;
    if (Error e = tmp->write(buf.data(), *n)) return written(Error::wrap("downloading " + repo + ": ", e), fault);
  }
  return unzip(tmp->path(), dest, stop, progress, fault);
}

namespace {

// Where an entry lands: the path under root, or "" for an entry with nothing to unpack (the
// archive's single top-level folder, or a loose file beside it).
std::string landing(const ZipEntry& e, const std::string& root) {
  size_t slash = e.name.find('/');
  if (slash == std::string::npos || slash + 1 == e.name.size()) return "";
  std::string rest = e.name.substr(slash + 1);
  for (char& c : rest)
    if (c == '/') c = pathSep;
  return join({root, rest});
}

}  // namespace

Error unzip(const std::string& archive, const std::string& dest, const std::atomic<bool>* stop,
            FetchProgress* progress, FetchFault* fault) {
  auto z = ZipArchive::open(archive);
  if (!z.ok()) return z.error();
  struct Close {
    ZipArchive& z;
    ~Close() { z.close(); }
  } close{*z};

  std::string root = clean(dest);
  // The files to write, for the count shown while they are written.
  int64_t total = 0, done = 0;
  if (progress) {
    for (const ZipEntry& e : z->entries())
      if (!e.isDir() && !e.isLink() && !landing(e, root).empty()) total++;
    progress->unpacked(0, total);
  }
  for (const ZipEntry& e : z->entries()) {
    if (halted(stop)) return stoppedErr();
    // The archive's single top-level folder is dropped; an entry that is that folder, or a loose
    // file beside it, has nothing to unpack.
    std::string p = landing(e, root);
    if (p.empty()) continue;
    // Lexical containment: the joined (and cleaned) path must lie strictly inside the folder.
    if (p.compare(0, root.size() + 1, root + pathSep) != 0)
      return Error(e.name + ": a path outside the folder");
    if (e.isDir()) {
      if (Error err = makeDirs(p, 0755)) return written(err, fault);
      continue;
    }
    if (e.isLink()) continue;
    if (Error err = makeDirs(dir(p), 0755)) return written(err, fault);
    if (Error err = extract(e, p, 0644 | (e.mode & 0111), stop, progress, fault)) return err;
    if (progress) progress->unpacked(++done, total);
  }
  return {};
}

Error extract(const ZipEntry& entry, const std::string& path, int mode, const std::atomic<bool>* stop,
              FetchProgress* progress, FetchFault* fault) {
  auto in = entry.open();
  if (!in.ok()) return in.error();
  auto out = File::open(path, File::Write | File::Create | File::Trunc, mode);
  if (!out.ok()) return written(out.error(), fault);
  // One buffer per thread: extract runs once per entry, thousands of times per archive.
  static thread_local std::string buf(256 * 1024, '\0');
  for (;;) {
    if (halted(stop)) return stoppedErr();  // the file is closed by its owner
    auto n = (*in)->read(buf.data(), buf.size());
    if (!n.ok()) return n.error();
    if (*n == 0) break;
    if (Error e = out->write(buf.data(), *n)) return written(e, fault);
    if (progress) progress->writing();
  }
  if (Error e = out->close()) return written(e, fault);
  if (Error e = setMode(path, mode)) return written(e, fault);
  return {};
}
