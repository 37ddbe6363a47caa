// Which of the releases that the manifest knows (game.variants) a game folder holds: the files
// they name, looked up without regard to case, each read once and hashed, and the digests
// compared with every release.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Variant;

// The figures of a check under way and its stop, shared between its task and the UI thread.
struct CopyProgress {
  std::atomic<uint64_t> done{0};   // bytes read and hashed so far
  std::atomic<uint64_t> total{0};  // bytes of the files found, set before the first read
  std::atomic<bool> stop{false};   // set when a newer check replaces this one
};

struct CopyAnswer {
  enum class Is { known, unknown, stopped, failed };
  Is is = Is::stopped;
  // known: the release's name.
  std::string release;
  // unknown: the file that differs from every known release, relative to the folder with the
  // system's separators, its name as found on disk (a missing one as the manifest writes it).
  std::string differs;
  // failed: why no file could be hashed (the system's hash would not start).
  std::string why;
};

// The check of dir against variants, on a background task: it reads the files, so it may take as
// long as the disc does. The files that any release names are the union of their keys; a file
// that is missing, is not a regular file or cannot be read to its end matches no release. Known
// is the first release (in the manifest's order) all of whose files match. Otherwise the file
// named is the first (by the releases' order, then their keys') that matches no release; when
// each file matches some release but no release matches them all, the first differing file of
// the release that matches most of them. progress.stop is seen before every read of at most
// readSize bytes: a stopped check ends within one read and answers stopped.
CopyAnswer identifyCopy(const std::vector<Variant>& variants, const std::string& dir, CopyProgress& progress);
inline constexpr size_t readSize = 256 * 1024;

// The file at rel ("/" separated, relative) inside dir found without regard to case: for each
// element the entry written so when the folder holds one, else the first (in byte order) whose
// lower-cased name is the same; the last element is never a folder. The relative path as found,
// with the system's separators; "" when there is none.
std::string findNoCase(const std::string& dir, std::string_view rel);
