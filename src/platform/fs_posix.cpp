// The file system on POSIX systems: descriptors, mkdir, rename, opendir.
#include "platform/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/path.h"
#include "platform/unix.h"

// "op path: words", wrapping the system's own words alone, so that a caller can name them
// without the operation and path ("No space left on device").
static Error sysErr(const char* op, const std::string& p, int err = errno) {
  return Error::wrap(strf("%s %s: ", op, p.c_str()), Error(std::strerror(err)));
}

File::File(File&& o) noexcept : path_(std::move(o.path_)), h_(o.h_) { o.h_ = -1; }
File& File::operator=(File&& o) noexcept {
  if (this != &o) {
    (void)close();
    path_ = std::move(o.path_);
    h_ = o.h_;
    o.h_ = -1;
  }
  return *this;
}
File::~File() { (void)close(); }

bool File::isOpen() const { return h_ >= 0; }

Result<File> File::open(const std::string& path, int flags, int mode) {
  fileStatusWatch(path);
  int f = O_CLOEXEC;
  if ((flags & Read) && (flags & Write)) f |= O_RDWR;
  else if (flags & Write) f |= O_WRONLY;
  else f |= O_RDONLY;
  if (flags & Create) f |= O_CREAT;
  if (flags & Trunc) f |= O_TRUNC;
  if (flags & Append) f |= O_APPEND;
  if (flags & Excl) f |= O_EXCL;
  // Non-blocking for the open alone: a FIFO's open then returns at once (or fails with ENXIO for
  // a writer while no reader is there) instead of waiting for its other end.
  if (flags & Regular) f |= O_NONBLOCK;
  int fd = ::open(path.c_str(), f, mode);
  if (fd < 0) return sysErr("open", path);
  if (flags & Regular) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return Error(strf("open %s: not a regular file", path.c_str()));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  File file;
  file.path_ = path;
  file.h_ = fd;
  return file;
}

Result<File> File::temp(const std::string& folder, const std::string& pattern, int mode) {
  for (int attempt = 0; attempt < 10000; attempt++) {
    auto f = open(join({folder, randomName(pattern)}), Read | Write | Create | Excl, mode);
    if (f.ok()) return f;
    if (errno != EEXIST) return f.error();
  }
  return Error("createtemp " + join({folder, pattern}) + ": too many files of that name");
}

Result<std::string> makeTempDir(const std::string& folder, const std::string& pattern) {
  for (int attempt = 0; attempt < 10000; attempt++) {
    std::string p = join({folder, randomName(pattern)});
    // mkdir never follows a link in the last element: whatever stands there already, a link
    // planted by someone else included, is EEXIST.
    if (::mkdir(p.c_str(), 0700) == 0) return p;
    if (errno != EEXIST) return sysErr("mkdir", p);
  }
  return Error("mkdirtemp " + join({folder, pattern}) + ": too many folders of that name");
}

Result<size_t> File::read(void* buf, size_t n) {
  fileReadWatch(path_, n);
  for (;;) {
    ssize_t r = ::read(int(h_), buf, n);
    if (r >= 0) return size_t(r);
    if (errno != EINTR) return sysErr("read", path_);
  }
}

Result<size_t> File::readAt(void* buf, size_t n, uint64_t off) {
  fileReadWatch(path_, n);
  for (;;) {
    ssize_t r = ::pread(int(h_), buf, n, off_t(off));
    if (r >= 0) return size_t(r);
    if (errno != EINTR) return sysErr("read", path_);
  }
}

Result<uint64_t> File::size() {
  struct stat st;
  if (::fstat(int(h_), &st) != 0) return sysErr("stat", path_);
  return uint64_t(st.st_size);
}

Error File::write(const void* buf, size_t n) {
  const char* p = static_cast<const char*>(buf);
  while (n > 0) {
    ssize_t w = ::write(int(h_), p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return sysErr("write", path_);
    }
    p += w;
    n -= size_t(w);
  }
  return {};
}

Error File::sync() {
  if (::fsync(int(h_)) != 0) return sysErr("sync", path_);
  return {};
}

Error File::close() {
  if (h_ < 0) return {};
  int r = ::close(int(h_));
  h_ = -1;
  if (r != 0) return sysErr("close", path_);
  return {};
}

