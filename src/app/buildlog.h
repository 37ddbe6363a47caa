// The plain-text pieces of the build driver: the build log's name, header and elapsed-time form.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// "NAME-YYYYMMDD-hhmmss.log" for the local time tm.
std::string logName(const std::string& name, const std::tm& tm);
// Whole seconds as hours, minutes and seconds with their unit letters, leading zero units left
// out and seconds always present: 0s, 45s, 12m3s, 1h0m7s.
std::string elapsedText(int64_t seconds);
