// The build log's header below its first three lines: where the build ran and with what, the
// first things a maintainer asks of a player who sends the log. And the line that follows each
// source's "Downloading" line: how its archive was got.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/fetch.h"

struct BuildJob;

// The header's lines as name and text, in order (a line is added by adding an entry):
//   installer: v0.1.0
//   system: Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64
//   build root: /home/p/recomp (812.3 GB free)
//   game folder: /media/cd (The folder you chose before)
//   source: brenvik/tarnwick at main: 30.1 of 48.0 MB of a cut download, to resume
// Reads the file system and the system's files (the free space, the downloads folder): on the
// build task, never the UI thread.
std::vector<std::pair<std::string, std::string>> logHeaderLines(const BuildJob& job);
// The lines as the log holds them: "name: text\n" each.
std::string logHeader(const std::vector<std::pair<std::string, std::string>>& lines);

// The build log's lines after a source's "Downloading" line: the report's notes, then how the
// archive was got, each indented by two spaces ("  resumed at 30.1 MB: 17.9 MB more downloaded,
// 48.0 MB in all"; sizes below a megabyte in bytes). "" for a failure before any archive was got and without notes.
std::string fetchLines(const FetchReport& r);
// The line after a failed fetch of repo at ref: what the downloads folder keeps of it for the next
// build ("  left in downloads: 30.1 MB of 48.0 MB of a cut download, to resume"); "" for nothing.
// Reads the folder: on the build task.
std::string leftLine(const std::string& downloads, const std::string& repo, const std::string& ref);
