// No Wine outside Windows programs.
#include "platform/wine.h"

bool runningUnderWine() { return false; }
