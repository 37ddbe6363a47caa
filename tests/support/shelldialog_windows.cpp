// The shell's folder dialog answered through its own controls: the name box is the dialog's Edit
// control (under a ComboBox on Windows, alone under Wine), filled with WM_SETTEXT; Return is
// posted to it as a key, and Cancel is the dialog's IDCANCEL command, as a click on it sends.
#include <windows.h>

#include "platform/win.h"
#include "support/proc.h"
#include "support/shelldialog.h"

namespace {

struct Find {
  HWND edit = nullptr;
};

BOOL CALLBACK visit(HWND h, LPARAM lp) {
  auto* f = reinterpret_cast<Find*>(lp);
  wchar_t cls[32];
  if (!IsWindowVisible(h) || !GetClassNameW(h, cls, 32) || wcscmp(cls, L"Edit") != 0) return TRUE;
  // The name box: its own id (edt1, 1152) or inside the name combo box (cmb13, 1148); the first
  // shown Edit otherwise.
  HWND parent = GetParent(h);
  bool named = GetDlgCtrlID(h) == 1152 || (parent && GetDlgCtrlID(parent) == 1148) ||
               (parent && GetParent(parent) && GetDlgCtrlID(GetParent(parent)) == 1148);
  if (named || !f->edit) f->edit = h;
  return named ? FALSE : TRUE;
}

}  // namespace

WindowId answerFolderDialog(const std::string& title, const std::string& folder, long long pid, double seconds) {
  WindowId w = 0;
  if (!eventually([&] { return (w = findWindow(title, pid)) != 0; }, seconds)) return 0;
  HWND dlg = reinterpret_cast<HWND>(uintptr_t(w));
  if (folder.empty()) return PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0) ? w : 0;
  Find f;
  // The dialog fills itself in after it shows: its controls may come a moment later.
  if (!eventually([&] {
        f = Find{};
        EnumChildWindows(dlg, visit, reinterpret_cast<LPARAM>(&f));
        return f.edit != nullptr;
      }, 10))
    return 0;
  std::wstring text = toWide(folder);
  SendMessageW(f.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  UINT scan = MapVirtualKeyW(VK_RETURN, MAPVK_VK_TO_VSC);
  LPARAM down = LPARAM(1 | (scan << 16));
  if (!PostMessageW(f.edit, WM_KEYDOWN, VK_RETURN, down) ||
      !PostMessageW(f.edit, WM_KEYUP, VK_RETURN, LPARAM(down | (1u << 30) | (1u << 31))))
    return 0;
  return w;
}

WindowId ownerOf(WindowId w) {
  HWND h = reinterpret_cast<HWND>(uintptr_t(w));
  return h ? WindowId(reinterpret_cast<uintptr_t>(GetWindow(h, GW_OWNER))) : 0;
}
