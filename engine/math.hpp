#pragma once
// Angles shared by the meshes, pictures and scene builders.

namespace lw {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kTwoPi = 2.f * kPi;

}  // namespace lw
