#include "engine/platform/window_app.hpp"

#include "engine/input.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/platform/audio_mixer.hpp"
#include "engine/render/frame_painter.hpp"
#include "engine/render/frame_stats.hpp"
#include "engine/render/gl_context.hpp"
#include "engine/render/screenshot.hpp"
#include "engine/runtime.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/vehicle_commands.hpp"
#include "engine/vehicle/vehicle_controller.hpp"

namespace lw {

ShakeOffset screenShake(float age) {
  if (!(age >= 0.f) || age >= kShakeSeconds) return {};
  const float fade = 1.f - age / kShakeSeconds;
  const float amp = 0.014f * fade * fade;
  return {amp * std::sin(age * 95.f), amp * 0.7f * std::sin(age * 71.f + 1.3f)};
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kFixedFrame = 1.f / 60.f;
constexpr float kStickDeadZone = 0.12f;
constexpr float kTiltFullDegrees = 35.f;

float stick(Sint16 raw) {
  const float v = std::clamp(static_cast<float>(raw) / 32767.f, -1.f, 1.f);
  if (std::fabs(v) < kStickDeadZone) return 0.f;
  return std::copysign((std::fabs(v) - kStickDeadZone) / (1.f - kStickDeadZone), v);
}

float trigger(Sint16 raw) { return std::clamp(static_cast<float>(raw) / 32767.f, 0.f, 1.f); }

UiInputField* focusedField(Scene& scene) {
  for (UiInputField* f : scene.findComponents<UiInputField>())
    if (f->focused() && f->isActiveAndEnabled()) return f;
  return nullptr;
}

}  // namespace

struct WindowApp::Impl {
  explicit Impl(Runtime& r) : rt(r) {}

  Runtime& rt;
  WindowApp* owner = nullptr;
  WindowOptions options;
  GlContext context;
  FramePainter painter;
  AudioMixer audio;
  bool open = false;
  bool sdlInput = false;
  bool quit = false;
  std::string error;

  SDL_GameController* pad = nullptr;
  SDL_JoystickID padId = -1;
  bool padSensor = false;
  float padTilt = 0.f;

  bool overlay = false;
  bool mouseDown = false;
  bool moved = false;
  glm::vec2 mousePixel{0.f};
  float lastPointerX = 0.f;
  static constexpr float kMouseAxisPerPixel = 0.1f;
  bool textInput = false;

  double shakeStart = -1.0;
  double lastFrameMs = 0.0;
  double startup = -1.0;

  // Size of the framebuffer, and pixels per window unit.
  glm::ivec2 size() const { return context.drawableSize(); }
  glm::vec2 pixelScale() const {
    const glm::ivec2 d = context.drawableSize(), w = context.windowSize();
    return {w.x > 0 ? static_cast<float>(d.x) / static_cast<float>(w.x) : 1.f,
            w.y > 0 ? static_cast<float>(d.y) / static_cast<float>(w.y) : 1.f};
  }
  // Window coordinates (top-left origin) to UI pixels (bottom-left origin, pixel centres).
  glm::vec2 toPixel(int x, int y) const {
    const glm::vec2 s = pixelScale();
    const float h = static_cast<float>(size().y);
    return {(static_cast<float>(x) + 0.5f) * s.x, h - (static_cast<float>(y) + 0.5f) * s.y};
  }

  void openPad(int index) {
    if (pad || !SDL_IsGameController(index)) return;
    pad = SDL_GameControllerOpen(index);
    if (!pad) return;
    padId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    padSensor = SDL_GameControllerHasSensor(pad, SDL_SENSOR_ACCEL) &&
                SDL_GameControllerSetSensorEnabled(pad, SDL_SENSOR_ACCEL, SDL_TRUE) == 0;
  }
  void closePad() {
    if (pad) SDL_GameControllerClose(pad);
    pad = nullptr;
    padId = -1;
    padSensor = false;
  }

