// BuildRun::out: every piece of build output goes to the build log and to the lines the work screen
// shows; progress lines among them set the step counter and text. The log keeps every byte; a
// line on screen keeps only its two ends once it grows long, so memory is bounded by what the
// screens can show however much a setup prints without a line feed.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include "app/app.h"
#include "app/output.h"
#include "core/unicode.h"
#include "platform/fs.h"

namespace {

constexpr size_t maxLines = 5000;

// A kept line longer than maxLine is cut to its first headBytes, an ellipsis and its last
// tailBytes; it then grows again up to maxLine before the next cut. The screens fit a line by
// keeping some dozens of characters at each end, so both ends hold far more than they ever show.
// A step text comes from a kept line and is bounded alike.
constexpr size_t headBytes = 2048, tailBytes = 2048;
constexpr size_t maxLine = headBytes + 3 + 2 * tailBytes;
constexpr std::string_view cutMark = "\xe2\x80\xa6";  // U+2026, the ellipsis

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Cuts the middle out of a line longer than maxLine. The head ends at a character boundary at or
// before headBytes - or where an earlier cut's ellipsis already stands there, so the head never
// changes once cut - and the tail starts at a character boundary. Kept lines are valid UTF-8 (out
// appends whole characters only), and the result depends on the text alone: it is the same
// however the text was split into calls.
void cutMiddle(std::string& line) {
  size_t h = headBytes;
  bool marked = false;
  for (size_t k = headBytes - 3; k <= headBytes && !marked; k++)
    if (line.compare(k, cutMark.size(), cutMark) == 0) h = k, marked = true;
  if (!marked)
    while (h > 0 && continuation(line[h])) h--;
  size_t t = line.size() - tailBytes;
  while (t < line.size() && continuation(line[t])) t++;
  line.replace(h, t - h, cutMark);
}

// Appends one character's bytes (or a tab's spaces) to the open line, cutting it once it passes
// maxLine. The marker's search sees the text before any cut.
void append(std::string& line, StopMarker& mark, std::string_view c) {
  mark.add(c);
  line.append(c);
  if (line.size() > maxLine) cutMiddle(line);
}

// Appends a run of plain ASCII as if one character at a time: the line is cut the moment it
// passes maxLine, not after the whole run, so the cut falls where it would for any split.
void appendRun(std::string& line, StopMarker& mark, const char* p, size_t n) {
  mark.add(std::string_view(p, n));
  while (n > 0) {
    size_t k = std::min(n, maxLine + 1 - line.size());
    line.append(p, k);
    p += k;
    n -= k;
    if (line.size() > maxLine) cutMiddle(line);
  }
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// The bytes that end a run of plain ASCII in out: tab, CR, LF and every non-ASCII byte.
constexpr auto stops = [] {
  std::array<bool, 256> t{};
  for (int c = 0x80; c < 256; c++) t[size_t(c)] = true;
  t['\t'] = t['\r'] = t['\n'] = true;
  return t;
}();
// \s of the pattern: ASCII white space without the vertical tab.
bool space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

int64_t number(std::string_view d) {
  int64_t v = 0;
  for (char c : d) {
    int dv = c - '0';
    if (v > (std::numeric_limits<int64_t>::max() - dv) / 10) return std::numeric_limits<int64_t>::max();
    v = v * 10 + dv;
  }
  return v;
}

// The length of the run of plain ASCII at the start of s: eight bytes at a time while none of
// them is a stop (a byte with its high bit set, or tab, CR or LF), then byte by byte.
size_t plainRun(const char* s, size_t n) {
  constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  auto hasByte = [](uint64_t w, uint64_t b) {
    uint64_t x = w ^ (ones * b);
    return (x - ones) & ~x & highs;
  };
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, s + i, 8);
    if ((w & highs) || hasByte(w, '\t') || hasByte(w, '\r') || hasByte(w, '\n')) break;
  }
  while (i < n && !stops[static_cast<unsigned char>(s[i])]) i++;
  return i;
}

}  // namespace

// ^\[(\d+)/(\d+)\]\s*(.+)$ with leftmost-first semantics: "." takes anything but a line feed
// and "$" is the end of the text.
std::optional<Progress> matchStep(std::string_view s) {
  size_t i = 0, n = s.size();
  if (n == 0 || s[0] != '[') return std::nullopt;
  i = 1;
  size_t a = i;
  while (i < n && digit(s[i])) i++;
  if (i == a || i >= n || s[i] != '/') return std::nullopt;
  std::string_view first = s.substr(a, i - a);
  size_t b = ++i;
  while (i < n && digit(s[i])) i++;
  if (i == b || i >= n || s[i] != ']') return std::nullopt;
  std::string_view second = s.substr(b, i - b);
  size_t ws = ++i;
  while (i < n && space(s[i])) i++;
  std::string_view text;
  if (i < n) {
    // The greedy \s* leaves a non-space; (.+)$ must take the rest, which must hold no line feed
    // (giving white space back to it cannot help: the rest would still be in it).
    text = s.substr(i);
  } else if (i > ws) {
    // Only white space after "]": \s* gives back its last character to ".+".
    text = s.substr(n - 1);
  } else {
    return std::nullopt;
  }
  if (text.find('\n') != std::string_view::npos) return std::nullopt;
  return Progress{number(first), number(second), text};
}

