// Desktop shortcuts: on Windows shell links on the user's desktop and in the Start menu, in a
// folder named after the game; elsewhere desktop-entry files go into the applications folder and
// the desktop folder.
#include "app/desktop.h"

#include "app/app.h"
#include "base/path.h"
#include "core/lower.h"
#include "platform/crash.h"
#include "platform/fs.h"
#include "platform/shelllink.h"
#include "platform/task.h"
#include "term/term.h"

std::string slug(std::string_view s) {
  std::string out;
  bool gap = false;
  for (char c : lower(s)) {
    // Bytes of characters outside ASCII are never a-z or 0-9, so byte-wise runs are rune runs.
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      if (gap && !out.empty()) out.push_back('-');
      gap = false;
      out.push_back(c);
    } else {
      gap = true;
    }
  }
  return out;
}

std::string menuFolderName(std::string_view title, std::string_view fallback) {
  std::string out;
  bool gap = false;
  for (char c : title) {
    if (c == ' ' || c == '\t') {
      gap = !out.empty();
      continue;
    }
    // Characters that no Windows file name may hold, and control characters, are left out.
    if (static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
      continue;
    if (gap) out.push_back(' ');
    gap = false;
    out.push_back(c);
  }
  // Windows drops trailing dots from a name, which would make it another folder's.
  while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
  return out.empty() ? std::string(fallback) : out;
}

// A value of string type: backslash and control characters escaped, a leading blank kept.
static std::string entryValue(std::string_view v) {
  std::string out;
  for (size_t i = 0; i < v.size(); i++) {
    char c = v[i];
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c == ' ' && i == 0) out += "\\s";  // readers drop blanks after "="
    else out.push_back(c);
  }
  return out;
}

// One Exec argument: in double quotes, with ", `, $ and \ escaped by a backslash, "%" doubled
// (a single one starts a field code), and then the value escaped as a string.
static std::string execArg(std::string_view p) {
  std::string q = "\"";
  for (char c : p) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') q.push_back('\\');
    if (c == '%') q.push_back('%');
    q.push_back(c);
  }
  q.push_back('"');
  return entryValue(q);
}

std::string desktopEntry(const std::string& name, const std::string& path, const std::string& folder) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + entryValue(name) + "\n"
         "Exec=" + execArg(path) + "\n"
         "Path=" + entryValue(folder) + "\n"
         "Terminal=false\n";
}

// The launcher's file name without its extension.
static std::string stem(const std::string& p) {
  std::string name = base(p);
  std::string e = ext(p);
  if (!e.empty() && name.size() >= e.size()) name.resize(name.size() - e.size());
  return name;
}

// Windows: one shell link per launcher on the desktop and one in the Start menu's folder of the
// game (made when missing), each named after the launcher; the first failure ends the work.
static Error makeLinks(const std::vector<std::string>& launchers, const std::string& menuName) {
  auto places = linkFolders();
  if (!places.ok()) return places.error();
  std::string menu = join({places->programs, menuName});
  if (Error e = makeDirs(menu, 0755)) return e;
  for (const std::string& l : launchers)
    for (const std::string& folder : {places->desktop, menu})
      if (Error e = writeLink(join({folder, stem(l) + ".lnk"}), l, dir(l))) return e;
  return {};
}

// The shortcuts for launchers, made on the calling thread (a task: links and files are written,
// on Windows through COM, which writeLink sets up on that thread); the notice that says what was
// made or what failed.
static std::string makeShortcuts(const Manifest& manifest, const std::vector<std::string>& launchers) {
  if (onWindows) {
    if (Error e = makeLinks(launchers, menuFolderName(manifest.Title, manifest.name()))) return "Could not make the shortcuts: " + e.message();
    return "The shortcuts are on your desktop and in the Start menu.";
  }

  std::vector<std::string> folders = {join({home(), ".local", "share", "applications"})};
  term::Cmd ask = term::command("xdg-user-dir", {"DESKTOP"});
  ask.hidden = false;
  auto r = ask.output();
  if (r.ok() && r->status == 0) {
    std::string d = r->out;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!d.empty() && space(d.back())) d.pop_back();
    size_t a = 0;
    while (a < d.size() && space(d[a])) a++;
    d.erase(0, a);
    if (isDir(d)) folders.push_back(d);
  }

  for (const std::string& l : launchers) {
    std::string name = stem(l);
    std::string entry = desktopEntry(name, l, dir(l));
    for (const std::string& f : folders) {
      (void)makeDirs(f, 0755);  // a failure shows in the write that follows
      std::string file = join({f, manifest.name() + "-" + slug(name) + ".desktop"});
      if (Error e = replaceFile(file, entry, 0755)) return "Could not make the shortcuts: " + e.message();
    }
  }
  // Only what was written is claimed: without a desktop folder there are no desktop entries.
  return folders.size() > 1 ? "The shortcuts are in your applications menu and on the desktop."
                            : "The shortcuts are in your applications menu.";
}

void App::desktop() {
  // One at a time: a second click while the first is under way would only write the same files.
  if (shortcutting) return;
  shortcutting = true;
  startTask([this, post = poster, mm = manifest, ls = launchers] {
    ThreadGuard tg;
    std::string notice = makeShortcuts(mm, ls);
    post->post([this, notice] {
      shortcutting = false;
      msg = notice;
    });
  });
}
