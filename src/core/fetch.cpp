// Source download and unpacking: fetch (the kept archive, the archive address, a resumed or whole
// download into the downloads folder), unzip (the entries' paths and the containment test) and
// extract (one file with its permission bits).
#include "core/fetch.h"

#include <chrono>

#include "base/os.h"
#include "base/path.h"
#include "core/downloads.h"
#include "core/retry.h"
#include "core/settings.h"
#include "core/zip.h"
#include "platform/dirs.h"
#include "platform/fs.h"
#include "platform/http.h"
#include "platform/http_head.h"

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

// e, marked in fault (when set) as the archive's own damage.
Error broken(const Error& e, FetchFault* fault) {
  if (fault) fault->damaged = true;
  return e;
}

// Reports the bytes of one answer's body as bytes of the whole archive: a resumed download goes
// on from what was already there.
class Shifted : public HttpProgress {
 public:
  explicit Shifted(FetchProgress* to) : to_(to) {}
  int64_t base = 0;    // bytes already there
  int64_t total = -1;  // the archive's whole length; -1 to take the answer's own
  void seen(int64_t got, int64_t length) override {
    to_->seen(base + got, total >= 0 ? total : length >= 0 ? base + length : -1);
  }
  void waiting() override { to_->waiting(); }

 private:
  FetchProgress* to_;
};

// A server's field as it may appear in a note: printable ASCII only, and short.
std::string shownField(const std::string& v) {
  std::string s;
  for (char c : v.substr(0, 60)) s += (c >= 0x20 && c < 0x7f) ? c : '?';
  if (v.size() > 60) s += "...";
  return s.empty() ? "none" : s;
}

int64_t unixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

