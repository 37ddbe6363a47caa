// Temporary folders and small file helpers for tests.
#include "support/tmp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "base/path.h"
#include "platform/dirs.h"
#include "platform/fs.h"

TempDir::TempDir() {
  std::random_device rd;
  for (;;) {
    path_ = join({tempDir(), "recomp-test-" + std::to_string(rd() % 1000000000u)});
    if (!isDir(path_)) break;
  }
  Error e = makeDirs(path_, 0755);
  EXPECT_FALSE(e) << e.message();
}

TempDir::~TempDir() { removeAll(path_); }

std::string TempDir::operator/(const std::string& rel) const { return join({path_, rel}); }

OwnTemp::OwnTemp() {
  for (const char* v : {"TMPDIR", "TMP", "TEMP"}) old_.push_back({v, getEnv(v)});
  for (const char* v : {"TMPDIR", "TMP", "TEMP"}) setEnv(v, dir_.path());
}

OwnTemp::~OwnTemp() {
  for (auto& [k, v] : old_) {
    if (v.empty()) unsetEnv(k);
    else setEnv(k, v);
  }
}

std::vector<std::string> OwnTemp::leftovers() const {
  std::vector<std::string> out;
  auto l = listDir(dir_.path());
  if (l.ok())
    for (auto& e : *l)
      if (!(e.dir && e.name.rfind("recomp-test-", 0) == 0)) out.push_back(e.name);  // the test's own TempDirs
  return out;
}

void put(const std::string& path, const std::string& data) {
  Error e = makeDirs(dir(path), 0755);
  ASSERT_FALSE(e) << e.message();
  e = writeFile(path, data, 0644);
  ASSERT_FALSE(e) << e.message();
}

std::string slurp(const std::string& path) {
  auto r = readFile(path);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
  return r.ok() ? *r : std::string();
}

void putSized(const std::string& path, uint64_t size) {
  put(path);
  std::error_code ec;
  std::filesystem::resize_file(std::filesystem::u8path(path), size, ec);
  ASSERT_FALSE(ec) << path << ": " << ec.message();
}
