// The file system as the installer uses it: an owned open file, folders with parents, whole-file
// reads and writes, listings, permissions. One implementation per system (fs_posix, fs_windows);
// the Windows one takes UTF-8 paths, uses the wide API and the \\?\ form so long paths work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

// A move-only owner of an open file; closed by its destructor when not closed before.
class File {
 public:
  // Regular: only a regular file is opened. Anything else (a FIFO, a socket, a device) is refused
  // without waiting: opening a FIFO waits for its other end, and reading a device may never end.
  enum : int { Read = 1, Write = 2, Create = 4, Trunc = 8, Append = 16, Excl = 32, Regular = 64 };

  File() = default;
  File(File&& o) noexcept;
  File& operator=(File&& o) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Opens path with the flags above; mode is the permission of a file that is created.
  static Result<File> open(const std::string& path, int flags, int mode = 0644);
  // A new file in folder, named from pattern with its last "*" replaced by a random number,
  // created exclusively for reading and writing with mode (less the umask).
  static Result<File> temp(const std::string& folder, const std::string& pattern, int mode = 0600);

  bool isOpen() const;
  const std::string& path() const { return path_; }
  // Reads up to n bytes; 0 at the end of the file.
  Result<size_t> read(void* buf, size_t n);
  // Reads up to n bytes at offset off; 0 at the end of the file. Do not mix with read/write on the
  // same File: Windows moves the file position, POSIX does not.
  Result<size_t> readAt(void* buf, size_t n, uint64_t off);
  // The file's size in bytes.
  Result<uint64_t> size();
  // Writes all n bytes or fails.
  Error write(const void* buf, size_t n);
  Error write(const std::string& s) { return write(s.data(), s.size()); }
  // Flushes the file's data to the disk.
  Error sync();
  Error close();

 private:
  std::string path_;
  intptr_t h_ = -1;  // a descriptor, or a HANDLE on Windows
};

bool isDir(const std::string& p);       // exists and is a folder (links followed)
bool fileExists(const std::string& p);  // exists and is not a folder (links followed)
// Exists (links followed) and is neither a regular file nor a folder: a FIFO, a socket, a device.
bool specialFile(const std::string& p);

// For tests: while watch is set (not empty), isDir, fileExists, listDir, File::open (and so every
// read, write and replacement of a file) and term::lookPath call it first with their path (a
// program's name for lookPath), on the calling thread. It may count the call, note the thread, or hold the call up as a
// dead mount does. An empty function ends that. Any thread.
void watchFileStatus(std::function<void(const std::string&)> watch);
// Runs the watch, if one is set (the systems' isDir, fileExists and listDir do so first).
void fileStatusWatch(const std::string& p);
// For tests: while watch is set (not empty), File::read and File::readAt call it first with the
// file's path and the number of bytes asked for, on the calling thread. It may count the bytes, or
// hold the read up as a slow disc does. An empty function ends that. Any thread.
void watchFileReads(std::function<void(const std::string&, size_t)> watch);
// Runs the read watch, if one is set (the systems' File::read and File::readAt do so first).
void fileReadWatch(const std::string& p, size_t n);

struct DirEntry {
  std::string name;
  bool dir = false;
};
// The entries of a folder ("." and ".." left out), sorted by name in byte order.
Result<std::vector<DirEntry>> listDir(const std::string& p);

Error makeDirs(const std::string& p, int mode = 0755);
// A new folder in folder, named from pattern with its last "*" replaced by a random number, for
// this process alone: made exclusively (never an existing folder, nor through a link planted
// at its name) with mode 0700. The caller removes it (removeTree).
Result<std::string> makeTempDir(const std::string& folder, const std::string& pattern);
// Removes p and everything in it; links are removed, never followed.
Error removeTree(const std::string& p);
// The whole of the regular file p (anything else is refused, see File::Regular).
Result<std::string> readFile(const std::string& p);
// Creates or truncates p and writes data.
Error writeFile(const std::string& p, const std::string& data, int mode = 0644);
// Writes data to a new file beside p and renames it over p, so that p is never left half written.
// The new file is named from replaceTempPattern(p) and made with mode (less the umask).
Error replaceFile(const std::string& p, const std::string& data, int mode = 0644);
// pattern with its last "*" (or its end) replaced by a random number of ten digits. The fixed
// width keeps such names equally long, so that a path shown cut to a width (the sample library of
// the screenshot mode) is cut at the same place in every run.
std::string randomName(const std::string& pattern);
// ".NAME.*.tmp" for a p whose last element is NAME: the temporary files of replaceFile, "*" being
// a number unique among them.
std::string replaceTempPattern(const std::string& p);
// Removes the temporary files that replaceFile of p left beside it when it was killed before its
// rename: files (never folders) named by replaceTempPattern(p) with a number for "*". A
// replaceFile of p running at the same time in another process loses its write.
void removeReplaceLeftovers(const std::string& p);
Error removeFile(const std::string& p);
// Renames the file from to the name to, replacing a file of that name; both in one folder (or at
// least on one volume).
Error renameFile(const std::string& from, const std::string& to);
// When the file or folder p was last written, in Unix seconds.
Result<int64_t> modifiedTime(const std::string& p);
// Sets p's permissions to mode less the process's umask, as creating it with mode would.
Error setMode(const std::string& p, int mode);
// The absolute form of a path (made from the current folder), cleaned.
std::string absolute(const std::string& p);
// The target of the symbolic link p, as written in the link (it may be relative to the link's
// folder). An error when p is not a link or cannot be read; always one on Windows, where the
// installer reads no link.
Result<std::string> readLink(const std::string& p);
// The absolute, clean form of p with every link in it resolved (symbolic links; on Windows
// junctions too): where a write into p lands. The part of p that does not exist yet is kept as
// written after the resolved part that does; a part that cannot be read is kept as written too.
// Reads the file system: never on the UI thread.
std::string resolved(const std::string& p);

// Proves that files can be made in folder p: makes it with its parents (0755), then creates a file
// of a unique name there (".recomp-probe-*.tmp") and removes it at once. The error's text is the
// system's own words ("Permission denied"), without an operation or a path. The probe is never
// left behind, unless the system refuses to remove it - and that refusal is then the error.
Error probeWritable(const std::string& p);

// A volume as the free-space check sees it.
struct Volume {
  std::string path;   // where it is mounted ("/home"), or its root ("D:\")
  uint64_t free = 0;  // the bytes that this user may still write there
};
// The volume that holds the existing path p: the system's answer, or the fake's while one is set.
Result<Volume> volumeOf(const std::string& p);
// The system's answer alone.
Result<Volume> systemVolume(const std::string& p);
// For tests: while fake is set (not empty), volumeOf answers with it instead of the system; an
// empty function ends that. Any thread.
void fakeVolumes(std::function<Result<Volume>(const std::string&)> fake);
// The bytes that the files under folder p hold, by the sizes their folders list; links are neither
// followed nor counted; 0 when p does not exist. A folder that cannot be read counts as empty.
uint64_t treeBytes(const std::string& p);
// A field of a Linux mount table (/proc/self/mounts, mountinfo) with the kernel's octal escapes
// ("\040" for a space, "\134" for a backslash) undone.
std::string unescapeMount(std::string_view field);
// The mount point that holds the absolute, link-free path in a mount table in the form of Linux's
// /proc/self/mountinfo (the fifth field of each line, with its octal escapes such as "\040"
// undone): the longest that is path or one of its parents; "" when none is.
std::string mountPointIn(std::string_view mountinfo, std::string_view path);
