/*
 * Runs the game in an SDL window or offscreen. Each step drains SDL events, polls held keys and
 * pad axes into the shared driving input, advances the runtime by one frame, updates sound and
 * draws. One-off actions such as key presses, clicks and typing are queued on the runtime and look
 * up the scene when they run, while held controls are written directly. open() builds the painter,
 * context, pad and hooks, close() takes them down again, and the run methods differ in where the
 * frame time comes from and what they measure.
 */
#include "engine/platform/window_app.hpp"

#include "engine/input.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>

#include "engine/platform/audio_mixer.hpp"
#include "engine/render/frame_painter.hpp"
#include "engine/render/frame_stats.hpp"
#include "engine/render/gl_context.hpp"
#include "engine/render/screenshot.hpp"
#include "engine/runtime.hpp"
#include "engine/scene_keys.hpp"
#include "engine/ui.hpp"
#include "engine/vehicle/vehicle_commands.hpp"
#include "engine/vehicle/vehicle_controller.hpp"

namespace lw {

// Two sines of different frequency keep pitch and yaw from moving in step. The amplitude falls
// with the square of the remaining time: halfway through, fade is 0.5 and amp 0.014 * 0.25 =
// 0.0035. The negated test also turns a NaN age into no shake.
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
// The left stick moves the focus once each time it is pushed past this.
constexpr float kStickNavigate = 0.6f;

// Rescales what lies beyond the dead zone so that the output starts at 0 there instead of jumping
// to 0.12. A raw 16384 is about 0.5 and becomes (0.5 - 0.12) / 0.88, about 0.43. The clamp is for
// -32768, which would land just below -1.
float stick(Sint16 raw) {
  const float v = std::clamp(static_cast<float>(raw) / 32767.f, -1.f, 1.f);
  if (std::fabs(v) < kStickDeadZone) return 0.f;
  return std::copysign((std::fabs(v) - kStickDeadZone) / (1.f - kStickDeadZone), v);
}

float trigger(Sint16 raw) { return std::clamp(static_cast<float>(raw) / 32767.f, 0.f, 1.f); }

// A field that still has the focus but is disabled or inactive is passed over, so typing does not
// reach a hidden one.
UiInputField* focusedField(Scene& scene) {
  for (UiInputField* f : scene.findComponents<UiInputField>())
    if (f->focused() && f->isActiveAndEnabled()) return f;
  return nullptr;
}

}  // namespace

struct WindowApp::Impl {
  explicit Impl(Runtime& r) : rt(r) {}

  Runtime& rt;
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
  bool tiltDrag = false;  // the primary button went down on no control
  std::optional<UiFocus::Direction> stickHeld;
  bool moved = false;
  glm::vec2 mousePixel{0.f};
  float lastPointerX = 0.f;
  static constexpr float kMouseAxisPerPixel = 0.1f;
  bool textInput = false;

  // In unscaled time, so the shake runs on when game time is slowed; negative until the first
  // vibration.
  double shakeStart = -1.0;
  double lastFrameMs = 0.0;
  // Negative until the first frame has been shown.
  double startup = -1.0;

  // A real window, or an offscreen one that was asked to take input.
  bool takesInput() const { return !options.offscreen || options.input; }

  // Size of the framebuffer, and pixels per window unit.
  glm::ivec2 size() const { return context.drawableSize(); }
  // Differs from 1 where the framebuffer is denser than the window's own units. A window of zero
  // size yields 1 rather than a division by zero.
  glm::vec2 pixelScale() const {
    const glm::ivec2 d = context.drawableSize(), w = context.windowSize();
    return {w.x > 0 ? static_cast<float>(d.x) / static_cast<float>(w.x) : 1.f,
            w.y > 0 ? static_cast<float>(d.y) / static_cast<float>(w.y) : 1.f};
  }
  // Window coordinates (top-left origin) to UI pixels (bottom-left origin, pixel centres).
  glm::vec2 toPixel(int x, int y) const {
    // With an 800x600 window on a 1600x1200 framebuffer, the top-left point (0, 0) becomes (1,
    // 1199).
    const glm::vec2 s = pixelScale();
    const float h = static_cast<float>(size().y);
    return {(static_cast<float>(x) + 0.5f) * s.x, h - (static_cast<float>(y) + 0.5f) * s.y};
  }