Error fetch(const std::string& repo, const std::string& ref, const std::string& dest, const FetchOptions& o) {
  FetchReport ownReport;
  FetchReport& rep = o.report ? *o.report : ownReport;
  rep = FetchReport{};
  // A version-control checkout is the user's own work: never downloaded into or overwritten.
  if (isDir(join({dest, ".git"}))) {
    rep.how = FetchReport::How::Checkout;
    return {};
  }
  FetchFault ownFault;
  FetchFault* fault = o.fault ? o.fault : &ownFault;
  *fault = FetchFault{};
  const bool commit = isCommitRef(ref);
  const DownloadPaths paths = downloadPaths(o.downloads, repo, ref);
  const Held held = tidyDownloads(o.downloads, repo, ref, unixNow());

  // A commit's archive from an earlier build: its unpacking checks it whole, with no request.
  if (held.kind == Held::Kind::Kept) {
    Error e = unzip(paths.kept, dest, o.stop, o.progress, fault);
    if (!e) {
      rep.how = FetchReport::How::Reused;
      rep.size = held.bytes;
      return {};
    }
    if (!fault->damaged) return e;
    (void)removeFile(paths.kept);
    rep.notes.push_back("the archive kept in downloads is damaged (" + e.message() + "): removed, downloading it again");
    *fault = FetchFault{};
  }

  // No request can be made at all: that is this system's lack, not the network's.
  if (std::string why = httpUnavailable(); !why.empty()) {
    fault->kind = FetchFault::Kind::NoClient;
    fault->cause = why;
    return Error("downloading " + repo + ": " + why);
  }
  if (Error e = makeDirs(o.downloads, 0755)) return written(e, fault);

  const std::string url = webURL() + repo + "/archive/" + ref + ".zip";
  Shifted shifted(o.progress);
  std::string buf(256 * 1024, '\0');
  // The first round resumes what the folder holds, when it can; a second one, only after the
  // first found that it cannot, downloads from the first byte.
  for (int round = 0; round < 2; round++) {
    int64_t part = fileExists(paths.part) ? fileSize(paths.part) : -1;
    std::optional<Validator> have;
    if (part > 0) have = readValidator(paths.validator);
    const bool resuming = part > 0 && have.has_value();
    auto dropPart = [&] {
      (void)removeFile(paths.part);
      (void)removeFile(paths.validator);
    };
    if (!resuming && (part >= 0 || fileExists(paths.validator))) dropPart();

    // No overall limit (archives are large and lines slow), but a transfer that receives nothing
    // for a minute fails instead of waiting until the connection dies.
    HttpOptions ho;
    ho.stop = o.stop;
    if (o.progress) ho.progress = &shifted;  // the body's reads count its bytes
    if (resuming) ho.headers = {{"Range", strf("bytes=%lld-", static_cast<long long>(part))}, {"If-Range", have->value()}};
    auto got = httpGet(url, ho);
    if (!got.ok()) return got.error();
    Response& r = *got;  // closed whenever this round ends

    enum class Take { Append, Replace, Whole } take;
    int64_t base = 0, total = r.length;
    if (resuming && r.status == 206) {
      auto cr = contentRange(r.contentRange);
      bool agrees = cr && !cr->unserved() && cr->first == part &&
                    (r.length < 0 || r.length == cr->last - cr->first + 1) &&
                    (cr->complete < 0 || have->length < 0 || cr->complete == have->length) &&
                    (have->etag.empty() || r.etag.empty() || r.etag == have->etag);
      if (!agrees) {
        rep.notes.push_back(strf("the code host's part (Content-Range: %s) does not continue the %lld bytes held: "
                                 "starting over",
                                 shownField(r.contentRange).c_str(), static_cast<long long>(part)));
        dropPart();
        continue;
      }
      take = Take::Append;
      base = part;
      total = cr->complete >= 0 ? cr->complete : have->length;
    } else if (resuming && r.status == 416) {
      auto cr = contentRange(r.contentRange);
      int64_t whole = cr && cr->unserved() ? cr->complete : have->length;
      if (whole != part) {
        rep.notes.push_back(strf("the code host refused the rest of the %lld bytes held (Content-Range: %s): starting over",
                                 static_cast<long long>(part), shownField(r.contentRange).c_str()));
        dropPart();
        continue;
      }
      take = Take::Whole;  // the part already holds the whole archive
    } else if (r.status == 200) {
      // To a range asked with If-Range, a whole answer says that the archive is no longer the one
      // the part began (or that the server does not serve ranges).
      if (resuming)
        rep.notes.push_back(strf("the code host sent the whole archive again (it changed since the %lld bytes held "
                                 "came, or it does not resume): starting over",
                                 static_cast<long long>(part)));
      take = Take::Replace;
    } else {
      fault->kind = FetchFault::Kind::Status;
      fault->status = r.status;
      auto now = std::chrono::system_clock::now().time_since_epoch();
      fault->retryIn = retryIn(r.retryAfter, r.rateReset, r.date, std::chrono::duration_cast<std::chrono::seconds>(now).count());
      return Error(strf("downloading %s: %s", repo.c_str(), r.statusText.c_str()));
    }

    if (take == Take::Whole) {
      if (o.progress) o.progress->seen(part, part);
    } else {
      File out;
      if (take == Take::Replace) {
        // The validator goes first, so that a part on the disk always has the one it began with:
        // whatever ends the process leaves a pair that can be resumed (or a validator alone,
        // which the next build removes), never an old part under a new validator.
        (void)removeFile(paths.part);
        (void)removeFile(paths.validator);
        if (auto v = validatorOf(r.etag, r.lastModified, r.length))
          if (Error e = replaceFile(paths.validator, formatValidator(*v))) return written(e, fault);
        auto f = File::open(paths.part, File::Write | File::Create | File::Trunc, 0644);
        if (!f.ok()) return written(f.error(), fault);
        out = std::move(*f);
      } else {
        auto f = File::open(paths.part, File::Write | File::Append);
        if (!f.ok()) return written(f.error(), fault);
        out = std::move(*f);
      }
      shifted.base = base;
      shifted.total = total;
      if (o.progress) o.progress->seen(base, total);
      // Each block goes to the file as it comes: what arrived before a cut is on the disk.
      for (;;) {
        auto n = r.read(buf.data(), buf.size());
        if (!n.ok()) return Error::wrap("downloading " + repo + ": ", n.error());
        if (*n == 0) break;
        if (Error e = out.write(buf.data(), *n)) return written(Error::wrap("downloading " + repo + ": ", e), fault);
        rep.got += int64_t(*n);
      }
      if (Error e = out.close()) return written(Error::wrap("downloading " + repo + ": ", e), fault);
    }

    // Whole as far as the transfer can tell: the unpacking proves it, entry by entry.
    Error e = unzip(paths.part, dest, o.stop, o.progress, fault);
    if (!e) {
      rep.how = take == Take::Replace ? FetchReport::How::Downloaded : FetchReport::How::Resumed;
      rep.held = take == Take::Replace ? 0 : part;
      rep.size = fileSize(paths.part);
      if (commit && !renameFile(paths.part, paths.kept)) {
        dropOlderKept(o.downloads, repo, ref);
      } else {
        (void)removeFile(paths.part);
      }
      (void)removeFile(paths.validator);
      return {};
    }
    // Not the archive's fault (a stop, a full disk): the whole part stays, to be unpacked again.
    if (!fault->damaged) return e;
    dropPart();
    if (take == Take::Replace) return e;  // the code host's own archive is broken: for the next build to fetch again
    rep.notes.push_back("the resumed download is damaged (" + e.message() + "): removed, downloading it whole");
    *fault = FetchFault{};
  }
  // Not reached: a second round never resumes, and every way through a round that does not
  // resume returns.
  return Error("downloading " + repo + ": the download could not be resumed");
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

// Reads an entry that is not written (a link, a loose file) to its end, so that its size and
// checksum are checked too.
Error readThrough(const ZipEntry& entry, const std::atomic<bool>* stop, FetchFault* fault) {
  auto in = entry.open();
  if (!in.ok()) return broken(in.error(), fault);
  static thread_local std::string buf(64 * 1024, '\0');
  for (;;) {
    if (halted(stop)) return stoppedErr();
    auto n = (*in)->read(buf.data(), buf.size());
    if (!n.ok()) return broken(n.error(), fault);
    if (*n == 0) return {};
  }
}

}  // namespace

