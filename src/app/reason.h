// The failure reasons of a build that are worded from what failed: a source's download, by whose
// fault it failed and what the player can do; and a stop, by the step the build was in. Pure.
#pragma once

#include <string>

#include "core/fetch.h"
#include "core/manifest.h"

// The reason for a download of s that failed as fault says:
//   404: "The code host has no brenvik/tarnwick at main (HTTP 404)."
//   403, 429: "The code host is refusing downloads from this address for now (HTTP 429). Try again
//     in 12 minutes." (whole minutes rounded up; "Try again later." when the host did not say)
//   another status: "The code host answered HTTP 503 for brenvik/tarnwick. Try again later."
//   this computer could not write: "Could not write the download of brenvik/tarnwick: <its words>."
//   no HTTP library: "Could not download brenvik/tarnwick: <what is missing>."
//   anything else: "Could not download brenvik/tarnwick. Check the internet connection and try again."
std::string downloadReason(const Source& s, const FetchFault& fault);
// "Stopped during "<step>".": the reason of a build the user stopped.
std::string stoppedReason(const std::string& step);
