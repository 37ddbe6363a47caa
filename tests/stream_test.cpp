// Console output as a stream: the build task's read loop (the stream cleaner, then BuildRun::out) over
// one transcript cut into reads at every point. The lines, the progress fields and the build log
// must be those of the whole stream, wherever the reads split a CR LF, an escape sequence or a
// character.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/buildrun.h"
#include "base/path.h"
#include "platform/fs.h"
#include "support/tmp.h"
#include "term/term.h"

namespace {

struct Seen {
  std::vector<std::string> lines;
  int64_t step = 0, steps = 0;
  std::string stepText, log;
  std::string stop;  // the text after "Setup stopped:" that finish would take

  bool operator==(const Seen& o) const {
    return lines == o.lines && step == o.step && steps == o.steps && stepText == o.stepText && log == o.log &&
           stop == o.stop;
  }
};

void PrintTo(const Seen& s, std::ostream* os) {
  *os << "lines " << testing::PrintToString(s.lines) << ", step " << s.step << "/" << s.steps << " "
      << testing::PrintToString(s.stepText) << ", log " << testing::PrintToString(s.log) << ", stop "
      << testing::PrintToString(s.stop);
}

// Feeds the reads as the build task does and reports what the screen and the log got.
Seen run(const TempDir& tmp, const std::vector<std::string>& reads) {
  std::string path = tmp / "build.log";
  auto f = File::open(path, File::Read | File::Write | File::Create | File::Trunc, 0666);
  EXPECT_TRUE(f.ok());
  BuildRun a;
  term::Cleaner clean;
  for (const std::string& r : reads) a.out(clean.feed(r), &*f);
  a.out(clean.flush(), &*f);
  (void)f->close();
  Seen s;
  s.lines.assign(a.lines.begin(), a.lines.end());
  s.step = a.step, s.steps = a.steps, s.stepText = a.stepText;
  auto stop = a.stopMark.reason(a.lines.size());
  s.stop = stop ? std::string(*stop) : "(none)";
  s.log = slurp(path);
  return s;
}

const std::string E = "\x1b";

// What a pseudo console sends for a short setup run: a title, screen set-up, colours, redraws,
// CR LF line ends, rows moved to, cursor-forward gaps and text in several scripts.
const std::string transcript =
    E + "]0;C:\\Windows\\system32\\cmd.exe - Setup.cmd" + "\x07" + E + "[?25l" + E + "[2J" + E + "[m" + E + "[H" +
    "[1/3] Fetching tools" + E + "[K\r\n" + "  50%\r  75%\r" + E + "[32m100%" + E + "[0m\r\n" + E + "[1m[2/3] Caf\xc3\xa9 " +
    "\xe2\x82\xac \xf0\x9f\x98\x80" + E + "[0m\r\n" + E + "[5;1H[3/3]\tFinishing" + E + "[5C!\r\n" +
    "Setup stopped: no room left\r\n" + E + "[?25h";

// Unfinished things at the end and passes that meet across what would be a cut.
const std::string edges = "a\r" + E + "[0m\nb" + E + "[12" + E + "[0C;1Hc\r\r\nd" + E + "=" + E + "]t" + E + "\\x\x07" +
                          "e\xe2\x82\xac\xff\xe2\x82" + "\r\n[9/9] f\xe2\x82" + E + "[3";

}  // namespace

// The transcript fed whole gives the screen and the log their expected content.
TEST(Stream, WholeTranscript) {
  TempDir tmp;
  Seen s = run(tmp, {transcript});
  EXPECT_EQ(s.lines, (std::vector<std::string>{"[1/3] Fetching tools", "100%",
                                                "[2/3] Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "",
                                                "[3/3]    Finishing     !", "Setup stopped: no room left", ""}));
  EXPECT_EQ(s.step, 3);
  EXPECT_EQ(s.steps, 3);
  EXPECT_EQ(s.stepText, "Finishing     !");
  EXPECT_EQ(s.stop, " no room left");
  EXPECT_EQ(s.log, "[1/3] Fetching tools\n  50%\n  75%\n100%\n[2/3] Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\n\n"
                   "[3/3]\tFinishing     !\nSetup stopped: no room left\n");
}

// Every cut into two reads, and one byte per read, give what the whole stream gives.
TEST(Stream, EveryCutGivesTheWholeResult) {
  TempDir tmp;
  for (const std::string* sample : {&transcript, &edges}) {
    Seen whole = run(tmp, {*sample});
    for (size_t k = 1; k < sample->size(); k++)
      ASSERT_EQ(run(tmp, {sample->substr(0, k), sample->substr(k)}), whole)
          << "cut at " << k << ": " << testing::PrintToString(sample->substr(0, k)) << " | "
          << testing::PrintToString(sample->substr(k));
    std::vector<std::string> bytes;
    for (char c : *sample) bytes.emplace_back(1, c);
    ASSERT_EQ(run(tmp, bytes), whole) << "one byte per read";
  }
}

// A line long enough to be cut to its ends more than once, with tabs, characters of every length
// and escape sequences in it: it is cut at the same places for every split of the stream.
TEST(Stream, LongLineIsCutTheSameForEverySplit) {
  TempDir tmp;
  std::string s = "[1/2] ";
  for (int i = 0; s.size() < 15000; i++)
    s += std::string("word ") + (i % 3 ? "\xc3\xa9" : "\t") + (i % 5 ? "" : E + "[1m\xf0\x9f\x98\x80" + E + "[0m") +
         (i % 7 ? "" : "\xe2\x80\xa6") + std::to_string(i);
  s += "\r\n[2/2] Short\r\nSetup stopped: late\r\n";
  Seen whole = run(tmp, {s});
  ASSERT_EQ(whole.lines.size(), 4u);
  EXPECT_LT(whole.lines[0].size(), 8192u);
  EXPECT_EQ(whole.lines[2], "Setup stopped: late");
  EXPECT_EQ(whole.stop, " late");
  for (size_t k = 1; k < s.size(); k += 17)
    ASSERT_EQ(run(tmp, {s.substr(0, k), s.substr(k)}), whole) << "cut at " << k;
  std::mt19937 rng(9);
  for (int i = 0; i < 60; i++) {
    std::vector<std::string> reads;
    for (size_t at = 0; at < s.size();) {
      size_t n = 1 + rng() % 600;
      reads.push_back(s.substr(at, n));
      at += n;
    }
    ASSERT_EQ(run(tmp, reads), whole) << "random reads, round " << i;
  }
}
