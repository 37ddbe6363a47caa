// Drives of a given type in the Wine prefix the Windows tests run in, made through Wine's mount
// manager as its configuration tool makes them: the type goes into HKLM\Software\Wine\Drives and
// the drive's link into the prefix's dosdevices folder, both undone when the owner ends. Windows
// builds only; for use under Wine alone (underWine()).
#pragma once

#include <string>

class WineDrive {
 public:
  // Drive letter (a to z) of type (DRIVE_CDROM, DRIVE_REMOVABLE, DRIVE_FIXED) for folder (a
  // Windows path of this process; it need not exist: a drive without a medium).
  WineDrive(char letter, unsigned type, const std::string& folder);
  ~WineDrive();
  WineDrive(const WineDrive&) = delete;
  WineDrive& operator=(const WineDrive&) = delete;

  // Empty when the drive was made; else why not.
  const std::string& error() const { return err_; }

 private:
  char letter_;
  bool made_ = false;
  std::string err_;
};
