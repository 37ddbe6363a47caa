// PNG files of a canvas, with stb_image_write at its default settings.
#pragma once

#include <string>

#include "base/error.h"

class Canvas;

// The canvas as PNG bytes (RGBA, 8 bits a channel); empty for an empty canvas.
std::string encodePng(const Canvas& c);
// Creates or truncates path with permissions mode and writes the canvas into it as PNG.
Error savePng(const Canvas& c, const std::string& path, int mode = 0666);
