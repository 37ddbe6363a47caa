// The file system on Windows: wide-character calls on \\?\ paths, so names outside ASCII and
// paths longer than MAX_PATH both work.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "base/path.h"
#include "platform/fs.h"
#include "platform/win.h"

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

bool File::isOpen() const { return h_ != -1; }

Result<File> File::open(const std::string& path, int flags, int mode) {
  fileStatusWatch(path);
  DWORD access = 0;
  if (flags & Read) access |= GENERIC_READ;
  if (flags & Append) access |= FILE_APPEND_DATA;
  else if (flags & Write) access |= GENERIC_WRITE;
  DWORD disp = OPEN_EXISTING;
  if ((flags & Create) && (flags & Excl)) disp = CREATE_NEW;
  else if ((flags & Create) && (flags & Trunc)) disp = CREATE_ALWAYS;
  else if (flags & Create) disp = OPEN_ALWAYS;
  else if (flags & Trunc) disp = TRUNCATE_EXISTING;
  // Only the owner-write bit has a meaning here: without it the new file is read-only.
  DWORD attrs = (mode & 0200) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
  HANDLE h = CreateFileW(longPath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, disp, attrs, nullptr);
  if (h == INVALID_HANDLE_VALUE) return winErr("open", path);
  File f;
  f.path_ = path;
  f.h_ = reinterpret_cast<intptr_t>(h);
  // A pipe or a character device is no file of the disk.
  if ((flags & Regular) && GetFileType(h) != FILE_TYPE_DISK) return Error("open " + path + ": not a regular file");
  return f;
}

Result<File> File::temp(const std::string& folder, const std::string& pattern, int mode) {
  // Only the owner-write bit has a meaning here, and a temporary file must stay writable while
  // it is filled: replaceFile sets a read-only mode after closing it.
  (void)mode;
  for (int attempt = 0; attempt < 10000; attempt++) {
    std::string path = join({folder, randomName(pattern)});
    HANDLE h = CreateFileW(longPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      File f;
      f.path_ = path;
      f.h_ = reinterpret_cast<intptr_t>(h);
      return f;
    }
    DWORD e = GetLastError();
    if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) return winErr("open", path, e);
  }
  return Error("createtemp " + join({folder, pattern}) + ": too many files of that name");
}

Result<std::string> makeTempDir(const std::string& folder, const std::string& pattern) {
  for (int attempt = 0; attempt < 10000; attempt++) {
    std::string path = join({folder, randomName(pattern)});
    // Fails on anything already there, a link or junction included. The temporary folder is the
    // user's own, so the folder's default security is already private.
    if (CreateDirectoryW(longPath(path).c_str(), nullptr)) return path;
    DWORD e = GetLastError();
    if (e != ERROR_ALREADY_EXISTS && e != ERROR_FILE_EXISTS) return winErr("mkdir", path, e);
  }
  return Error("mkdirtemp " + join({folder, pattern}) + ": too many folders of that name");
}

Result<size_t> File::read(void* buf, size_t n) {
  fileReadWatch(path_, n);
  DWORD got = 0;
  DWORD want = DWORD(std::min<size_t>(n, 1u << 30));
  if (!ReadFile(reinterpret_cast<HANDLE>(h_), buf, want, &got, nullptr)) {
    DWORD e = GetLastError();
    if (e == ERROR_BROKEN_PIPE || e == ERROR_HANDLE_EOF) return size_t(0);
    return winErr("read", path_, e);
  }
  return size_t(got);
}

Result<size_t> File::readAt(void* buf, size_t n, uint64_t off) {
  fileReadWatch(path_, n);
  // An offset in OVERLAPPED works on a synchronous handle too; the file position is moved, which
  // nothing here relies on.
  OVERLAPPED ov{};
  ov.Offset = DWORD(off & 0xffffffffu);
  ov.OffsetHigh = DWORD(off >> 32);
  DWORD got = 0;
  DWORD want = DWORD(std::min<size_t>(n, 1u << 30));
  if (!ReadFile(reinterpret_cast<HANDLE>(h_), buf, want, &got, &ov)) {
    DWORD e = GetLastError();
    if (e == ERROR_HANDLE_EOF) return size_t(0);
    return winErr("read", path_, e);
  }
  return size_t(got);
}