  // Game actions go through the input phase of the next frame.
  void indicator(int which) {
    if (owner->onIndicatorKey) {
      auto fn = owner->onIndicatorKey;
      rt.queueInput([fn, which] { fn(which); });
      return;
    }
    rt.queueInput([r = &rt, which] {
      if (!r->scene()) return;
      if (VehicleController* v = playerVehicle(*r->scene())) {
        const auto want = static_cast<Indicator>(which);
        v->setIndicator(v->indicator() == want ? Indicator::Off : want);
      }
    });
  }
  void hazard() {
    if (owner->onHazardKey) {
      rt.queueInput(owner->onHazardKey);
      return;
    }
    rt.queueInput([r = &rt] {
      if (!r->scene()) return;
      if (VehicleController* v = playerVehicle(*r->scene()))
        v->setIndicator(v->indicator() == Indicator::All ? Indicator::Off : Indicator::All);
    });
  }
  void engine() {
    if (owner->onEngineKey) {
      rt.queueInput(owner->onEngineKey);
      return;
    }
    rt.queueInput([r = &rt] {
      if (!r->scene()) return;
      if (VehicleController* v = playerVehicle(*r->scene())) v->toggleEngine();
    });
  }
  void simple(const std::function<void()>& fn) {
    if (fn) rt.queueInput(fn);
  }

  void pointer(int kind, glm::vec2 px) {
    rt.queueInput([r = &rt, kind, px] {
      Scene* s = r->scene();
      if (!s) return;
      UiPointer& p = s->system<UiPointer>();
      if (kind == 0)
        p.pointerDown(px);
      else if (kind == 1)
        p.pointerMove(px);
      else
        p.pointerUp(px);
    });
  }

  void typing(const std::function<void(UiInputField&)>& fn) {
    rt.queueInput([r = &rt, fn] {
      if (!r->scene()) return;
      if (UiInputField* f = focusedField(*r->scene())) fn(*f);
    });
  }

  bool textFocused() {
    if (painter.uiReady() && painter.ui().wantsText()) return true;
    return rt.scene() && focusedField(*rt.scene());
  }

  void keyDown(const SDL_KeyboardEvent& k) {
    const SDL_Keycode key = k.keysym.sym;
    if (key == SDLK_F11 && !k.repeat) {
      context.setFullscreen(!context.fullscreen());
      return;
    }
    if (key == SDLK_F1 && !k.repeat) {
      overlay = !overlay;
      return;
    }
    if (textInput) {
      switch (key) {
        case SDLK_BACKSPACE:
          typing([](UiInputField& f) { f.backspace(); });
          break;
        case SDLK_DELETE:
          typing([](UiInputField& f) { f.deleteForward(); });
          break;
        case SDLK_LEFT:
          typing([](UiInputField& f) { f.caretLeft(); });
          break;
        case SDLK_RIGHT:
          typing([](UiInputField& f) { f.caretRight(); });
          break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_ESCAPE:
          typing([](UiInputField& f) { f.endEdit(); });
          break;
        default:
          break;
      }
      return;
    }
    if (k.repeat) return;
    switch (key) {
      case SDLK_q:
        indicator(static_cast<int>(Indicator::Left));
        break;
      case SDLK_e:
        indicator(static_cast<int>(Indicator::Right));
        break;
      case SDLK_h:
        hazard();
        break;
      case SDLK_RETURN:
      case SDLK_KP_ENTER:
        engine();
        break;
      case SDLK_ESCAPE:
        simple(owner->onBackKey);
        break;
      case SDLK_c:
        simple(owner->onCameraKey);
        break;
      default:
        break;
    }
  }

  void padButton(Uint8 button) {
    switch (button) {
      case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        indicator(static_cast<int>(Indicator::Left));
        break;
      case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        indicator(static_cast<int>(Indicator::Right));
        break;
      case SDL_CONTROLLER_BUTTON_Y:
        hazard();
        break;
      case SDL_CONTROLLER_BUTTON_X:
        engine();
        break;
      case SDL_CONTROLLER_BUTTON_START:
        simple(owner->onBackKey);
        break;
      case SDL_CONTROLLER_BUTTON_BACK:
        simple(owner->onCameraKey);
        break;
      default:
        break;
    }
  }

