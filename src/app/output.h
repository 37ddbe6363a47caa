// Reading the setup's output lines: its progress lines ("[", the step number, "/", the number of
// steps, "]", optional white space, then the step's text up to the end of the line) and its
// "Setup stopped:" line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct Progress {
  int64_t step = 0;
  int64_t steps = 0;
  std::string_view text;  // points into the matched line
};

// The progress line's parts, or nothing when the line is not one. The whole text is matched
// (the caller trims it first); numbers too large for int64_t read as its largest value.
std::optional<Progress> matchStep(std::string_view line);

// What a setup prints before the reason it stops for.
inline constexpr std::string_view stopMarker = "Setup stopped:";

// Finds "Setup stopped:" in the build's output as it streams in, whatever the length of its line
// (a kept line holds only a long line's two ends, which may leave the marker out), and keeps what
// follows the marker's first occurrence in a line, at most keep bytes of whole characters. The
// result depends on the text alone, however it was split into pieces.
class StopMarker {
 public:
  static constexpr size_t keep = 2048;

  // Text appended to the open line: whole characters, as the line receives them.
  void add(std::string_view s);
  // The open line was emptied (a carriage return): what it held is gone.
  void clear();
  // The open line ended (a line feed); the next begins.
  void endLine();
  // The text after the marker in the newest line that holds one, among the last `kept` lines (the
  // open one included); nothing when none does.
  std::optional<std::string_view> reason(size_t kept) const;

 private:
  size_t matched_ = 0;     // bytes of the marker at the end of the open line's text so far
  bool found_ = false;     // the open line holds the marker
  bool full_ = false;      // after_ took all it keeps
  std::string after_;      // what follows the marker in the open line
  std::string last_;       // the same for the newest finished line that held the marker
  int64_t lastLine_ = -1;  // that line's number
  int64_t line_ = 0;       // the open line's number, from 0 for the build's first line
};
