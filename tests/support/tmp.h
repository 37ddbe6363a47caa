// Test helpers: a temporary folder removed with everything in it when the test ends, and small
// file helpers over the installer's own file layer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A fresh folder under the system's temporary folder; removed (recursively) on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() joined with a relative name (slashes allowed).
  std::string operator/(const std::string& rel) const;

 private:
  std::string path_;
};

// Points the system's temporary folder (TMPDIR, TMP, TEMP) at a fresh one while it lives, so
// that leftovers of a test (and only of that test) can be seen.
class OwnTemp {
 public:
  OwnTemp();
  ~OwnTemp();
  OwnTemp(const OwnTemp&) = delete;
  OwnTemp& operator=(const OwnTemp&) = delete;
  // Everything there but the test's own TempDirs: the installer keeps nothing in the system's
  // temporary folder (its downloads go to the build root's downloads folder).
  std::vector<std::string> leftovers() const;

 private:
  TempDir dir_;
  std::vector<std::pair<std::string, std::string>> old_;
};

// Writes a file, making its folders; fails the test on error.
void put(const std::string& path, const std::string& data = "");
// A file of size zero bytes, made by moving its end there (sparse where the file system can): a
// large file that costs no time to write. Fails the test on error.
void putSized(const std::string& path, uint64_t size);
// The whole file; fails the test when it cannot be read.
std::string slurp(const std::string& path);
// Removes a file or a folder tree; silent.
void removeAll(const std::string& path);
