// Not built yet (game location issue): removed as the real parts land.
#include <stdexcept>
#include "app/app.h"
#include "term/term.h"
[[noreturn]] static void todo(const char* what) { throw std::logic_error(std::string("not built yet: ") + what); }
bool manifest::isGame(const std::string&) const { todo("isGame"); }
std::string manifest::filesText() const { todo("filesText"); }
std::pair<std::string, std::string> manifest::findGame() const { todo("findGame"); }
void App::findLaunchers() { todo("findLaunchers"); }
void App::pickFolder(const std::string&, std::function<void(std::string)>) { todo("pickFolder"); }
void App::chooseGame() { todo("chooseGame"); }
void App::chooseRoot() { todo("chooseRoot"); }
void App::play(const std::string&) { todo("play"); }
void App::desktop() { todo("desktop"); }
