// BuildRun::out: the build log, the visible lines, redraws, progress lines, UTF-8 repair and the
// 5000-line window; and matchStep, the progress-line pattern.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/buildrun.h"
#include "app/output.h"
#include "base/path.h"
#include "platform/fs.h"
#include "support/tmp.h"

namespace {

// A bare build run with an open build log, as the build task has it.
class Out : public testing::Test {
 protected:
  void SetUp() override {
    auto f = File::open(tmp / "build.log", File::Read | File::Write | File::Create | File::Trunc, 0666);
    ASSERT_TRUE(f.ok()) << f.error().message();
    log = std::move(*f);
  }
  std::string logText() { return slurp(tmp / "build.log"); }
  std::vector<std::string> lines() { return {a.lines.begin(), a.lines.end()}; }

  TempDir tmp;
  File log;
  BuildRun a;
};

using Lines = std::vector<std::string>;

}  // namespace

// Redraws: only the last state of a redrawn line is kept on screen, while the log keeps each.
TEST_F(Out, CarriageReturnRedrawsTheLine) {
  a.out("50%\r60%\r70%\n", &log);
  EXPECT_EQ(lines(), (Lines{"70%", ""}));
  EXPECT_EQ(logText(), "50%\n60%\n70%\n");
}

// Text without a final line feed stays open; the next call continues it.
TEST_F(Out, OpenLineContinues) {
  a.out("Compil", &log);
  a.out("ing x\nnext", &log);
  EXPECT_EQ(lines(), (Lines{"Compiling x", "next"}));
  EXPECT_EQ(logText(), "Compiling x\nnext");
}

TEST_F(Out, TabBecomesFourSpaces) {
  a.out("a\tb\n", nullptr);
  EXPECT_EQ(lines(), (Lines{"a    b", ""}));
}

// Progress lines set step, steps and stepText together; other lines leave all three alone.
TEST_F(Out, ProgressLines) {
  struct Case {
    const char* line;
    bool match;
    int64_t step, steps;
    const char* text;
  };
  const Case cases[] = {
      {"  [3/12] Building tarnwick  ", true, 3, 12, "Building tarnwick"},
      {"[1/4]Fetching", true, 1, 4, "Fetching"},
      {"\xc2\xa0[2/5]\tTools\xe3\x80\x80", true, 2, 5, "Tools"},  // Unicode spaces trimmed
      {"[3/12]", false, 0, 0, ""},
      {"[3/12]   ", false, 0, 0, ""},
      {"Note: [3/12] Building", false, 0, 0, ""},
      {"[a/12] x", false, 0, 0, ""},
      {"[3/] x", false, 0, 0, ""},
      {"[3/12 x", false, 0, 0, ""},
      {"[99999999999999999999999/2] big", true, INT64_MAX, 2, "big"},
  };
  for (const Case& c : cases) {
    {
      std::lock_guard<std::mutex> lock(a.mu);
      a.step = 7, a.steps = 9, a.stepText = "before";
    }
    a.out(std::string(c.line) + "\n", nullptr);
    std::lock_guard<std::mutex> lock(a.mu);
    if (c.match) {
      EXPECT_EQ(a.step, c.step) << c.line;
      EXPECT_EQ(a.steps, c.steps) << c.line;
      EXPECT_EQ(a.stepText, c.text) << c.line;
    } else {
      EXPECT_EQ(a.step, 7) << c.line;
      EXPECT_EQ(a.steps, 9) << c.line;
      EXPECT_EQ(a.stepText, "before") << c.line;
    }
    // The stored line is the line as it came, untrimmed (tabs as four spaces).
    std::string stored;
    for (const char* p = c.line; *p; p++) stored += *p == '\t' ? std::string(4, ' ') : std::string(1, *p);
    EXPECT_EQ(a.lines[a.lines.size() - 2], stored);
  }
}

// A progress line only counts once its line feed arrives, and the last one seen wins.
TEST_F(Out, ProgressNeedsTheLineFeed) {
  a.out("[1/3] One\n[2/3] Two", nullptr);
  std::lock_guard<std::mutex> lock(a.mu);
  EXPECT_EQ(a.step, 1);
  EXPECT_EQ(a.stepText, "One");
}

