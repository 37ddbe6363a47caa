// Web addresses as the HTTP layer and the code-host settings need them: splitting an http(s)
// address, telling loopback hosts apart, and resolving a redirect's Location against the address
// that sent it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct Url {
  std::string scheme;  // "http" or "https", lower case
  std::string host;    // as written; an IPv6 literal keeps its brackets
  int port = 0;        // the explicit port, else the scheme's default
  std::string target;  // path and query, never empty (at least "/"); the fragment is dropped
};

// Splits an absolute http:// or https:// address; nullopt for anything else (other schemes, user
// names in the authority, a bad port, no host).
std::optional<Url> parseUrl(std::string_view s);

// 127.0.0.0/8, ::1 and "localhost".
bool isLoopbackHost(std::string_view host);
// An http:// address whose host is a loopback host.
bool isLoopbackHttp(std::string_view url);
// An https:// address, or an http:// one to a loopback host.
bool isSafeUrl(std::string_view url);

// The absolute address that ref (a Location value: absolute, scheme-relative, absolute-path or
// relative) names when read against base.
std::string resolveUrl(std::string_view base, std::string_view ref);
