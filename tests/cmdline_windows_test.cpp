// The command line that startInConsole gives CreateProcessW, parsed back by the system's own
// CommandLineToArgvW: every argument must come back exactly as it went in.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include "platform/win.h"
#include "term/cmdline.h"

namespace {

std::vector<std::string> parse(const std::string& line) {
  int argc = 0;
  std::wstring w = toWide(line);
  wchar_t** argv = CommandLineToArgvW(w.c_str(), &argc);
  std::vector<std::string> out;
  for (int i = 0; i < argc; i++) out.push_back(fromWide(argv[i], wcslen(argv[i])));
  LocalFree(argv);
  return out;
}

}  // namespace

TEST(WindowsCommandLine, ParsesBackToTheSameArguments) {
  struct Case {
    std::string path;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {R"(C:\Windows\system32\cmd.exe)", {"/c", "Setup.cmd", "-Yes", "-GameDir", R"(D:\Games\Quillon CD)"}},
      {R"(C:\Program Files\Setup Tools\setup.exe)", {"a"}},
      {R"(C:\x.exe)", {"", "plain", "two words", "tab\there"}},
      {R"(C:\x.exe)", {R"(C:\dir\)", R"(C:\dir with space\)", R"(\\server\share\)", R"(a\\b)"}},
      {R"(C:\x.exe)", {R"(say "hi")", R"(\")", R"(a\\"b)", R"(end\\)", R"("quoted")", R"(" ")"}},
      {R"(C:\x.exe)", {"caf\xc3\xa9", "\xe6\x97\xa5\xe6\x9c\xac \xe8\xaa\x9e", "100%", "a&b", "x(1)"}},
  };
  for (const Case& c : cases) {
    std::string line = term::winCommandLine(c.path, c.args);
    std::vector<std::string> want{c.path};
    want.insert(want.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(parse(line), want) << line;
  }
}

// The program name has no escapes: quotes inside it are dropped so that the rest still parses.
TEST(WindowsCommandLine, QuotesInTheProgramNameAreDropped) {
  std::string line = term::winCommandLine(R"(C:\odd"name dir\x.exe)", {"a b"});
  EXPECT_EQ(parse(line), (std::vector<std::string>{R"(C:\oddname dir\x.exe)", "a b"})) << line;
}
