// The folder "downloads" under the build root: the archives kept for the next build and the
// downloads that were cut short, with the validators they are resumed by. Names of its files are
// made from a source's repository and reference, and its files are read back: both are outside
// input here, and nothing in them can lead a path out of the folder.
//
//   <stem>.zip             the archive of a commit, kept once it unpacked whole
//   <stem>.part            a download under way or cut short; its bytes as they came
//   <stem>.part.validator  what the code host said the part's archive was (ETag or Last-Modified)
//
// stem is the repository and the reference, each written with [a-z0-9._-] alone (anything else,
// capitals included, as %XX, so that two names differ on a file system that ignores case too),
// joined by "@"; a part longer than 100 characters is "~" and a hash of it instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The folder's name under the build root.
inline constexpr const char* downloadsFolder = "downloads";
// A cut download left untouched this long is given up at the next build.
inline constexpr int64_t partLifeSeconds = 7 * 24 * 3600;

// Whether ref names a commit: 40 hexadecimal digits. Its archive never changes, so it is kept.
bool isCommitRef(std::string_view ref);

// The text that stands for repo or ref in a file name (see above).
std::string nameKey(std::string_view text, bool lowerCase);
// "<repo key>@<ref key>": the repository's key is of its lower-case form (the code host does not
// tell owner/name apart by case).
std::string downloadStem(std::string_view repo, std::string_view ref);

// What a file name in the folder is, when it is one of ours.
struct DownloadName {
  enum class Kind { Kept, Part, Validator };
  Kind kind = Kind::Part;
  std::string repoKey, refKey;  // as in the name
};
// name taken apart; none for a name the folder's own files never have (another program's file,
// a name with a separator, a key with a character outside the set).
std::optional<DownloadName> parseDownloadName(std::string_view name);

// The validator of a part: the strong ETag of the answer that began it, or else its
// Last-Modified, and the archive's whole length when the answer gave it.
struct Validator {
  std::string etag;          // as sent, quotes included; "" when none
  std::string lastModified;  // "" when an ETag is given
  int64_t length = -1;       // -1 when not known
  // What If-Range carries.
  const std::string& value() const { return etag.empty() ? lastModified : etag; }
};
// The validator of an answer with these fields; none when the answer has none that can be used
// (a weak ETag cannot be, and a value that is too long or holds control characters is not sent
// back to any server).
std::optional<Validator> validatorOf(const std::string& etag, const std::string& lastModified, int64_t length);
// The validator file's text: "ETag: <value>\n" or "Last-Modified: <value>\n", then
// "Length: <n>\n" when the length is known.
std::string formatValidator(const Validator& v);
// A validator file's text read back; none when it is not exactly what formatValidator writes
// (any other line, a repeated one, both validators or none, a bad length, too much text).
std::optional<Validator> parseValidator(std::string_view text);
// The validator file at path read back (a file of more than a few kilobytes is no validator
// file); none when it is missing or not one.
std::optional<Validator> readValidator(const std::string& path);

// What the folder holds for one source, as the build sees it when it starts.
struct Held {
  enum class Kind { Nothing, Kept, Part };
  Kind kind = Kind::Nothing;
  int64_t bytes = 0;  // the kept archive's size, or the part's
  int64_t length = -1;  // a part's whole length when its validator knows it
};

// The size of the regular file p in bytes; -1 when there is none.
int64_t fileSize(const std::string& p);

// The paths of one source's files in the folder downloads.
struct DownloadPaths {
  std::string kept, part, validator;
};
DownloadPaths downloadPaths(const std::string& downloads, std::string_view repo, std::string_view ref);

// Removes what can no longer serve (a part untouched for partLifeSeconds before now, a part of
// repo at a reference other than ref, a part without a usable validator, a validator without its
// part, a kept archive of a branch, replaceFile's leftovers) and says what the folder then holds
// for repo at ref. A folder that does not exist holds nothing. Removes nothing else.
Held tidyDownloads(const std::string& downloads, const std::string& repo, const std::string& ref, int64_t now);
// What the folder holds for repo at ref by the same rules, removing nothing.
Held heldFor(const std::string& downloads, const std::string& repo, const std::string& ref, int64_t now);
// Removes the kept archives of repo other than the one at keep (a reference).
void dropOlderKept(const std::string& downloads, const std::string& repo, const std::string& keep);