  // One pad at a time: while one is open, further ones are ignored. `index` is a device index,
  // good only for opening; later events carry the instance id, which is why padId is stored.
  void openPad(int index) {
    if (pad || !SDL_IsGameController(index)) return;
    pad = SDL_GameControllerOpen(index);
    if (!pad) return;
    padId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    // The tilt is used only if the sensor exists and could also be switched on.
    padSensor = SDL_GameControllerHasSensor(pad, SDL_SENSOR_ACCEL) &&
                SDL_GameControllerSetSensorEnabled(pad, SDL_SENSOR_ACCEL, SDL_TRUE) == 0;
  }
  void closePad() {
    if (pad) SDL_GameControllerClose(pad);
    pad = nullptr;
    padId = -1;
    padSensor = false;
  }

  // What a key does where the scene sets nothing.
  static void defaultKey(Scene& s, GameKey key) {
    VehicleController* v = playerVehicle(s);
    if (!v) return;
    switch (key) {
      case GameKey::Engine: v->toggleEngine(); break;
      case GameKey::IndicatorLeft: v->toggleIndicator(Indicator::Left); break;
      case GameKey::IndicatorRight: v->toggleIndicator(Indicator::Right); break;
      case GameKey::Hazard: v->toggleIndicator(Indicator::All); break;
      case GameKey::Back:
      case GameKey::Reset:
      case GameKey::Camera:
      case GameKey::Map: break;
    }
  }

  // Game actions go through the input phase of the next frame.
  void gameKey(GameKey key) {
    // Captures the runtime, not the scene, because another scene may be current by the time the
    // action runs.
    rt.queueInput([r = &rt, key] {
      Scene* s = r->scene();
      if (s && !runSceneKey(*s, key)) defaultKey(*s, key);
    });
  }
  // Enter or pad A: presses the focused button; without one Enter is the
  // engine key (pad A is the handbrake, polled).
  void confirm(bool engineOtherwise) {
    rt.queueInput([r = &rt, engineOtherwise] {
      Scene* s = r->scene();
      if (!s) return;
      // A focused button takes the press and ends it here, so Enter in a menu does not start the
      // engine as well.
      if (s->system<UiFocus>().press()) return;
      if (engineOtherwise && !runSceneKey(*s, GameKey::Engine)) defaultKey(*s, GameKey::Engine);
    });
  }
  void navigate(UiFocus::Direction d) {
    rt.queueInput([r = &rt, d] {
      if (Scene* s = r->scene()) s->system<UiFocus>().move(d);
    });
  }
  // Some button of an open screen or panel has the focus: arrows, the d-pad
  // and the left stick move it instead of driving.
  bool menuFocus() {
    Scene* s = rt.scene();
    return s && s->system<UiFocus>().current();
  }

  // kind is 0 for down and 1 for move; any other value is up. px is in UI pixels, as toPixel()
  // gives them.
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

  // fn is copied into the queued action since the caller's lambda is gone when it runs. The field
  // is looked up at that moment too, and without a focused one the edit is dropped.
  void typing(const std::function<void(UiInputField&)>& fn) {
    rt.queueInput([r = &rt, fn] {
      if (!r->scene()) return;
      if (UiInputField* f = focusedField(*r->scene())) fn(*f);
    });
  }

  // Text can be wanted by the painter's own UI or by a field of the scene; either one turns
  // driving keys off in pollDevices().
  bool textFocused() {
    if (painter.uiReady() && painter.ui().wantsText()) return true;
    return rt.scene() && focusedField(*rt.scene());
  }