  void pumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (options.offscreen) {
        if (e.type == SDL_QUIT) quit = true;
        continue;
      }
      switch (e.type) {
        case SDL_QUIT:
          quit = true;
          break;
        case SDL_KEYDOWN:
          keyDown(e.key);
          break;
        case SDL_TEXTINPUT: {
          const std::string text = e.text.text;
          if (textInput) typing([text](UiInputField& f) { f.insert(text); });
          break;
        }
        case SDL_MOUSEBUTTONDOWN:
          if (e.button.button == SDL_BUTTON_LEFT) {
            const glm::vec2 px = toPixel(e.button.x, e.button.y);
            mouseDown = true;
            if (painter.uiReady() && painter.ui().adClick(rt.ads(), px)) break;
            pointer(0, px);
          }
          break;
        case SDL_MOUSEBUTTONUP:
          if (e.button.button == SDL_BUTTON_LEFT && mouseDown) {
            mouseDown = false;
            moved = false;
            pointer(2, toPixel(e.button.x, e.button.y));
          }
          break;
        case SDL_MOUSEMOTION: {
          mousePixel = toPixel(e.motion.x, e.motion.y);
          const glm::ivec2 w = context.windowSize();
          if (w.x > 0)
            VehicleController::playerInput().pointerX =
                std::clamp(static_cast<float>(e.motion.x) / static_cast<float>(w.x), 0.f, 1.f);
          if (mouseDown) moved = true;
          break;
        }
        case SDL_CONTROLLERDEVICEADDED:
          openPad(e.cdevice.which);
          break;
        case SDL_CONTROLLERDEVICEREMOVED:
          if (pad && e.cdevice.which == padId) closePad();
          break;
        case SDL_CONTROLLERBUTTONDOWN:
          if (pad && e.cbutton.which == padId) padButton(e.cbutton.button);
          break;
        case SDL_CONTROLLERSENSORUPDATE:
          if (pad && e.csensor.which == padId && e.csensor.sensor == SDL_SENSOR_ACCEL) {
            const float ax = e.csensor.data[0], ay = e.csensor.data[1];
            padTilt = std::clamp(std::atan2(-ax, ay) / (kTiltFullDegrees * 3.14159265f / 180.f), -1.f, 1.f);
          }
          break;
        default:
          break;
      }
    }
    // One drag position per frame is enough.
    if (moved && mouseDown) {
      pointer(1, mousePixel);
      moved = false;
    }
  }

  // Keyboard and pad state into the shared driving input.
  void pollDevices() {
    if (options.offscreen) return;
    DriveInputState& in = VehicleController::playerInput();
    const bool typingNow = textFocused();
    if (typingNow != textInput) {
      textInput = typingNow;
      if (textInput)
        SDL_StartTextInput();
      else
        SDL_StopTextInput();
    }
    const Uint8* k = SDL_GetKeyboardState(nullptr);
    const bool drive = !textInput;
    in.keyUp = drive && (k[SDL_SCANCODE_UP] || k[SDL_SCANCODE_W]);
    in.keyDown = drive && (k[SDL_SCANCODE_DOWN] || k[SDL_SCANCODE_S]);
    in.keyLeft = drive && (k[SDL_SCANCODE_LEFT] || k[SDL_SCANCODE_A]);
    in.keyRight = drive && (k[SDL_SCANCODE_RIGHT] || k[SDL_SCANCODE_D]);
    in.keyBrake = drive && k[SDL_SCANCODE_SPACE];
    if (pad) {
      in.padSteer = stick(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX));
      in.padThrottle = trigger(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
      in.padBrake = std::max(trigger(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT)),
                             SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_B) ? 1.f : 0.f);
      in.padTilt = padSensor ? std::optional<float>(padTilt) : std::nullopt;
    } else {
      in.padSteer = in.padThrottle = in.padBrake = 0.f;
      in.padTilt.reset();
    }
  }

  void vibrate() {
    shakeStart = rt.time().unscaledTime;
    if (pad) SDL_GameControllerRumble(pad, 0x6000, 0xC000, 200);
  }

  std::string statsText() const {
    const RenderStats& s = const_cast<FramePainter&>(painter).renderer().stats();
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "frame %.2f ms (%.0f fps)\ndraw calls %d, shadow %d, batches %d, triangles %d\n"
                  "3D %dx%d, quality %d, static shadows drawn %d times",
                  lastFrameMs, lastFrameMs > 0 ? 1000.0 / lastFrameMs : 0.0, s.drawCalls, s.shadowDrawCalls, s.batches,
                  s.triangles, s.width, s.height, rt.device().qualityLevel(), s.staticShadowRedraws);
    return buf;
  }

  void draw() {
    const glm::ivec2 sz = size();
    if (sz.x <= 0 || sz.y <= 0) return;
    const ShakeOffset sh = shakeStart >= 0 ? screenShake(static_cast<float>(rt.time().unscaledTime - shakeStart))
                                           : ShakeOffset{};
    painter.renderer().setShake({sh.pitch, sh.yaw});
    painter.paint(rt, sz.x, sz.y, overlay, overlay ? statsText() : std::string());
  }

  // One frame: input, the runtime, sound, drawing.
  void step(float dt) {
    pumpEvents();
    pollDevices();
    // The primary pointer and its horizontal movement ("Mouse X") this frame.
    PointerInput::shared().beginFrame(mouseDown, (mousePixel.x - lastPointerX) * kMouseAxisPerPixel);
    lastPointerX = mousePixel.x;
    if (Scene* s = rt.scene()) {
      const glm::ivec2 sz = size();
      if (sz.x > 0 && sz.y > 0) setUiScreenSize(*s, static_cast<float>(sz.x), static_cast<float>(sz.y));
    }
    rt.frame(dt);
    audio.update(rt);
    draw();
  }

  void shown() {
    if (startup < 0) startup = msSinceProcessStart();
  }
};

