// No folder dialog in the system itself: the desktop's dialog programs serve (app/choose.cpp).
#include "platform/folderdialog.h"

Result<std::string> showFolderDialog(const std::string&, void*) {
  return Error("folder dialog: this system has none of its own");
}
