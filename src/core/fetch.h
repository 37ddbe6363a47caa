// Getting a source tree: download a repository's zip archive at a reference from the code host
// into the downloads folder (resuming a download that was cut short), or take the archive kept
// there from an earlier build, and unpack it over a folder, dropping the archive's single
// top-level folder.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "platform/http.h"

class ZipEntry;

// Told how a fetch goes, on the thread that runs it: the archive's bytes as they are read (after
// the answer, a first call with got 0 and the announced length), then the files as they are
// unpacked.
class FetchProgress : public HttpProgress {
 public:
  // done of total file entries written (folders and links are not counted); a first call with
  // done 0 before the first file.
  virtual void unpacked(int64_t done, int64_t total) = 0;
  // Between the blocks of one file being unpacked: a large file takes a while, and a count that
  // came too soon to be shown can be shown meanwhile.
  virtual void writing() {}
};

// What kind of failure a fetch met, for the words the player reads: whose fault it was and what
// can be done about it.
struct FetchFault {
  enum class Kind {
    Other,     // no answer (no network, name lookup, TLS, a stall), a body cut short, a broken archive
    Status,    // the code host answered, with a status other than 200
    Write,     // this computer could not write the archive or its files (a full disk, no permission)
    NoClient,  // this system has no HTTP library to make the request with
  };
  Kind kind = Kind::Other;
  int status = 0;                  // Status: the status code
  std::optional<int64_t> retryIn;  // Status: seconds until the host takes requests again, when it said
  std::string cause;               // Write, NoClient: the system's own words ("No space left on device")
  // The archive itself is broken (not a zip, cut short, an entry whose data or checksum is
  // wrong), as opposed to a failure to write it out or a stop.
  bool damaged = false;
};

// How a fetch got its archive, for the build log.
struct FetchReport {
  enum class How {
    Nothing,     // it failed before it had an archive
    Checkout,    // the folder is a checkout: nothing was done
    Reused,      // the archive kept in the downloads folder: no request made
    Resumed,     // a cut download carried on from where it stopped
    Downloaded,  // downloaded from its first byte
  };
  How how = How::Nothing;
  int64_t held = 0;   // Resumed: the bytes that were already there
  int64_t got = 0;    // the bytes that came over the network in this fetch
  int64_t size = -1;  // the archive's size, once it is whole
  // What happened to the files kept for it on the way, one sentence each ("the archive kept in
  // downloads is damaged (…): removed, downloading it again").
  std::vector<std::string> notes;
};

struct FetchOptions {
  // The folder where archives are kept and cut downloads wait (the build root's "downloads").
  // Made when a download needs it.
  std::string downloads;
  // When it turns true, the download or the unpacking under way ends within a fraction of a
  // second with an error; what arrived of a download stays for the next build.
  const std::atomic<bool>* stop = nullptr;
  // Told of the bytes (counting those already there when a download resumes) and the files.
  FetchProgress* progress = nullptr;
  FetchFault* fault = nullptr;    // told what kind of failure an error is
  FetchReport* report = nullptr;  // told how the archive was got
};

// Makes dest hold the tree of repo ("owner/name") at ref (a commit id or a branch). A dest that
// holds a ".git" folder is a checkout and is left alone (no request is made). Runs on the build
// task; blocks for the whole download. Nothing is written to the system's temporary folder.
//
// The downloads folder is tidied first (core/downloads.h). A commit's archive kept there is
// unpacked with no request; one that turns out damaged is removed and downloaded again. Otherwise
// the archive is downloaded into "<stem>.part", its validator written beside it before the body:
// a part left by an earlier build is asked for the rest (Range, If-Range), and a 206 whose
// Content-Range agrees is appended, a 200 starts over, a 416 for a part that holds the whole
// length is done, any other answer to the range starts over. A download that ends early for any
// reason leaves the part and its validator. Once the archive unpacked whole (every entry's
// checksum checked as it is written), a commit's is kept as "<stem>.zip" (older archives of the
// repository removed) and a branch's removed. A resumed archive found damaged is removed and
// downloaded whole once; a whole download found damaged is removed and the error returned.
Error fetch(const std::string& repo, const std::string& ref, const std::string& dest, const FetchOptions& o);

// Unpacks the zip file at archive into dest, stripping the first path element of every entry.
// Entries that would land outside dest are refused ("<name>: a path outside the folder"); entries
// already written stay when a later one fails or a stop comes (checked between entries and
// between blocks of one). Entries that are not written (a link, a file beside the top-level
// folder) are still read through, so that a whole unpacking has checked every entry's checksum.
// progress, when set, is told of the files; fault of an archive found damaged.
Error unzip(const std::string& archive, const std::string& dest, const std::atomic<bool>* stop = nullptr,
            FetchProgress* progress = nullptr, FetchFault* fault = nullptr);

// Writes one file entry of an open archive to path with permission value mode; a file that
// already exists is truncated and gets mode as well.
Error extract(const ZipEntry& entry, const std::string& path, int mode, const std::atomic<bool>* stop = nullptr,
              FetchProgress* progress = nullptr, FetchFault* fault = nullptr);