WindowApp::WindowApp(Runtime& rt) : impl_(std::make_unique<Impl>(rt)) { impl_->owner = this; }
WindowApp::~WindowApp() { close(); }
const std::string& WindowApp::error() const { return impl_->error; }
double WindowApp::startupMs() const { return impl_->startup; }

bool WindowApp::open(const WindowOptions& o) {
  Impl& d = *impl_;
  close();
  d.options = o;
  GlContextOptions c;
  c.width = o.width;
  c.height = o.height;
  c.hidden = o.offscreen;
  c.vsync = o.vsync && !o.offscreen;
  if (!d.context.open(c)) {
    d.error = d.context.error();
    return false;
  }
  if (!d.painter.init(d.rt)) {
    d.error = d.painter.error();
    d.context.close();
    return false;
  }
  if (o.fullscreen) d.context.setFullscreen(true);
  if (!o.offscreen && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
    d.sdlInput = true;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) d.openPad(i);
  }
  if (o.audio && !d.audio.open(d.rt)) d.rt.log().write("no audio device; playing silently");
  d.rt.device().setVibrateHook([&d] { d.vibrate(); });
  setScreenshotProvider([this](const std::string& file) { return screenshot(file); });
  d.quit = false;
  d.open = true;
  return true;
}

void WindowApp::close() {
  Impl& d = *impl_;
  if (!d.open) return;
  setScreenshotProvider({});
  d.rt.device().setVibrateHook({});
  d.audio.close();
  d.closePad();
  if (d.textInput) SDL_StopTextInput();
  d.textInput = false;
  if (d.sdlInput) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  d.sdlInput = false;
  d.painter.shutdown();
  d.context.close();
  d.open = false;
}

int WindowApp::run() {
  Impl& d = *impl_;
  if (!d.open) return 1;
  auto last = Clock::now();
  while (!d.quit && !d.rt.device().quitRequested()) {
    const auto now = Clock::now();
    const float real = std::chrono::duration<float>(now - last).count();
    last = now;
    d.step(std::clamp(real, 0.f, kMaxFrameDelta));
    const glm::ivec2 sz = d.size();
    if (sz.x <= 0 || sz.y <= 0) {
      SDL_Delay(16);  // minimised
      continue;
    }
    d.context.swap();
    d.shown();
    d.lastFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - now).count();
  }
  return 0;
}

bool WindowApp::runAndCapture(double seconds, const std::string& file) {
  Impl& d = *impl_;
  if (!d.open) return false;
  const double start = d.rt.time().time;
  const int maxFrames = static_cast<int>(30.0 / kFixedFrame);
  for (int i = 0; i < maxFrames && !d.quit && d.rt.time().time - start < seconds - 1e-6; ++i) {
    d.step(kFixedFrame);
    d.context.swap();
    d.shown();
  }
  return screenshot(file);
}

std::vector<double> WindowApp::runTimed(int frames) {
  Impl& d = *impl_;
  std::vector<double> ms;
  if (!d.open) return ms;
  ms.reserve(static_cast<std::size_t>(std::max(frames, 0)));
  for (int i = 0; i < frames && !d.quit; ++i) {
    const auto t0 = Clock::now();
    d.step(kFixedFrame);
    glFinish();
    d.context.swap();
    d.shown();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    d.lastFrameMs = ms.back();
  }
  return ms;
}

bool WindowApp::screenshot(const std::string& file) {
  Impl& d = *impl_;
  if (!d.open) return false;
  const glm::ivec2 sz = d.size();
  if (sz.x <= 0 || sz.y <= 0) return false;
  d.draw();
  return writePng(file, sz.x, sz.y, readFramebuffer(sz.x, sz.y));
}

}  // namespace lw
