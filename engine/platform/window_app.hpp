#pragma once
// The game window: an SDL window with an OpenGL 3.3 core context that runs
// the same Runtime::frame loop as the headless runner, fed with real elapsed
// time, and draws each frame. It turns the keyboard, a game controller, the
// mouse and text input into driving input, UI pointer events and typing.
//
// Keys: arrows/WASD drive, Space brakes, Q/E indicators, H hazard lights,
// Enter engine, Escape back, C camera, F1 debug overlay, F11 fullscreen.
// Controller: left stick steers, right/left triggers are throttle/brake,
// shoulders indicators, Y hazard, X engine, B brake, Start back.
#include <functional>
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

  // Game actions of keys and controller buttons. Unset ones act on the
  // player's car directly (indicators, hazard, engine) or do nothing.
  std::function<void(int)> onIndicatorKey;  // Indicator value: 1 right, 2 left
  std::function<void()> onHazardKey;
  std::function<void()> onEngineKey;
  std::function<void()> onBackKey;
  std::function<void()> onCameraKey;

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
