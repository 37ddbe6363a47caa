// A download's and a stop's reasons.
#include "app/reason.h"

#include "base/error.h"

namespace {

// "in 12 minutes." or "later.": minutes rounded up, so that a try at the time given is not early.
std::string whenAgain(const std::optional<int64_t>& seconds) {
  if (!seconds || *seconds <= 0) return "Try again later.";
  int64_t minutes = *seconds / 60 + (*seconds % 60 != 0);
  return strf("Try again in %lld minute%s.", static_cast<long long>(minutes), minutes == 1 ? "" : "s");
}

// The system's words as the end of a sentence: without a closing full stop of their own (Windows
// ends its messages with one).
std::string words(std::string s) {
  while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

std::string downloadReason(const Source& s, const FetchFault& fault) {
  switch (fault.kind) {
    case FetchFault::Kind::Status:
      if (fault.status == 404)
        return strf("The code host has no %s at %s (HTTP 404).", s.Repo.c_str(), s.Ref.c_str());
      if (fault.status == 403 || fault.status == 429)
        return strf("The code host is refusing downloads from this address for now (HTTP %d). %s", fault.status,
                    whenAgain(fault.retryIn).c_str());
      return strf("The code host answered HTTP %d for %s. Try again later.", fault.status, s.Repo.c_str());
    case FetchFault::Kind::Write:
      return strf("Could not write the download of %s: %s.", s.Repo.c_str(), words(fault.cause).c_str());
    case FetchFault::Kind::NoClient:
      return strf("Could not download %s: %s.", s.Repo.c_str(), words(fault.cause).c_str());
    case FetchFault::Kind::Other: break;
  }
  return "Could not download " + s.Repo + ". Check the internet connection and try again.";
}

std::string stoppedReason(const std::string& step) { return "Stopped during \"" + step + "\"."; }
