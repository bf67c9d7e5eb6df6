#pragma once
// Pointer input as the game reads it: the primary button (mouse button or
// first touch) and the horizontal pointer movement "Mouse X" of this frame.
// The window writes it once per frame; scripts and tests may set it too.
namespace lw {

class PointerInput {
 public:
  // Called by the backend at the start of each frame.
  void beginFrame(bool held, float mouseX) {
    down_ = held && !held_;
    up_ = !held && held_;
    held_ = held;
    mouseX_ = mouseX;
  }
  bool primaryDown() const { return down_; }  // went down this frame
  bool primaryHeld() const { return held_; }
  bool primaryUp() const { return up_; }      // went up this frame
  // Horizontal movement this frame, in the engine's axis units.
  float mouseX() const { return mouseX_; }

  static PointerInput& shared();

 private:
  bool down_ = false, up_ = false, held_ = false;
  float mouseX_ = 0.f;
};

inline PointerInput& PointerInput::shared() {
  static PointerInput p;
  return p;
}

}  // namespace lw
