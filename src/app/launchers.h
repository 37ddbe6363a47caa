// The launchers a build leaves, their play-button labels, and the commands that start a launcher
// or open a path. The *For forms take the system as an argument so that both forms can be tested
// anywhere.
#pragma once

#include <string>
#include <vector>

#include "term/term.h"

struct Manifest;

// The launchers in dir that m's Play patterns match, sorted; reads the file system, so never on
// the UI thread.
std::vector<std::string> launchersIn(const Manifest& manifest, const std::string& dir);
// "Play " and the launcher's file name without its extension and without a final "(recomp)".
std::string playLabel(const std::string& p);
// True when the extension of p, lower-cased, is a launcher's on that system (".cmd", ".lnk",
// ".bat" on Windows; ".sh", ".command" elsewhere).
bool isLauncherFor(bool win, const std::string& p);

// Windows: cmd /c start "" NAME in the launcher's folder, hidden, the name quoted whenever cmd
// could read anything in it as syntax. Elsewhere: /bin/sh PATH in the launcher's folder.
term::Cmd playCommandFor(bool win, const std::string& p);
// Windows: rundll32 url.dll,FileProtocolHandler PATH, hidden. Elsewhere: xdg-open PATH.
term::Cmd openCommandFor(bool win, const std::string& path);

// The programs that play buttons and "Open the build folder" started whose task has not ended yet
// (each waits for its program's end). Read with acquire order: at 0, whatever those tasks did
// (their reads of the environment while starting the program included) happened before.
int startsUnderWay();