  // The order of the checks matters: F11 and F1 work even while typing, text mode then swallows
  // every other key, arrows come before the repeat filter because they may repeat, and the rest
  // act once per press.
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
    // Only editing keys are handled here; characters arrive as SDL_TEXTINPUT events. The flag is
    // the one pollDevices() set in the step before.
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
    // Arrows repeat while held when they move the focus.
    if (const auto d = arrowDirection(key)) {
      if (menuFocus()) navigate(*d);
      // Without a menu the arrows do nothing here, as pollDevices() reads them as held driving
      // keys.
      return;
    }
    if (k.repeat) return;
    switch (key) {
      case SDLK_q: gameKey(GameKey::IndicatorLeft); break;
      case SDLK_e: gameKey(GameKey::IndicatorRight); break;
      case SDLK_h: gameKey(GameKey::Hazard); break;
      case SDLK_r: gameKey(GameKey::Reset); break;
      case SDLK_c: gameKey(GameKey::Camera); break;
      case SDLK_m: gameKey(GameKey::Map); break;
      case SDLK_RETURN:
      case SDLK_KP_ENTER: confirm(true); break;
      case SDLK_ESCAPE: gameKey(GameKey::Back); break;
      default: break;
    }
  }

  static std::optional<UiFocus::Direction> arrowDirection(SDL_Keycode key) {
    switch (key) {
      case SDLK_LEFT: return UiFocus::Direction::Left;
      case SDLK_RIGHT: return UiFocus::Direction::Right;
      case SDLK_UP: return UiFocus::Direction::Up;
      case SDLK_DOWN: return UiFocus::Direction::Down;
      default: return std::nullopt;
    }
  }

  void padButton(Uint8 button) {
    switch (button) {
      case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: gameKey(GameKey::IndicatorLeft); break;
      case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: gameKey(GameKey::IndicatorRight); break;
      case SDL_CONTROLLER_BUTTON_Y: gameKey(GameKey::Hazard); break;
      case SDL_CONTROLLER_BUTTON_X: gameKey(GameKey::Engine); break;
      case SDL_CONTROLLER_BUTTON_B:
      case SDL_CONTROLLER_BUTTON_START: gameKey(GameKey::Back); break;
      case SDL_CONTROLLER_BUTTON_BACK: gameKey(GameKey::Reset); break;
      case SDL_CONTROLLER_BUTTON_RIGHTSTICK: gameKey(GameKey::Camera); break;
      case SDL_CONTROLLER_BUTTON_LEFTSTICK: gameKey(GameKey::Map); break;
      case SDL_CONTROLLER_BUTTON_A: confirm(false); break;
      case SDL_CONTROLLER_BUTTON_DPAD_LEFT: navigate(UiFocus::Direction::Left); break;
      case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: navigate(UiFocus::Direction::Right); break;
      case SDL_CONTROLLER_BUTTON_DPAD_UP: navigate(UiFocus::Direction::Up); break;
      case SDL_CONTROLLER_BUTTON_DPAD_DOWN: navigate(UiFocus::Direction::Down); break;
      default: break;
    }
  }

  // The left stick moves the focus once per push while a menu has it.
  void stickNavigate(float x, float y) {
    // The axis pushed further decides, and a tie goes to the horizontal one: (0.7, 0.65) is Right,
    // (0.5, -0.8) is Up.
    std::optional<UiFocus::Direction> d;
    if (std::fabs(x) >= kStickNavigate && std::fabs(x) >= std::fabs(y))
      d = x < 0 ? UiFocus::Direction::Left : UiFocus::Direction::Right;
    else if (std::fabs(y) >= kStickNavigate)
      d = y < 0 ? UiFocus::Direction::Up : UiFocus::Direction::Down;  // SDL's y grows downwards
    // Holding a direction moves the focus once. Falling below the threshold clears stickHeld, so
    // the next push counts again; swinging straight from Right to Up also moves.
    if (d && d != stickHeld) navigate(*d);
    stickHeld = d;
  }

  // A press on no button or slider drags to tilt (tilt mode without a sensor).
  bool pressOnControl(glm::vec2 px) {
    Scene* s = rt.scene();
    if (!s) return false;
    // Climbs from the object hit to its parents, since the topmost hit may be a label or image
    // inside the control.
    for (const GameObject* o = uiHitTest(*s, px); o; o = o->parent())
      if (o->get<UiButton>() || o->get<UiSlider>() || o->get<UiInputField>()) return true;
    return false;
  }
  // Stores the position as a fraction of the window's width, with 0.5 as the centre: x 200 in an
  // 800 wide window is 0.25. Both values are in window units, so no pixel scale is applied.
  void setTiltPointer(int windowX) {
    const glm::ivec2 w = context.windowSize();
    if (w.x > 0)
      VehicleController::playerInput().pointerX =
          std::clamp(static_cast<float>(windowX) / static_cast<float>(w.x), 0.f, 1.f);
  }

  void pumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      // A window that takes no input still has its queue emptied, and quitting still works.
      if (!takesInput()) {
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
          // Copied into a string because `e` is overwritten by the next event before the queued
          // insert runs.
          const std::string text = e.text.text;
          if (textInput) typing([text](UiInputField& f) { f.insert(text); });
          break;
        }
        case SDL_MOUSEBUTTONDOWN:
          if (e.button.button == SDL_BUTTON_LEFT) {
            const glm::vec2 px = toPixel(e.button.x, e.button.y);
            mouseDown = true;
            // An ad under the pointer takes the press, and the break keeps it from the scene's UI
            // and from starting a tilt drag.
            if (painter.uiReady() && painter.ui().adClick(rt.ads(), px)) break;
            tiltDrag = !pressOnControl(px);
            if (tiltDrag) setTiltPointer(e.button.x);
            pointer(0, px);
          }
          break;
        case SDL_MOUSEBUTTONUP:
          // A release counts only after a press this window saw.
          if (e.button.button == SDL_BUTTON_LEFT && mouseDown) {
            mouseDown = false;
            moved = false;
            tiltDrag = false;
            // Back to the centre, so letting go of a tilt drag stops steering.
            VehicleController::playerInput().pointerX = 0.5f;
            pointer(2, toPixel(e.button.x, e.button.y));
          }
          break;
        case SDL_MOUSEMOTION: {
          // Only recorded here; the drag itself is queued once after the loop.
          mousePixel = toPixel(e.motion.x, e.motion.y);
          if (tiltDrag) setTiltPointer(e.motion.x);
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
            // The angle comes from the direction of gravity in the pad's x/y plane, and 35 degrees
            // is full tilt. With ax -4.9 and ay 8.5 the angle is about 30 degrees, giving roughly
            // 0.86.
            padTilt = std::clamp(std::atan2(-ax, ay) / (kTiltFullDegrees * 3.14159265f / 180.f), -1.f, 1.f);
          }
          break;
        default:
          break;
      }
    }
    // One drag position per frame is enough.
    if (moved && mouseDown) {
      // Ten motion events in one frame queue a single move to the last position. It follows the
      // press queued in the loop, and a release in the same frame cancels it because it carries
      // its own position.
      pointer(1, mousePixel);
      moved = false;
    }
  }

  // Keyboard and pad state into the shared driving input.
  void pollDevices() {
    if (!takesInput()) return;
    DriveInputState& in = VehicleController::playerInput();
    const bool typingNow = textFocused();
    // SDL is told only when the state changes, not each frame.
    if (typingNow != textInput) {
      textInput = typingNow;
      if (textInput)
        SDL_StartTextInput();
      else
        SDL_StopTextInput();
    }
    // Indexed by scancode, so W, A, S and D are places on the keyboard whatever its layout. They
    // go on driving while a menu is open; only the arrows are handed over.
    const Uint8* k = SDL_GetKeyboardState(nullptr);
    const bool drive = !textInput;
    // Arrows and the left stick belong to an open menu's focus.
    const bool menu = menuFocus();
    const bool arrows = drive && !menu;
    in.keyUp = drive && (k[SDL_SCANCODE_W] || (arrows && k[SDL_SCANCODE_UP]));
    in.keyDown = drive && (k[SDL_SCANCODE_S] || (arrows && k[SDL_SCANCODE_DOWN]));
    in.keyLeft = drive && (k[SDL_SCANCODE_A] || (arrows && k[SDL_SCANCODE_LEFT]));
    in.keyRight = drive && (k[SDL_SCANCODE_D] || (arrows && k[SDL_SCANCODE_RIGHT]));
    in.keyBrake = drive && k[SDL_SCANCODE_SPACE];
    // tiltDrag alone may hold the pointer off centre.
    if (!tiltDrag) in.pointerX = 0.5f;
    if (pad) {
      const float lx = stick(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX));
      const float ly = stick(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
      if (menu)
        stickNavigate(lx, ly);
      else
        stickHeld.reset();
      in.padSteer = menu ? 0.f : lx;
      in.padThrottle = trigger(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
      in.padBrake = trigger(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
      // Button A confirms in a menu, so the handbrake must not follow from the same press.
      in.padHandbrake = !menu && SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_A);
      in.padTilt = padSensor ? std::optional<float>(padTilt) : std::nullopt;
    } else {
      // Cleared each frame without a pad, or one unplugged at full throttle would leave the car
      // accelerating.
      in.padSteer = in.padThrottle = in.padBrake = 0.f;
      in.padHandbrake = false;
      in.padTilt.reset();
      stickHeld.reset();
    }
  }

  void vibrate() {
    // A new vibration during a shake restarts it at full strength.
    shakeStart = rt.time().unscaledTime;
    if (pad) SDL_GameControllerRumble(pad, 0x6000, 0xC000, 200);
  }

  std::string statsText() const {
    // statsText() is const while renderer() needs a mutable painter; the cast is used only to read
    // the counters.
    const RenderStats& s = const_cast<FramePainter&>(painter).renderer().stats();
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "frame %.2f ms (%.0f fps)\ndraw calls %d, shadow %d, batches %d, triangles %d\n"
                  "3D %dx%d, quality %d, static shadows drawn %d times",
                  lastFrameMs, lastFrameMs > 0 ? 1000.0 / lastFrameMs : 0.0, s.drawCalls, s.shadowDrawCalls, s.batches,
                  s.triangles, s.width, s.height, rt.device().qualityLevel(), s.staticShadowRedraws);
    std::string text = buf;
    // Where the player's car is, for checking a layout or a drive by hand.
    if (Scene* scene = rt.scene())
      if (const VehicleController* v = playerVehicle(*scene)) {
        const GameObject& car = v->gameObject();
        const glm::vec3 p = car.position(), f = car.forward();
        // Heading 0 looks along +z and 90 along +x, in a range of -180 to 180.
        std::snprintf(buf, sizeof buf, "\ncar x %.2f z %.2f heading %.0f, %.1f km/h", p.x, p.z,
                      glm::degrees(std::atan2(f.x, f.z)), v->speedKmh());
        text += buf;
      }
    return text;
  }

  void draw() {
    const glm::ivec2 sz = size();
    if (sz.x <= 0 || sz.y <= 0) return;
    const ShakeOffset sh = shakeStart >= 0 ? screenShake(static_cast<float>(rt.time().unscaledTime - shakeStart))
                                           : ShakeOffset{};
    painter.renderer().setShake({sh.pitch, sh.yaw});
    // The text is built only when the overlay is on, which spares the scene search otherwise.
    painter.paint(rt, sz.x, sz.y, overlay, overlay ? statsText() : std::string());
  }

  // One frame: input, the runtime, sound, drawing.
  void step(float dt) {
    // Events come first because SDL updates its key and pad state while they are pumped, and
    // pollDevices() reads that state. All input has to be in place before rt.frame(), and sound
    // and drawing then show the result of that frame.
    pumpEvents();
    pollDevices();
    // The primary pointer and its horizontal movement ("Mouse X") this frame.
    PointerInput::shared().beginFrame(mouseDown, (mousePixel.x - lastPointerX) * kMouseAxisPerPixel);
    // Kept for the next step's difference: 30 pixels to the right read as 3.0 on the axis.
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
    // Only the first call counts; later frames leave the value alone.
    if (startup < 0) startup = msSinceProcessStart();
  }
};