bool isDir(const std::string& p) {
  fileStatusWatch(p);
  struct stat st;
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool fileExists(const std::string& p) {
  fileStatusWatch(p);
  struct stat st;
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool specialFile(const std::string& p) {
  struct stat st;
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode);
}

Result<std::vector<DirEntry>> listDir(const std::string& p) {
  fileStatusWatch(p);
  DIR* d = ::opendir(p.c_str());
  if (!d) return sysErr("open", p);
  std::vector<DirEntry> out;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    bool dir = false;
    if (e->d_type == DT_DIR) dir = true;
    else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) dir = isDir(join({p, name}));
    out.push_back({std::move(name), dir});
  }
  ::closedir(d);
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return out;
}

// Makes p and its parents; 0 or the errno of the mkdir that failed, whose path goes to *failed.
// The folder itself is tried first and its parents only when one is missing, so that a file in the
// way of a parent is told as the system tells it ("Not a directory").
static int mkdirs(const std::string& p, int mode, std::string* failed) {
  if (isDir(p)) return 0;
  int err = ::mkdir(p.c_str(), mode) == 0 ? 0 : errno;
  if (err == ENOENT) {
    std::string parent = dir(p);
    if (parent != p && parent != "." && parent != "/") {
      if (int e = mkdirs(parent, mode, failed)) return e;
      err = ::mkdir(p.c_str(), mode) == 0 ? 0 : errno;
    }
  }
  if (err == 0 || (err == EEXIST && isDir(p))) return 0;
  *failed = p;
  return err;
}

Error makeDirs(const std::string& p, int mode) {
  if (p.empty()) return Error("mkdir: empty path");
  std::string failed;
  if (int err = mkdirs(p, mode, &failed)) return sysErr("mkdir", failed, err);
  return {};
}

Error replaceFile(const std::string& p, const std::string& data, int mode) {
  // Made with its final mode, so that the umask applies as to any new file.
  auto f = File::temp(dir(p), replaceTempPattern(p), mode);
  if (!f.ok()) return f.error();
  std::string tmp = f->path();
  Error e = f->write(data);
  if (!e) e = f->sync();
  if (!e) e = f->close();
  if (!e && ::rename(tmp.c_str(), p.c_str()) != 0) e = sysErr("rename", tmp);
  if (e) ::unlink(tmp.c_str());
  return e;
}

// Removes the entry name of the folder open as at, and everything below it when it is a folder.
// Folders are opened without following links (O_NOFOLLOW), so a link met on the way is removed
// itself, and one swapped in for a folder meanwhile is not followed either. shown is the path used
// in messages. Goes on past failures and returns the first.
static Error removeAt(int at, const char* name, const std::string& shown) {
  if (::unlinkat(at, name, 0) == 0 || errno == ENOENT) return {};
  if (errno != EISDIR && errno != EPERM) return sysErr("remove", shown);
  int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return sysErr("open", shown);
  DIR* d = ::fdopendir(fd);
  if (!d) {
    Error e = sysErr("open", shown);
    ::close(fd);
    return e;
  }
  Error first;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(std::move(n));
  }
  for (const std::string& n : names) {
    Error e = removeAt(::dirfd(d), n.c_str(), shown + "/" + n);
    if (e && !first) first = std::move(e);
  }
  ::closedir(d);
  if (::unlinkat(at, name, AT_REMOVEDIR) != 0 && errno != ENOENT && !first) first = sysErr("remove", shown);
  return first;
}

Error removeTree(const std::string& p) {
  if (p.empty()) return Error("remove: empty path");
  return removeAt(AT_FDCWD, p.c_str(), p);
}

Error removeFile(const std::string& p) {
  if (::unlink(p.c_str()) != 0) return sysErr("remove", p);
  return {};
}

Error renameFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return sysErr("rename", from);
  return {};
}

Result<int64_t> modifiedTime(const std::string& p) {
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return sysErr("stat", p);
  return int64_t(st.st_mtime);
}

