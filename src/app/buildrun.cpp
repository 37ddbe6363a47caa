// The copy of the build run that a frame draws.
#include "app/buildrun.h"

#include <algorithm>

#include "app/app.h"
#include "core/unicode.h"

namespace {

// At most max of the last lines that hold anything but (Unicode) white space, oldest first, each
// with its trailing spaces removed and its leading ones kept.
std::vector<std::string> tail(const std::deque<std::string>& lines, size_t max) {
  std::vector<std::string> t;
  for (auto it = lines.rbegin(); it != lines.rend() && t.size() < max; ++it) {
    std::string s = *it;
    s.erase(s.find_last_not_of(' ') + 1);
    if (!trimSpace(s).empty()) t.push_back(std::move(s));
  }
  std::reverse(t.begin(), t.end());
  return t;
}

}  // namespace

BuildView BuildRun::view() {
  BuildView v;
  std::lock_guard<std::mutex> lock(mu);
  v.screen = screen;
  v.step = step;
  v.steps = steps;
  // A progress line may carry megabytes of text: only its ends can show.
  v.stepText = keepEnds(stepText, 16 << 10);
  v.start = start;
  v.reason = reason;
  v.logPath = logPath;
  // Each screen's own lines only: the work screen shows the last lines, the fail screen the last
  // ones that carry text.
  if (screen == Screen::work) {
    size_t first = lines.size() > BuildView::workLines ? lines.size() - BuildView::workLines : 0;
    v.lastLines.assign(lines.begin() + std::ptrdiff_t(first), lines.end());
  } else if (screen == Screen::fail) {
    v.tail = tail(lines, BuildView::failTail);
  }
  return v;
}