Result<uint64_t> File::size() {
  LARGE_INTEGER sz;
  if (!GetFileSizeEx(reinterpret_cast<HANDLE>(h_), &sz)) return winErr("stat", path_);
  return uint64_t(sz.QuadPart);
}

Error File::write(const void* buf, size_t n) {
  const char* p = static_cast<const char*>(buf);
  while (n > 0) {
    DWORD put = 0;
    DWORD chunk = DWORD(std::min<size_t>(n, 1u << 30));
    if (!WriteFile(reinterpret_cast<HANDLE>(h_), p, chunk, &put, nullptr)) return winErr("write", path_);
    p += put;
    n -= put;
  }
  return {};
}

Error File::sync() {
  if (!FlushFileBuffers(reinterpret_cast<HANDLE>(h_))) return winErr("sync", path_);
  return {};
}

Error File::close() {
  if (h_ == -1) return {};
  BOOL ok = CloseHandle(reinterpret_cast<HANDLE>(h_));
  h_ = -1;
  if (!ok) return winErr("close", path_);
  return {};
}

static DWORD attributes(const std::string& p) {
  if (p.empty()) return INVALID_FILE_ATTRIBUTES;
  return GetFileAttributesW(longPath(p).c_str());
}

bool isDir(const std::string& p) {
  fileStatusWatch(p);
  DWORD a = attributes(p);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool fileExists(const std::string& p) {
  fileStatusWatch(p);
  DWORD a = attributes(p);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool specialFile(const std::string& p) {
  // A folder of a Windows file system holds no FIFO or socket; only a device answers so.
  DWORD a = attributes(p);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DEVICE);
}

Result<std::vector<DirEntry>> listDir(const std::string& p) {
  fileStatusWatch(p);
  std::wstring pattern = longPath(p) + L"\\*";
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(pattern.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return winErr("open", p);
  std::vector<DirEntry> out;
  do {
    std::string name = fromWide(fd.cFileName);
    if (name == "." || name == "..") continue;
    out.push_back({std::move(name), (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return out;
}

// Makes p and its parents; 0 or the error of the call that failed, whose path goes to *failed.
static DWORD mkdirs(const std::string& p, std::string* failed) {
  if (isDir(p)) return 0;
  std::string parent = dir(p);
  if (parent != p && parent != "." && !(parent.size() == 3 && parent[1] == ':')) {
    if (DWORD e = mkdirs(parent, failed)) return e;
  }
  if (!CreateDirectoryW(longPath(p).c_str(), nullptr)) {
    DWORD e = GetLastError();
    if (e == ERROR_ALREADY_EXISTS && isDir(p)) return 0;
    *failed = p;
    return e;
  }
  return 0;
}

Error makeDirs(const std::string& p, int mode) {
  (void)mode;  // folders have no permission bits here
  if (p.empty()) return Error("mkdir: empty path");
  std::string failed;
  if (DWORD e = mkdirs(p, &failed)) return winErr("mkdir", failed, e);
  return {};
}

Error replaceFile(const std::string& p, const std::string& data, int mode) {
  auto f = File::temp(dir(p), replaceTempPattern(p), mode);
  if (!f.ok()) return f.error();
  std::string tmp = f->path();
  Error e = f->write(data);
  if (!e) e = f->sync();
  if (!e) e = f->close();
  if (!e) e = setMode(tmp, mode);
  // While another program holds p open, even for reading and sharing it fully (a virus scanner, a
  // second copy of the installer reading its state), the rename is refused (ERROR_ACCESS_DENIED;
  // Wine alike). Such holds are brief: the rename is tried again for up to two seconds, unless
  // p is marked read-only, which no waiting changes.
  for (int waited = 0, step = 1; !e;) {
    if (MoveFileExW(longPath(tmp).c_str(), longPath(p).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      break;
    DWORD why = GetLastError();
    bool held = why == ERROR_SHARING_VIOLATION || why == ERROR_LOCK_VIOLATION || why == ERROR_ACCESS_DENIED;
    DWORD attrs = GetFileAttributesW(longPath(p).c_str());
    if (!held || waited >= 2000 || (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY))) {
      e = winErr("rename", tmp, why);
      break;
    }
    Sleep(DWORD(step));
    waited += step;
    step = std::min(step * 2, 50);
  }
  if (e) DeleteFileW(longPath(tmp).c_str());
  return e;
}

// Removes w (shown as p in messages) with what it holds. A link or junction (a reparse point) is
// removed itself, never entered. A read-only file or folder loses that mark first: the tree is
// ours to remove. Goes on past failures and returns the first.
static Error removeW(const std::wstring& w, const std::string& p, DWORD attrs) {
  if (attrs & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(w.c_str(), attrs & ~DWORD(FILE_ATTRIBUTE_READONLY));
  Error first;
  if ((attrs & FILE_ATTRIBUTE_DIRECTORY) && !(attrs & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((w + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        std::wstring n = fd.cFileName;
        if (n == L"." || n == L"..") continue;
        Error e = removeW(w + L"\\" + n, p + "\\" + fromWide(n), fd.dwFileAttributes);
        if (e && !first) first = std::move(e);
      } while (FindNextFileW(h, &fd));
      FindClose(h);
    }
  }
  BOOL ok = (attrs & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(w.c_str()) : DeleteFileW(w.c_str());
  if (!ok) {
    DWORD e = GetLastError();
    if (e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND && !first) first = winErr("remove", p, e);
  }
  return first;
}

Error removeTree(const std::string& p) {
  if (p.empty()) return Error("remove: empty path");
  std::wstring w = longPath(p);
  DWORD a = GetFileAttributesW(w.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) {
    DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return {};
    return winErr("remove", p, e);
  }
  return removeW(w, p, a);
}

Result<std::string> readLink(const std::string& p) {
  return Error("readlink " + p + ": links are not read on Windows");
}

Error removeFile(const std::string& p) {
  if (!DeleteFileW(longPath(p).c_str())) return winErr("remove", p);
  return {};
}

Error renameFile(const std::string& from, const std::string& to) {
  if (!MoveFileExW(longPath(from).c_str(), longPath(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return winErr("rename", from);
  return {};
}

Result<int64_t> modifiedTime(const std::string& p) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!GetFileAttributesExW(longPath(p).c_str(), GetFileExInfoStandard, &d)) return winErr("stat", p);
  // 100-nanosecond steps since 1601-01-01.
  uint64_t t = (uint64_t(d.ftLastWriteTime.dwHighDateTime) << 32) | d.ftLastWriteTime.dwLowDateTime;
  return int64_t(t / 10000000) - int64_t(11644473600);
}

Error setMode(const std::string& p, int mode) {
  std::wstring w = longPath(p);
  DWORD a = GetFileAttributesW(w.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return winErr("chmod", p);
  DWORD n = (mode & 0200) ? (a & ~DWORD(FILE_ATTRIBUTE_READONLY)) : (a | FILE_ATTRIBUTE_READONLY);
  if (n == 0) n = FILE_ATTRIBUTE_NORMAL;
  if (n != a && !SetFileAttributesW(w.c_str(), n)) return winErr("chmod", p);
  return {};
}

std::string absolute(const std::string& p) {
  std::wstring w = toWide(clean(p));
  DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
  if (n == 0) return clean(p);
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(w.c_str(), n, full.data(), nullptr);
  full.resize(n);
  return clean(fromWide(full));
}

Error probeWritable(const std::string& p) {
  if (p.empty()) return Error(sysText(ERROR_PATH_NOT_FOUND));
  std::string failed;
  if (DWORD e = mkdirs(p, &failed)) return Error(sysText(e));
  for (int attempt = 0; attempt < 100; attempt++) {
    std::string probe = join({p, randomName(".recomp-probe-*.tmp")});
    std::wstring w = longPath(probe);
    // Deleted by the system when its handle closes, even if this process ends first. Asking for
    // that needs the right to delete it, which the build needs as well.
    HANDLE h = CreateFileW(w.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD e = GetLastError();
      if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) continue;
      return Error(sysText(e));
    }
    CloseHandle(h);
    if (GetFileAttributesW(w.c_str()) != INVALID_FILE_ATTRIBUTES && !DeleteFileW(w.c_str()))
      return Error(sysText(GetLastError()));
    return {};
  }
  return Error(sysText(ERROR_FILE_EXISTS));
}

// "C:\" for "\\?\C:\", "\\host\share\" for "\\?\UNC\host\share\": the form a player knows.
static std::string plainPath(std::wstring w) {
  if (w.rfind(L"\\\\?\\UNC\\", 0) == 0) w = L"\\\\" + w.substr(8);
  else if (w.rfind(L"\\\\?\\", 0) == 0) w = w.substr(4);
  return fromWide(w);
}

// The final path of an existing file or folder, links and junctions followed, in the plain form
// ("C:\...", "\\host\share\..."); "" when it cannot be opened or asked.
static std::string finalPath(const std::string& p) {
  // No access asked for: a folder the user cannot read still tells where it is.
  Handle h(CreateFileW(longPath(p).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h) return "";
  std::wstring w(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetFinalPathNameByHandleW(h.get(), w.data(), DWORD(w.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return "";
    if (n < w.size()) {
      w.resize(n);
      break;
    }
    w.resize(n + 1);
  }
  return clean(plainPath(w));
}

std::string resolved(const std::string& p) {
  std::string a = absolute(driveRoot(p));
  // The longest leading part that resolves; the rest, not there yet, follows it as written.
  std::string rest;
  for (std::string head = a;;) {
    if (std::string f = finalPath(head); !f.empty()) return rest.empty() ? f : join({f, rest});
    std::string up = dir(head);
    if (up == head) return a;
    rest = rest.empty() ? base(head) : join({base(head), rest});
    head = up;
  }
}

Result<Volume> systemVolume(const std::string& p) {
  std::wstring w = longPath(p);
  // The volume's path is never longer than the path it holds (plus a closing backslash).
  std::wstring vol(w.size() + 2, L'\0');
  if (!GetVolumePathNameW(w.c_str(), vol.data(), DWORD(vol.size()))) return winErr("volume", p);
  vol.resize(wcslen(vol.c_str()));
  Volume v;
  ULARGE_INTEGER avail;
  // The space this user may use: disk quotas count.
  if (!GetDiskFreeSpaceExW(vol.c_str(), &avail, nullptr, nullptr) &&
      !GetDiskFreeSpaceExW(toWide(plainPath(vol)).c_str(), &avail, nullptr, nullptr))
    return winErr("free space", p);
  v.free = avail.QuadPart;
  v.path = plainPath(vol);
  return v;
}

uint64_t treeBytes(const std::string& p) {
  uint64_t total = 0;
  std::vector<std::string> todo{p};
  while (!todo.empty()) {
    std::string d = std::move(todo.back());
    todo.pop_back();
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileExW((longPath(d) + L"\\*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr,
                                FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) continue;
    do {
      std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      // Links and junctions are not followed; what they point at is not this folder's.
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) todo.push_back(join({d, fromWide(name)}));
      else total += (uint64_t(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  return total;
}