WindowApp::WindowApp(Runtime& rt) : impl_(std::make_unique<Impl>(rt)) {}
WindowApp::~WindowApp() { close(); }
const std::string& WindowApp::error() const { return impl_->error; }
double WindowApp::startupMs() const { return impl_->startup; }

// Opening again closes the present window first. A failure after the context exists must close
// that context here, because close() returns early while d.open is false. Missing sound or pads do
// not make it fail.
bool WindowApp::open(const WindowOptions& o) {
  Impl& d = *impl_;
  close();
  d.options = o;
  GlContextOptions c;
  c.width = o.width;
  c.height = o.height;
  c.hidden = o.offscreen;
  // Offscreen frames are not held to the display's refresh, so captures and timings run at full
  // speed.
  c.vsync = o.vsync && !o.offscreen;
  d.painter.prepare();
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
  if (d.takesInput() && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
    // Remembered so that close() shuts down the subsystem only if it was started here.
    d.sdlInput = true;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) d.openPad(i);
  }
  if (o.audio && !d.audio.open(d.rt)) d.rt.log().write("no audio device; playing silently");
  d.rt.device().setVibrateHook([&d] { d.vibrate(); });
  // This hook and the one above point into this object, so close() has to remove them before it
  // goes away.
  setScreenshotProvider([this](const std::string& file) { return screenshot(file); });
  d.quit = false;
  d.open = true;
  return true;
}

