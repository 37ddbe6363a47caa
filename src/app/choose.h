// The folder dialog behind "Choose folder…" and "Change…": its command, the reading of its
// answer, and the task that hands the answer to the UI thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "term/term.h"

class App;

// Windows: the PowerShell folder dialog, the title in PICK_TITLE. Elsewhere: zenity's folder
// chooser with the title as an argument.
term::Cmd pickCommandFor(bool win, const std::string& title);
// The dialogs to try, in order: Windows: PowerShell's; elsewhere zenity's, then kdialog's
// (--getexistingdirectory, the title as an argument).
std::vector<term::Cmd> pickCommandsFor(bool win, const std::string& title);
// The folder in the dialog's standard output: a UTF-8 byte-order mark dropped, white space
// trimmed from both ends, then (when more than one character is left) every trailing slash and
// backslash removed, but with Windows rules a bare drive keeps its separator ("D:\", its root).
// "" when the user chose nothing. pickedFolder takes this system's rules.
std::string pickedFolderFor(bool win, std::string_view out);
std::string pickedFolder(std::string_view out);
// What a chosen folder may be refused for, asked on the dialog's task: the notice, or "".
using Refusal = std::function<std::string(const std::string&)>;
// The dialog task: runs c to its end and, when a folder was chosen, queues then with it on a -
// unless refuse (when set) refuses the folder: then an action that shows its notice (msg).
// Nothing at all happens when the dialog cannot start, fails or is cancelled.
void pickRun(App& a, const term::Cmd& c, const std::function<void(std::string)>& then,
             const Refusal& refuse = nullptr);
// The dialog task over several dialogs: runs the first whose program is on the search path as
// above; when none is, queues none (when set) on a.
void pickRun(App& a, const std::vector<term::Cmd>& dialogs, const std::function<void(std::string)>& then,
             const std::function<void()>& none, const Refusal& refuse = nullptr);
