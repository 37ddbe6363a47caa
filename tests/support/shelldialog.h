// Answering the system's own folder dialog of Windows (IFileOpenDialog) the way a user does, for
// the tests that open it: its name box filled and Return pressed, or Cancel.
#pragma once

#include <string>

#include "support/ui.h"

// Waits up to seconds for the shown folder dialog titled title of process pid (any process when
// pid is 0), then types folder into its name box and presses Return; with folder empty it presses
// Cancel instead. The dialog's window; 0 when none appeared or it could not be answered.
WindowId answerFolderDialog(const std::string& title, const std::string& folder, long long pid = 0,
                            double seconds = 30);
// The window that owns w (GW_OWNER); 0 for none.
WindowId ownerOf(WindowId w);
