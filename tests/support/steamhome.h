// A Steam installation of a test's own, where the installer's search for Steam finds it first:
// on Linux the native folder ~/.local/share/Steam of a home folder of its own (HOME pointed at it
// while it lives); on Windows the folder that HKCU\Software\Valve\Steam\SteamPath names in the real
// registry, written with forward slashes as Steam writes it (the old value put back at the end).
// And Steam's record of its running process, where the installer looks for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class FakeSteam {
 public:
  // The installation goes into folder (made as needed); nothing is made in it yet.
  explicit FakeSteam(const std::string& folder);
  ~FakeSteam();
  FakeSteam(const FakeSteam&) = delete;
  FakeSteam& operator=(const FakeSteam&) = delete;

  // Steam's root as the installer's search finds it (on Windows with the registry's forward
  // slashes).
  const std::string& root() const { return root_; }
  // The folder of an account's files: root/userdata/ACCOUNT/config.
  std::string config(const std::string& account) const;
  // Steam's record of its running process names pid (Linux: ~/.steam/steam.pid; Windows: the
  // DWORD pid of HKCU\Software\Valve\Steam\ActiveProcess, as Steam leaves it); 0 as Steam leaves it
  // when it has exited.
  void runningAs(int64_t pid);
  // Steam's root no longer where the search looks (the registry value or the folder removed).
  void uninstall();

  struct Saved;

 private:
  std::string root_;
  std::unique_ptr<Saved> saved_;
};
