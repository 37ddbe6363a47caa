// The floor of startup_bench: a bare SDL2 program that opens a window as the installer's does
// (same size, flags and hints, the window's own surface), fills it with one colour, presents that
// one frame and ends. It links SDL2 alone.
#include <SDL.h>
#include <unistd.h>

#include <cstdio>

int main() {
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "opening the display: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 900, 580,
                                   SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Surface* s = w ? SDL_GetWindowSurface(w) : nullptr;
  if (!s) {
    std::fprintf(stderr, "making the window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_PumpEvents();
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0x10, 0x13, 0x1a));
  SDL_UpdateWindowSurface(w);
  SDL_DestroyWindow(w);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  _exit(0);
}
