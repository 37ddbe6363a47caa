// The screenshot mode: a director that drives the installer from outside, as the window does,
// staging eight sample scenes one after another and saving each one's frame as "screen-N.png" in
// the folder given with -shots, then ending the run.
#pragma once

#include <cstdint>
#include <string>

#include "gfx/frame.h"
#include "gfx/window.h"

class App;

class ShotDirector : public WindowClient {
 public:
  // Takes over app for the whole run: its own checks of the game folder stop (the scenes stand
  // alone) and no button shows the keyboard focus.
  ShotDirector(App& app, std::string folder);

  void layout(int w, int h, double deviceScale, int* sw, int* sh) override;
  // The App's tick, then the scene that is due.
  bool tick(const Input& input) override;
  // The App's frame, saved once for each scene.
  void draw(Frame& dst) override;
  bool hand() const override;

  const std::string& folder() const { return folder_; }
  // The scenes saved so far (or given up on: a file that cannot be written leaves a gap).
  int saved() const { return saved_; }

 private:
  void stage();
  // The game found in a sample Steam library (scenes 0 and 6).
  void steamScene();
  void save(Frame& dst);

  App& app_;
  std::string folder_;
  int saved_ = 0;
  int64_t savedAt_ = -1;  // the tick whose frame was saved last
};
