// Getting a source tree: download a repository's zip archive at a reference from the code host and
// unpack it over a folder, dropping the archive's single top-level folder.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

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
};

// Makes dest hold the tree of repo ("owner/name") at ref (a commit id or a branch). A dest that
// holds a ".git" folder is a checkout and is left alone (no request is made). Runs on the build
// task; blocks for the whole download. When stop turns true, the download or the unpacking under
// way ends within a fraction of a second with an error; the temporary archive is removed.
// progress, when set, is told of the bytes and the files. fault, when set, is told what kind of
// failure an error is.
Error fetch(const std::string& repo, const std::string& ref, const std::string& dest,
            const std::atomic<bool>* stop = nullptr, FetchProgress* progress = nullptr, FetchFault* fault = nullptr);

// Unpacks the zip file at archive into dest, stripping the first path element of every entry.
// Entries that would land outside dest are refused ("<name>: a path outside the folder"); entries
// already written stay when a later one fails or a stop comes (checked between entries and
// between blocks of one). progress, when set, is told of the files.
Error unzip(const std::string& archive, const std::string& dest, const std::atomic<bool>* stop = nullptr,
            FetchProgress* progress = nullptr, FetchFault* fault = nullptr);

// Writes one file entry of an open archive to path with permission value mode; a file that
// already exists is truncated and gets mode as well.
Error extract(const ZipEntry& entry, const std::string& path, int mode, const std::atomic<bool>* stop = nullptr,
              FetchProgress* progress = nullptr, FetchFault* fault = nullptr);
