// Not built yet (drawing issue): removed as the real parts land.
#include <stdexcept>
#include "app/app.h"
#include "gfx/canvas.h"
[[noreturn]] static void todo(const char* what) { throw std::logic_error(std::string("not built yet: ") + what); }
void Canvas::resize(int, int) { todo("canvas"); }
void Canvas::fill(Color) { todo("canvas"); }
void Canvas::rect(float, float, float, float, Color) { todo("canvas"); }
void Canvas::circle(float, float, float, Color) { todo("canvas"); }
void Canvas::blend(int, int, Color, uint8_t) { todo("canvas"); }
Color Canvas::at(int, int) const { todo("canvas"); }
void rasterize(const Frame&, Canvas&) { todo("rasterize"); }
struct Face::Impl {};
Face::Face(const FontSource&, double) { todo("fonts"); }
Face::~Face() = default;
Result<FontSource> builtinFont(int) { return Error("fonts are not built yet"); }
Face* App::face(double, int) { todo("face"); }
void App::Draw(Frame&) { todo("Draw"); }
void App::text(Frame&, const std::string&, double, double, double, int, Color) { todo("text"); }
double App::width(const std::string&, double, int) { todo("width"); }
std::vector<std::string> App::wrap(const std::string&, double, int, double) { todo("wrap"); }
std::string App::fit(const std::string&, double, int, double) { todo("fit"); }
void App::rect(Frame&, double, double, double, double, Color) { todo("rect"); }
void App::round(Frame&, double, double, double, double, double, Color) { todo("round"); }
void App::dot(Frame&, double, double, Color) { todo("dot"); }
void App::card(Frame&, double, double, const std::string&) { todo("card"); }
void App::button(Frame&, double, double, double, double, const std::string&, bool, bool, Action) { todo("button"); }
Color lighten(Color, int) { todo("lighten"); }
