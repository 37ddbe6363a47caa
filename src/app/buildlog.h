// The plain-text pieces of the build driver: the build log's name (its elapsed-time form is
// core/elapsed.h, shared with the work screen).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// "NAME-YYYYMMDD-hhmmss.log" for the local time tm.
std::string logName(const std::string& name, const std::tm& tm);
