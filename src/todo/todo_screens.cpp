// Not built yet (screens issue): removed as the real parts land.
#include <stdexcept>
#include "app/app.h"
[[noreturn]] static void todo(const char* what) { throw std::logic_error(std::string("not built yet: ") + what); }
void App::shotScene() { todo("shotScene"); }
void App::drawStart(Frame&) { todo("drawStart"); }
void App::drawWork(Frame&) { todo("drawWork"); }
void App::drawDone(Frame&) { todo("drawDone"); }
void App::drawFail(Frame&) { todo("drawFail"); }
void App::saveShot(Frame&) { todo("saveShot"); }
