// Temporary folders and small file helpers for tests.
#include "support/tmp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "core/path.h"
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

void removeAll(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::u8path(path), ec);
}