// Invalid UTF-8: one U+FFFD per bad byte on screen; the log gets the bytes as they came.
TEST_F(Out, Utf8Repair) {
  const std::string fffd = "\xef\xbf\xbd";
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"a\xff" "b", "a" + fffd + "b"},
      {"\xe2\x82", fffd + fffd},                     // truncated three-byte sequence
      {"\xc0\xaf", fffd + fffd},                     // overlong slash
      {"\xed\xa0\x80", fffd + fffd + fffd},          // surrogate
      {"\xf4\x90\x80\x80", fffd + fffd + fffd + fffd},  // past U+10FFFF
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
  };
  for (const Case& c : cases) {
    BuildRun b;
    b.out(c.in, nullptr);
    EXPECT_EQ(b.lines.back(), c.want);
  }
}

// out takes each call's text as a whole: a character split between two calls becomes one
// replacement per byte on screen, but the log receives the bytes unchanged. (The build's reads
// pass through term::Cleaner first, which never splits a character; see stream_test.)
TEST_F(Out, SplitCharacter) {
  a.out("\xe2\x82", &log);
  a.out("\xac\n", &log);
  EXPECT_EQ(lines(), (Lines{"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", ""}));
  EXPECT_EQ(logText(), "\xe2\x82\xac\n");
}

// The window keeps the newest 5000 lines, the open line included.
TEST_F(Out, KeepsTheLast5000Lines) {
  for (int i = 0; i < 6000; i++) a.out("line " + std::to_string(i) + "\n", nullptr);
  ASSERT_EQ(a.lines.size(), 5000u);
  EXPECT_EQ(a.lines.front(), "line 1001");
  EXPECT_EQ(a.lines[4998], "line 5999");
  EXPECT_EQ(a.lines.back(), "");
  // One call with many lines is cut the same way.
  BuildRun b;
  std::string big;
  for (int i = 0; i < 6000; i++) big += std::to_string(i) + "\n";
  b.out(big, nullptr);
  ASSERT_EQ(b.lines.size(), 5000u);
  EXPECT_EQ(b.lines.front(), "1001");
}

// A failing log write is ignored and the text still reaches the lines.
TEST_F(Out, LogFailureIgnored) {
  File closed;
  a.out("still shown\n", &closed);
  EXPECT_EQ(lines(), (Lines{"still shown", ""}));
}

// Text from a build that is no longer the current one reaches its log but not the screen.
TEST_F(Out, StaleBuildWritesOnlyItsLog) {
  a.gen = 2;
  a.out("old build\n", &log, 1);
  a.out("new build\n", nullptr, 2);
  EXPECT_EQ(lines(), (Lines{"new build", ""}));
  EXPECT_EQ(logText(), "old build\n");
}

// Output without line feeds: a kept line is capped to its two ends, so memory stays bounded
// however much is printed, while the build log keeps every byte. The screens show a long line's
// start and end, so those are what is kept; a progress line and a "Setup stopped:" line that
// follow a huge line are taken as usual.
TEST_F(Out, HugeLinesAreCappedToTheirEnds) {
  constexpr size_t cap = 16 << 10;  // far above a kept line's size, far below what is printed
  const std::string head = "[1/3] Start of the line ", tail = " end of the line";
  std::string block;
  while (block.size() < 4096) block += "abcd\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";  // cuts fall in characters
  block.resize(4096);
  size_t logged = 0;
  a.out(head, &log);
  logged += head.size();
  for (int i = 0; i < 2048; i++) {  // 8 MiB
    a.out(block, &log);
    logged += block.size();
    ASSERT_LE(a.lines.back().size(), cap) << "after " << i + 1 << " blocks";
  }
  a.out(tail + "\n", &log);
  logged += tail.size() + 1;
  ASSERT_EQ(a.lines.size(), 2u);
  const std::string& kept = a.lines.front();
  EXPECT_LE(kept.size(), cap);
  EXPECT_EQ(kept.substr(0, head.size()), head);
  EXPECT_EQ(kept.substr(kept.size() - tail.size()), tail);
  {
    std::lock_guard<std::mutex> lock(a.mu);
    EXPECT_EQ(a.step, 1);  // the huge line was a progress line: its step text is capped alike
    EXPECT_LE(a.stepText.size(), cap);
    EXPECT_EQ(a.stepText.substr(0, 6), "Start ");
  }
  EXPECT_EQ(logText().size(), logged);

  a.out("[2/3] Short step\nSetup stopped: no room left\n", &log);
  EXPECT_EQ(a.lines[1], "[2/3] Short step");
  EXPECT_EQ(a.lines[2], "Setup stopped: no room left");
  std::lock_guard<std::mutex> lock(a.mu);
  EXPECT_EQ(a.step, 2);
  EXPECT_EQ(a.stepText, "Short step");
}

