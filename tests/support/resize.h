// The window resized every way a window manager or the system may do it, with the frame checked
// after each size: one walk shared by the Linux window's and the Windows executable's tests.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "support/ui.h"

// Three rounds of sizes, then 40 sizes with no wait between them, then 640 × 480. After each size
// of the rounds (and after the burst) Tab moves the focus ring to the next start-screen button, so
// that the frame changes and must be painted into the surface of the new size, and the window must
// show want's frame clipped to that size (pictures named prefix + "resize-W×H"). trouble says why
// the installer no longer runs as it should ("" while it does); it is asked after each size.
// Fails the calling test (fatally) on the first miss.
void resizeAnyWay(WindowId win, App& want, const std::vector<std::pair<int, int>>& sizes, const std::string& prefix,
                  const std::function<std::string()>& trouble);
