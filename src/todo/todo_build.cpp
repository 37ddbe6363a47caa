// Not built yet (build pipeline issue): removed as the real parts land.
#include <stdexcept>
#include "app/app.h"
#include "term/term.h"
[[noreturn]] static void todo(const char* what) { throw std::logic_error(std::string("not built yet: ") + what); }
void App::build() { todo("build"); }
void App::cancel() { todo("cancel"); }
int App::runBuild(File*, uint64_t) { todo("runBuild"); }
void App::finish(int, File*, uint64_t) { todo("finish"); }
void App::setReason(const std::string&, uint64_t) { todo("setReason"); }
