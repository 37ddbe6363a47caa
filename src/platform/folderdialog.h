// The system's own folder dialog where it is part of the system: IFileOpenDialog with
// FOS_PICKFOLDERS on Windows. Elsewhere the dialogs are programs of the desktop (app/choose.h)
// and this one fails with a text that says so.
#pragma once

#include <string>

#include "base/error.h"

// Shows the folder dialog titled title, owned by (and so modal to) owner, a native window handle
// (null for none), and waits for the user. It runs on the calling thread, which it sets up for
// COM (apartment-threaded) for the call: call it on a thread of its own so that the owner's
// thread goes on. The chosen folder's full path as the system gives it (a drive root as "D:\");
// "" when the user cancelled or closed the dialog; an error when it could not be shown.
[[nodiscard]] Result<std::string> showFolderDialog(const std::string& title, void* owner);
