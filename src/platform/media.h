// Removable media and discs that may hold a copy of the game: which ones are there now, one
// implementation per system, and the quiet probing of drives that may have no medium in them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A medium to look at: its root folder and how the user knows it ("E:", or the mount point).
struct Medium {
  std::string root;
  std::string where;
};

// The media present now, in search order, each root once. Windows: every drive from C: to Z:
// whose type is CD-ROM or removable (root "E:\", where "E:"); A: and B: are never probed, since
// asking a floppy drive is slow and noisy. Linux: the folders directly under /media/$USER,
// /run/media/$USER and /media, then the mount points of iso9660 and udf file systems in
// /proc/self/mounts (root and where both the folder). Whatever cannot be read counts as absent.
std::vector<Medium> media();

// The mount points of iso9660 and udf file systems in a text in the form of /proc/self/mounts, in
// order, with the kernel's octal escapes ("\040" for a space) decoded. Lines that are cut short
// or malformed are skipped.
std::vector<std::string> discMounts(std::string_view mounts);

// While alive, a drive without a medium fails quietly on the calling thread instead of asking
// the user to insert a disc (Windows' critical-error box); nothing on other systems.
class QuietDrives {
 public:
  QuietDrives();
  ~QuietDrives();
  QuietDrives(const QuietDrives&) = delete;
  QuietDrives& operator=(const QuietDrives&) = delete;

 private:
  unsigned old_ = 0;
};

// For the whole process, from start-up on: a drive without its medium (a removed stick, an empty
// CD drive) fails a file call quietly instead of raising the system's "No disk" box, which would
// otherwise show from whatever thread asked (Windows' SetErrorMode). Programs the installer starts
// keep the system's default (term starts them with CREATE_DEFAULT_ERROR_MODE). Nothing elsewhere.
void quietMissingMedia();

// For tests (Linux): the folder that stands for "/" when media() looks at /media, /run/media and
// /proc/self/mounts; "" (the default) for the real ones. Mount points read from that mounts file
// are used as they are written. Set it before any scan runs.
void setMediaBase(const std::string& base);
