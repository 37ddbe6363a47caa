// Splitting, checking and resolving http(s) addresses.
#include "base/url.h"

#include <cctype>
#include <vector>

static std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::optional<Url> parseUrl(std::string_view s) {
  size_t colon = s.find("://");
  if (colon == std::string_view::npos) return std::nullopt;
  Url u;
  u.scheme = lower(s.substr(0, colon));
  if (u.scheme == "http") u.port = 80;
  else if (u.scheme == "https") u.port = 443;
  else return std::nullopt;
  std::string_view rest = s.substr(colon + 3);
  size_t hash = rest.find('#');
  if (hash != std::string_view::npos) rest = rest.substr(0, hash);
  size_t end = rest.find_first_of("/?");
  std::string_view auth = rest.substr(0, end);
  std::string_view target = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  if (auth.empty() || auth.find('@') != std::string_view::npos) return std::nullopt;
  std::string_view host = auth, port;
  if (auth[0] == '[') {
    size_t close = auth.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = auth.substr(0, close + 1);
    std::string_view after = auth.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return std::nullopt;
      port = after.substr(1);
    }
  } else {
    size_t c = auth.rfind(':');
    if (c != std::string_view::npos) {
      host = auth.substr(0, c);
      port = auth.substr(c + 1);
    }
  }
  if (host.empty() || host == "[]") return std::nullopt;
  if (!port.empty()) {
    if (port.size() > 5) return std::nullopt;
    int p = 0;
    for (char c : port) {
      if (c < '0' || c > '9') return std::nullopt;
      p = p * 10 + (c - '0');
    }
    if (p < 1 || p > 65535) return std::nullopt;
    u.port = p;
  }
  u.host = lower(host);
  if (target.empty()) u.target = "/";
  else if (target[0] == '?') u.target = "/" + std::string(target);
  else u.target = std::string(target);
  return u;
}

bool isLoopbackHost(std::string_view host) {
  if (host == "localhost" || host == "[::1]" || host == "::1") return true;
  // 127.a.b.c in dotted-decimal form, nothing else.
  if (host.substr(0, 4) != "127.") return false;
  int parts = 0, digits = 0, value = 0;
  for (char c : host) {
    if (c == '.') {
      if (digits == 0) return false;
      parts++;
      digits = value = 0;
    } else if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      if (++digits > 3 || value > 255) return false;
    } else {
      return false;
    }
  }
  return digits > 0 && parts == 3;
}

bool isLoopbackHttp(std::string_view url) {
  auto u = parseUrl(url);
  return u && u->scheme == "http" && isLoopbackHost(u->host);
}

bool isSafeUrl(std::string_view url) {
  auto u = parseUrl(url);
  return u && (u->scheme == "https" || isLoopbackHost(u->host));
}

// Removes "." and ".." segments from an absolute path (the query is not part of it).
static std::string removeDots(std::string_view path) {
  std::vector<std::string_view> segs;
  size_t i = 1;  // path[0] is '/'
  bool trailing = false;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view seg = path.substr(i, j - i);
    trailing = false;
    if (seg == ".") {
      trailing = true;
    } else if (seg == "..") {
      if (!segs.empty()) segs.pop_back();
      trailing = true;
    } else {
      segs.push_back(seg);
    }
    i = j + 1;
  }
  std::string out;
  for (auto s : segs) {
    out += '/';
    out += s;
  }
  if (trailing || out.empty()) out += '/';
  return out;
}

std::string resolveUrl(std::string_view base, std::string_view ref) {
  // A scheme ("letters:") makes ref absolute.
  size_t i = 0;
  while (i < ref.size() && (std::isalnum(static_cast<unsigned char>(ref[i])) || ref[i] == '+' || ref[i] == '-' ||
                            ref[i] == '.'))
    i++;
  if (i > 0 && i < ref.size() && ref[i] == ':' && std::isalpha(static_cast<unsigned char>(ref[0])))
    return std::string(ref);
  auto b = parseUrl(base);
  if (!b) return std::string(ref);
  std::string origin = b->scheme + "://" + b->host;
  if (b->port != (b->scheme == "https" ? 443 : 80)) origin += ":" + std::to_string(b->port);
  if (ref.substr(0, 2) == "//") return b->scheme + ":" + std::string(ref);
  std::string_view basePath = b->target;
  basePath = basePath.substr(0, basePath.find('?'));
  std::string path, query;
  std::string_view r = ref.substr(0, ref.find('#'));
  size_t q = r.find('?');
  if (q != std::string_view::npos) {
    query = std::string(r.substr(q));
    r = r.substr(0, q);
  }
  if (r.empty()) {
    path = std::string(basePath);
    if (query.empty()) query = b->target.substr(basePath.size());
  } else if (r[0] == '/') {
    path = std::string(r);
  } else {
    path = std::string(basePath.substr(0, basePath.rfind('/') + 1)) + std::string(r);
  }
  return origin + removeDots(path) + query;
}