// May be called repeatedly; the destructor relies on that. The hooks go first so nothing calls
// into a half-closed window, the pad is closed before its subsystem, and the painter shuts down
// while its GL context still exists.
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
  // 1 tells the caller that there was no open window; a normal quit returns 0.
  if (!d.open) return 1;
  auto last = Clock::now();
  while (!d.quit && !d.rt.device().quitRequested()) {
    const auto now = Clock::now();
    const float real = std::chrono::duration<float>(now - last).count();
    last = now;
    // A long stall, such as a dragged window or a breakpoint, advances the game by at most
    // kMaxFrameDelta.
    d.step(std::clamp(real, 0.f, kMaxFrameDelta));
    const glm::ivec2 sz = d.size();
    if (sz.x <= 0 || sz.y <= 0) {
      // With nothing to swap, nothing else would slow the loop, so it sleeps about one frame. The
      // game itself has already been stepped.
      SDL_Delay(16);  // minimised
      continue;
    }
    d.context.swap();
    d.shown();
    // Covers the step and the swap, so the overlay shows the time of the frame before.
    d.lastFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - now).count();
  }
  return 0;
}

// Steps by a fixed 1/60 s whatever the real time, which makes the number of frames independent of
// the machine's speed. `seconds` is measured in game time.
bool WindowApp::runAndCapture(double seconds, const std::string& file) {
  Impl& d = *impl_;
  if (!d.open) return false;
  const double start = d.rt.time().time;
  // About 1800 frames, or 30 seconds of steps: the loop ends there even if game time stands still.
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
  // A negative count would turn into a huge size_t, so it is raised to 0; the loop then returns an
  // empty list.
  ms.reserve(static_cast<std::size_t>(std::max(frames, 0)));
  for (int i = 0; i < frames && !d.quit; ++i) {
    const auto t0 = Clock::now();
    d.step(kFixedFrame);
    // Waits for the GPU, so that each time includes the drawing and not just the issuing of
    // commands.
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
  // Painted again without a swap, since the back buffer's contents are undefined after one. The
  // game is not stepped, so the picture shows its present state.
  d.draw();
  return writePng(file, sz.x, sz.y, readFramebuffer(sz.x, sz.y));
}

}  // namespace lw
