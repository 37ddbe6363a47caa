// Reading the setup's progress lines: "[", the step number, "/", the number of steps, "]",
// optional white space, then the step's text up to the end of the line.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

struct Progress {
  int64_t step = 0;
  int64_t steps = 0;
  std::string_view text;  // points into the matched line
};

// The progress line's parts, or nothing when the line is not one. The whole text is matched
// (the caller trims it first); numbers too large for int64_t read as its largest value.
std::optional<Progress> matchStep(std::string_view line);
