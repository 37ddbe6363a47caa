// Fuzz target for console output as a stream: term::Cleaner and BuildRun::out fed one stream cut into
// reads at fuzzer-chosen points must give the lines, the progress fields and the build log that
// the same stream fed whole gives; and a stream too short for the cleaner's bound to matter must
// come out as cleanOutput cleans the whole text.
//
// Input: one byte n, then n bytes of read lengths (each byte + 1, used in turn until the stream
// is used up), then the stream itself.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/buildrun.h"
#include "platform/dirs.h"
#include "platform/fs.h"
#include "term/term.h"

namespace {

struct Seen {
  std::vector<std::string> lines;
  int64_t step = 0, steps = 0;
  std::string stepText, log, cleaned;
};

// A build log of this process's own, made once and rewritten for every run.
std::string logPath(int which) {
  static const std::string paths[2] = {[] {
                                         auto f = File::temp(tempDir(), "output-fuzz-*.log");
                                         if (!f.ok()) std::abort();
                                         return f->path();
                                       }(),
                                       [] {
                                         auto f = File::temp(tempDir(), "output-fuzz-*.log");
                                         if (!f.ok()) std::abort();
                                         return f->path();
                                       }()};
  return paths[which];
}

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "output_fuzz: %s differs\n", what);
  std::abort();
}

Seen run(std::string_view stream, const std::vector<size_t>& reads, int which) {
  std::string path = logPath(which);
  auto f = File::open(path, File::Read | File::Write | File::Create | File::Trunc, 0666);
  if (!f.ok()) std::abort();
  BuildRun a;
  term::Cleaner clean;
  Seen s;
  size_t at = 0;
  for (size_t k = 0; at < stream.size(); k++) {
    size_t n = reads.empty() ? stream.size() : reads[k % reads.size()];
    std::string t = clean.feed(stream.substr(at, n));
    at += std::min(n, stream.size() - at);
    s.cleaned += t;
    a.out(t, &*f);
  }
  std::string t = clean.flush();
  s.cleaned += t;
  a.out(t, &*f);
  (void)f->close();
  s.lines.assign(a.lines.begin(), a.lines.end());
  s.step = a.step, s.steps = a.steps, s.stepText = a.stepText;
  auto log = readFile(path);
  if (!log.ok()) std::abort();
  s.log = *log;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t n = std::min<size_t>(data[0], size - 1);
  std::vector<size_t> reads;
  for (size_t i = 0; i < n; i++) reads.push_back(size_t(data[1 + i]) + 1);
  std::string_view stream(reinterpret_cast<const char*>(data + 1 + n), size - 1 - n);

  Seen whole = run(stream, {}, 0);
  Seen cut = run(stream, reads, 1);
  check(cut.cleaned == whole.cleaned, "the cleaned text");
  check(cut.lines == whole.lines, "lines");
  check(cut.step == whole.step && cut.steps == whole.steps && cut.stepText == whole.stepText, "the progress");
  check(cut.log == whole.log, "the build log");
  check(stream.size() < term::Cleaner::maxHeld ? whole.cleaned == term::cleanOutput(stream) : true, "Clean of the whole");
  return 0;
}