// The process's umask, read without changing it: umask(2) can only set it, and setting it even
// for a moment would give files that other threads make meanwhile the wrong mode. Linux shows
// it in /proc/self/status; elsewhere it is read the racy way, under a lock of our own.
static mode_t currentUmask() {
  if (auto st = readFile("/proc/self/status"); st.ok()) {
    size_t at = st->find("\nUmask:");
    if (at != std::string::npos) {
      size_t i = at + 7;
      while (i < st->size() && ((*st)[i] == ' ' || (*st)[i] == '\t')) i++;
      mode_t m = 0;
      bool any = false;
      for (; i < st->size() && (*st)[i] >= '0' && (*st)[i] <= '7'; i++, any = true) m = m * 8 + mode_t((*st)[i] - '0');
      if (any) return m & 0777;
    }
  }
  static std::mutex mu;
  std::lock_guard<std::mutex> lock(mu);
  mode_t m = ::umask(077);
  ::umask(m);
  return m;
}

Error setMode(const std::string& p, int mode) {
  if (::chmod(p.c_str(), mode_t(mode) & ~currentUmask()) != 0) return sysErr("chmod", p);
  return {};
}

std::string absolute(const std::string& p) {
  if (!p.empty() && p[0] == '/') return clean(p);
  char buf[4096];
  if (!::getcwd(buf, sizeof buf)) return clean(p);
  return join({buf, p});
}

Result<std::string> readLink(const std::string& p) {
  fileStatusWatch(p);
  // A target is at most PATH_MAX bytes on Linux; a longer answer means the link grew meanwhile.
  std::string buf(4096, '\0');
  ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size());
  if (n < 0) return sysErr("readlink", p);
  if (size_t(n) == buf.size()) return Error("readlink " + p + ": the target is too long");
  buf.resize(size_t(n));
  return buf;
}

std::string resolved(const std::string& p) {
  std::string a = absolute(p);
  // The longest leading part that resolves; the rest, not there yet, follows it as written.
  std::string rest;
  for (std::string head = a;;) {
    if (char* r = ::realpath(head.c_str(), nullptr)) {
      std::string out = r;
      std::free(r);
      return rest.empty() ? out : join({out, rest});
    }
    std::string up = dir(head);
    if (up == head) return a;
    rest = rest.empty() ? base(head) : join({base(head), rest});
    head = up;
  }
}

Error probeWritable(const std::string& p) {
  if (p.empty()) return Error(std::strerror(ENOENT));
  std::string failed;
  if (int err = mkdirs(p, 0755, &failed)) return Error(std::strerror(err));
  for (int attempt = 0; attempt < 100; attempt++) {
    std::string probe = join({p, randomName(".recomp-probe-*.tmp")});
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return Error(std::strerror(errno));
    }
    ::close(fd);
    if (::unlink(probe.c_str()) != 0) return Error(std::strerror(errno));
    return {};
  }
  return Error(std::strerror(EEXIST));
}

Result<Volume> systemVolume(const std::string& p) {
  struct statvfs sv;
  if (::statvfs(p.c_str(), &sv) != 0) return sysErr("statvfs", p);
  Volume v;
  // f_bavail: what an unprivileged user may still write; the blocks kept for the superuser are
  // not the player's.
  v.free = uint64_t(sv.f_bavail) * uint64_t(sv.f_frsize);
  std::string real = absolute(p);
  if (char* r = ::realpath(p.c_str(), nullptr)) {
    real = r;
    std::free(r);
  }
  if (auto table = readFile("/proc/self/mountinfo"); table.ok()) v.path = mountPointIn(*table, real);
  if (v.path.empty()) {
    // Without the table: up the folders while they stay on the same device.
    struct stat st;
    if (::stat(real.c_str(), &st) != 0) return sysErr("stat", real);
    v.path = real;
    while (v.path != "/") {
      std::string parent = dir(v.path);
      struct stat up;
      if (::stat(parent.c_str(), &up) != 0 || up.st_dev != st.st_dev) break;
      v.path = parent;
    }
  }
  return v;
}

uint64_t treeBytes(const std::string& p) {
  uint64_t total = 0;
  std::vector<std::string> todo{p};
  while (!todo.empty()) {
    std::string d = std::move(todo.back());
    todo.pop_back();
    Fd fd(::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd) continue;
    DIR* list = ::fdopendir(fd.get());
    if (!list) continue;
    int dfd = fd.release();  // closedir closes it
    while (dirent* e = ::readdir(list)) {
      std::string_view name = e->d_name;
      if (name == "." || name == "..") continue;
      struct stat st;
      if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISDIR(st.st_mode)) todo.push_back(join({d, name}));
      else if (S_ISREG(st.st_mode)) total += uint64_t(st.st_size);
    }
    ::closedir(list);
  }
  return total;
}