Error unzip(const std::string& archive, const std::string& dest, const std::atomic<bool>* stop,
            FetchProgress* progress, FetchFault* fault) {
  auto z = ZipArchive::open(archive);
  if (!z.ok()) return broken(z.error(), fault);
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
    if (p.empty()) {
      if (!e.isDir())
        if (Error err = readThrough(e, stop, fault)) return err;
      continue;
    }
    // Lexical containment: the joined (and cleaned) path must lie strictly inside the folder.
    if (p.compare(0, root.size() + 1, root + pathSep) != 0)
      return Error(e.name + ": a path outside the folder");
    if (e.isDir()) {
      if (Error err = makeDirs(p, 0755)) return written(err, fault);
      continue;
    }
    if (e.isLink()) {
      if (Error err = readThrough(e, stop, fault)) return err;
      continue;
    }
    if (Error err = makeDirs(dir(p), 0755)) return written(err, fault);
    if (Error err = extract(e, p, 0644 | (e.mode & 0111), stop, progress, fault)) return err;
    if (progress) progress->unpacked(++done, total);
  }
  return {};
}

Error extract(const ZipEntry& entry, const std::string& path, int mode, const std::atomic<bool>* stop,
              FetchProgress* progress, FetchFault* fault) {
  auto in = entry.open();
  if (!in.ok()) return broken(in.error(), fault);
  auto out = File::open(path, File::Write | File::Create | File::Trunc, mode);
  if (!out.ok()) return written(out.error(), fault);
  // One buffer per thread: extract runs once per entry, thousands of times per archive.
  static thread_local std::string buf(256 * 1024, '\0');
  for (;;) {
    if (halted(stop)) return stoppedErr();  // the file is closed by its owner
    auto n = (*in)->read(buf.data(), buf.size());
    if (!n.ok()) return broken(n.error(), fault);
    if (*n == 0) break;
    if (Error e = out->write(buf.data(), *n)) return written(e, fault);
    if (progress) progress->writing();
  }
  if (Error e = out->close()) return written(e, fault);
  if (Error e = setMode(path, mode)) return written(e, fault);
  return {};
}
