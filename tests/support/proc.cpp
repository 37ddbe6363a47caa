// Tool paths, scoped environment variables and the probe tool's report, for tests.
#include "support/proc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/launchers.h"
#include "core/os.h"
#include "core/path.h"
#include "platform/dirs.h"

// Under Wine the build's Unix paths are reached through the Z: drive.
static std::string hostPath(std::string p) {
  if (windows && !p.empty() && p[0] == '/') p = "Z:" + p;
  return p;
}

std::string toolPath(const std::string& name) { return join({hostPath(TOOLS_DIR), name + (windows ? ".exe" : "")}); }

std::string fixturePath(const std::string& rel) { return join({hostPath(FIXTURES_DIR), rel}); }

std::optional<std::string> tsanOptionsForACrashBox() {
  if (!hasEnv("TSAN_OPTIONS")) return std::nullopt;
  return getEnv("TSAN_OPTIONS") + ":report_signal_unsafe=0";
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  if (hasEnv(name_)) old_ = getEnv(name_);
  if (value) setEnv(name_, *value);
  else unsetEnv(name_);
}

void waitForStartsToEnd() {
  for (int i = 0; i < 6000 && startsUnderWay() > 0; i++) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

ScopedEnv::~ScopedEnv() {
  // A program started in this scope may still be starting with the environment.
  waitForStartsToEnd();
  if (old_) setEnv(name_, *old_);
  else unsetEnv(name_);
}

PathFirst::PathFirst(const std::string& folder)
    : env_("PATH", folder + (windows ? ";" : ":") + getEnv("PATH")) {}

std::string installTool(const std::string& tool, const std::string& folder, const std::string& name) {
  std::string to = join({folder, name + (windows ? ".exe" : "")});
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::u8path(folder), ec);
  std::filesystem::copy_file(std::filesystem::u8path(toolPath(tool)), std::filesystem::u8path(to),
                             std::filesystem::copy_options::overwrite_existing, ec);
  EXPECT_FALSE(ec) << "copying " << tool << " to " << to << ": " << ec.message();
  return to;
}

Report parseReport(const std::string& text) {
  Report r;
  size_t from = 0;
  while (from < text.size()) {
    size_t nl = text.find('\n', from);
    std::string line = text.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
    from = nl == std::string::npos ? text.size() : nl + 1;
    if (line == "end") break;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    r.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return r;
}

std::vector<std::string> values(const Report& r, const std::string& key) {
  std::vector<std::string> out;
  for (auto& [k, v] : r)
    if (k == key) out.push_back(v);
  return out;
}

std::string value(const Report& r, const std::string& key) {
  auto v = values(r, key);
  EXPECT_EQ(v.size(), 1u) << "report key " << key;
  return v.size() == 1 ? v[0] : "";
}