namespace {

// The setup's reason as finish reads it: the text after "Setup stopped:" in the newest line of
// lines that holds it, or "(none)".
std::string stopReason(BuildRun& a) {
  std::lock_guard<std::mutex> lock(a.mu);
  auto r = a.stopMark.reason(a.lines.size());
  return r ? std::string(*r) : "(none)";
}

}  // namespace

// "Setup stopped:" is found as the output streams in, wherever it falls in a line of any length
// (a kept line loses the middle of a long one) and however the pieces split it; the reason keeps
// the first 2 KiB after it, in whole characters.
TEST_F(Out, StopMarkerFoundInLinesOfAnyLength) {
  std::string after;
  while (after.size() < 5000) after += "r\xc3\xa9";  // a 2-byte character straddles the 2 KiB mark
  const std::string line = std::string(5000, 'x') + "\tSetup stopped:" + after + "\n";
  std::string want = after.substr(0, 2047);  // 2048 would cut an é in two
  ASSERT_EQ(want.back(), 'r');
  for (size_t piece : {line.size(), size_t(4096), size_t(1), size_t(7), size_t(13)}) {
    SCOPED_TRACE(piece);
    BuildRun b;
    // Pieces end between characters, as the stream cleaner hands them on.
    for (size_t at = 0, n; at < line.size(); at += n) {
      n = std::min(piece, line.size() - at);
      while (at + n < line.size() && (static_cast<unsigned char>(line[at + n]) & 0xC0) == 0x80) n++;
      b.out(std::string_view(line).substr(at, n), nullptr);
    }
    ASSERT_LT(b.lines.front().size(), 8000u) << "the kept line is no longer cut";
    EXPECT_EQ(b.lines.front().find("Setup stopped:"), std::string::npos) << "the kept line still holds the marker";
    EXPECT_EQ(stopReason(b), want);
  }
}

// Which line gives the reason: the newest that holds the marker, the open line included; the
// first marker in a line; a line redrawn after a carriage return has lost its marker; a marker
// that has left the 5000 kept lines no longer counts.
TEST_F(Out, StopMarkerOfTheNewestKeptLine) {
  struct Case {
    const char* name;
    std::string text;
    std::string reason;
  } cases[] = {
      {"none", "plain\nSetup stopped\n", "(none)"},
      {"later line", "Setup stopped: one\nSetup stopped: two\nafter\n", " two"},
      {"open line", "Setup stopped: one\nnow Setup stopped: open", " open"},
      {"first in its line", "Setup stopped: a Setup stopped: b\n", " a Setup stopped: b"},
      {"redrawn away", "Setup stopped: one\nSetup stopped: gone\r50%\n", " one"},
      {"split by a redraw", "Setup sto\rpped: no\n", "(none)"},
      {"almost a marker", "Setup stoppeSetup stopped:x\n", "x"},
      {"empty reason", "Setup stopped: x\nSetup stopped:\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildRun b;
    b.out(c.text, nullptr);
    EXPECT_EQ(stopReason(b), c.reason);
  }
  BuildRun b;
  b.out("Setup stopped: long ago\n", nullptr);
  for (int i = 0; i < 4998; i++) b.out("line\n", nullptr);
  EXPECT_EQ(stopReason(b), " long ago");  // the first of the 5000 kept lines
  b.out("line\n", nullptr);
  EXPECT_EQ(stopReason(b), "(none)");
}
