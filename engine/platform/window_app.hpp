#pragma once
// The game window: an SDL window with an OpenGL 3.3 core context that runs
// the same Runtime::frame loop as the headless runner, fed with real elapsed
// time, and draws each frame. It turns the keyboard, a game controller, the
// mouse and text input into driving input, UI pointer events and typing.
//
// Game keys run the scene's entries (engine/scene_keys.hpp); an entry the
// scene leaves unset acts on the player's car (engine, indicators, hazard) or
// does nothing. While a button of an open screen or panel has the focus
// (UiFocus, drawn as a ring), the arrows, the d-pad and the left stick move
// it, Enter and pad A press it.
//
// Keyboard: arrows/WASD drive, Space brakes (and handbrake), Q/E indicators,
// H hazard lights, Enter engine, Escape back/pause, R reset, C camera, M
// minimap, F1 debug overlay, F11 fullscreen.
// Controller: left stick steers, right/left triggers throttle/brake, A
// handbrake, B back, Start back/pause, X engine, Y hazard, shoulders
// indicators, Back reset, right stick click camera, left stick click minimap.
// Tilt without a sensor: the pointer steers while the primary button is held
// down on no control.
#include <memory>
#include <string>
#include <vector>

namespace lw {

class Runtime;

struct WindowOptions {
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  bool vsync = true;
  // Rendering only: a hidden context, no input (screenshots, benchmarks).
  bool offscreen = false;
  // With offscreen: still read SDL's events and game controllers (tests
  // push events or attach virtual controllers).
  bool input = false;
  bool audio = true;
};

class WindowApp {
 public:
  // Longest real frame time fed to the runtime, seconds.
  static constexpr float kMaxFrameDelta = 0.1f;

  explicit WindowApp(Runtime& rt);
  ~WindowApp();
  WindowApp(const WindowApp&) = delete;
  WindowApp& operator=(const WindowApp&) = delete;

  // Opens the window, the renderers and the audio. False (see error()) when
  // there is no display or no OpenGL 3.3.
  bool open(const WindowOptions& options = {});
  void close();
  const std::string& error() const;

  // Runs until the game quits or the window is closed. Returns 0.
  int run();
  // Runs frames of 1/60 s until the current scene has run `seconds` of game
  // time (at most 30 s of frames), then writes the frame as a PNG.
  bool runAndCapture(double seconds, const std::string& file);
  // Runs and draws `frames` frames of 1/60 s, finishing each on the GPU;
  // returns each frame's wall time in milliseconds.
  std::vector<double> runTimed(int frames);
  // Time from process start until the first frame was on screen, ms.
  double startupMs() const;

  // Writes the last drawn frame (redrawn now) as a PNG.
  bool screenshot(const std::string& file);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Shake of the view after a vibration: pitch and yaw in radians, `age`
// seconds after it started (zero once it is over).
struct ShakeOffset {
  float pitch = 0.f, yaw = 0.f;
};
ShakeOffset screenShake(float age);
constexpr float kShakeSeconds = 0.3f;

}  // namespace lw
