// Not built yet (sources issue): removed as the real parts land.
#include <stdexcept>
#include "app/app.h"
[[noreturn]] static void todo(const char* what) { throw std::logic_error(std::string("not built yet: ") + what); }
void App::checkUpdate() { todo("checkUpdate"); }