void StopMarker::add(std::string_view s) {
  if (!found_) {
    size_t i = 0;
    // A match begun by the text before. The marker's first byte occurs in it only there, so after
    // a mismatch no shorter match can be under way: the search starts afresh at that byte.
    while (matched_ > 0 && i < s.size()) {
      if (s[i] != stopMarker[matched_]) {
        matched_ = 0;
        break;
      }
      i++;
      if (++matched_ == stopMarker.size()) {
        found_ = true;
        break;
      }
    }
    if (found_) {
      s.remove_prefix(i);
    } else if (matched_ > 0) {
      return;  // all of s continued the match
    } else {
      size_t at = s.find(stopMarker, i);
      if (at == std::string_view::npos) {
        // The longest end of s that begins the marker.
        for (size_t n = std::min(stopMarker.size() - 1, s.size() - i); n > 0; n--)
          if (s.substr(s.size() - n) == stopMarker.substr(0, n)) {
            matched_ = n;
            break;
          }
        return;
      }
      found_ = true;
      s.remove_prefix(at + stopMarker.size());
    }
  }
  if (full_ || s.empty()) return;
  size_t room = keep - after_.size();
  if (s.size() > room) {
    // Whole characters only: back to the start of the one that would be cut.
    while (room > 0 && continuation(s[room])) room--;
    s = s.substr(0, room);
    full_ = true;
  }
  after_.append(s);
}

void StopMarker::clear() {
  matched_ = 0;
  found_ = false;
  full_ = false;
  after_.clear();
}

void StopMarker::endLine() {
  if (found_) {
    last_ = std::move(after_);
    lastLine_ = line_;
  }
  line_++;
  clear();
}

std::optional<std::string_view> StopMarker::reason(size_t kept) const {
  if (found_) return std::string_view(after_);
  if (lastLine_ >= 0 && lastLine_ > line_ - int64_t(kept)) return std::string_view(last_);
  return std::nullopt;
}

void BuildRun::out(std::string_view s, File* log, uint64_t serial) {
  if (log) {
    // The log gets every redraw as a line of its own; written before the lock so that a slow
    // disk never stalls drawing. One write per call, from the piece itself when it has no CR.
    size_t cr = s.find('\r');
    if (cr == std::string_view::npos) {
      (void)log->write(s.data(), s.size());
    } else {
      thread_local std::string t;
      t.assign(s);
      for (size_t at = cr; at != std::string::npos; at = t.find('\r', at + 1)) t[at] = '\n';
      (void)log->write(t);
      if (t.capacity() > (1u << 20)) t = std::string();  // a huge piece: not kept for the thread's life
    }
  }

  std::lock_guard<std::mutex> lock(mu);
  if (serial != 0 && serial != gen) return;
  if (lines.empty()) {
    // The open line must exist, whoever emptied the list.
    lines.emplace_back();
    stopMark.clear();
  }
  std::string* open = &lines.back();
  if (open->size() > maxLine) cutMiddle(*open);  // put there by someone else
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    // A run of plain ASCII goes in at once.
    size_t j = i + plainRun(s.data() + i, n - i);
    appendRun(*open, stopMark, s.data() + i, j - i);
    i = j;
    if (i >= n) break;

    switch (s[i]) {
      case '\t':
        append(*open, stopMark, "    ");
        i++;
        break;
      case '\r':
        // A redrawn console line replaces the old text.
        open->clear();
        stopMark.clear();
        i++;
        break;
      case '\n':
        if (auto p = matchStep(trimSpace(*open))) {
          step = p->step;
          steps = p->steps;
          stepText.assign(p->text);
          stepName = stepText;
        }
        stopMark.endLine();
        // A line that was cut keeps the room it grew into; a finished one needs only its text.
        if (open->capacity() > 2 * open->size() + 64) open->shrink_to_fit();
        if (lines.size() >= maxLines) {
          // The oldest line would be dropped at the end of the call anyway: its string, with its
          // memory, becomes the new open line.
          std::string reuse = std::move(lines.front());
          lines.pop_front();
          reuse.clear();
          lines.push_back(std::move(reuse));
        } else {
          lines.emplace_back();
        }
        open = &lines.back();
        i++;
        break;
      default: {
        size_t from = i;
        bool ok;
        decodeRune(s, i, &ok);
        if (ok) append(*open, stopMark, s.substr(from, i - from));
        else append(*open, stopMark, "\xef\xbf\xbd");  // U+FFFD, one per bad byte
      }
    }
  }
  while (lines.size() > maxLines) lines.pop_front();
}
