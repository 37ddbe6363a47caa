// The checks of a build root made before the first request of a build, on the build task: that
// nothing the build writes is the game folder or inside it, that the root can be written, and
// that its volume has room.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What a build needs on the build root's volume, counting what the build folder already holds
// (a rebuild writes over it): 1 GB as the start screen promises it, in the 10^9 bytes that every
// figure the installer shows is counted in.
inline constexpr uint64_t buildNeeds = 1000000000;

// The notice, and the build's reason, for a build root that is the game folder or inside it.
inline constexpr const char* insideGameNotice =
    "The build folder is inside the game folder, which is never changed. Choose another one with "
    "\"Change\xe2\x80\xa6\".";

// Whether p is folder or lies inside it. Both are taken as absolute and cleaned by the rules of
// win, and with those rules compared without regard to case. A folder that is a volume's root
// ("D:\", "\\host\share", "/") holds nothing in this sense: every folder of the drive would be
// "inside" it.
bool insideFor(bool win, std::string_view folder, std::string_view p);
// insideFor by this system's rules, after making both paths absolute and clean (a bare drive such
// as "D:" stands for its root).
bool insideFolder(const std::string& folder, const std::string& p);

// insideFolder, or the same after resolving the links in both paths (resolved): reads the file
// system, never on the UI thread.
bool insideResolved(const std::string& folder, const std::string& p);

// Why a build must not go ahead because it would write into the game folder game; "" when it may.
// written lists every folder the build writes, the build root first. The first check that fails
// gives the reason:
//   the root is the game folder or inside it, as written (insideFolder): "The build folder is
//     inside the game folder, …";
//   a folder of written is the game folder or inside it once links are resolved on both sides
//     (a root that is a link to the game folder, a build folder or source folder named as the
//     game folder is): "The build would write into the game folder (<that folder>), …".
// Reads the file system (resolved): on the build task, never the UI thread. Makes nothing.
std::string gameRefusal(const std::vector<std::string>& written, const std::string& game);

// Why a build must not go ahead with the build root root, its build folder dir and the game folder
// game; "" when it may. The checks, the first that fails giving the reason:
//   the root is the game folder or inside it (decided on the paths alone, before anything is made:
//     making the root would change the game folder);
//   the root can be made and written (probeWritable);
//   its volume's free space plus the bytes the build folder and the downloads folder already hold
//     reach buildNeeds (a volume whose free space cannot be learned is not refused).
// Makes the root; writes and removes nothing else.
std::string rootRefusal(const std::string& root, const std::string& dir, const std::string& game);
