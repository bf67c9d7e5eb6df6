/*
 * Gathers the colours used to build the town's meshes, as RGB triples with each channel from 0 to
 * 1. Code takes the single tones by name, while the arrays hold variants for a seeded Rng to pick
 * from, as parking and the bank's bushes do. The values are base tones: a caller may darken or
 * lighten one with shade before it goes into a mesh. Each is an inline const, so the files that
 * include the header share one object.
 */
#pragma once
// The town's colours.
#include <array>
#include <glm/glm.hpp>

namespace kit::palette {

inline const glm::vec3 kAsphalt{0.27f, 0.28f, 0.31f};
inline const glm::vec3 kMarking{0.95f, 0.95f, 0.9f};
inline const glm::vec3 kKerbStone{0.64f, 0.64f, 0.62f};
inline const glm::vec3 kPavement{0.76f, 0.74f, 0.7f};
inline const glm::vec3 kPlaza{0.74f, 0.71f, 0.66f};
inline const glm::vec3 kPath{0.86f, 0.78f, 0.6f};
inline const glm::vec3 kGlass{0.45f, 0.6f, 0.74f};
inline const glm::vec3 kDarkGlass{0.3f, 0.42f, 0.55f};
// Also colours the two posts that hold up each road-end barrier board.
inline const glm::vec3 kFrame{0.95f, 0.95f, 0.93f};
inline const glm::vec3 kDoor{0.42f, 0.28f, 0.2f};
inline const glm::vec3 kTrunk{0.46f, 0.32f, 0.21f};
inline const glm::vec3 kMetal{0.3f, 0.32f, 0.35f};
// The town fence takes this tone as it is for its rails and shaded by 0.8 for its posts, so a
// change here moves both.
inline const glm::vec3 kWood{0.66f, 0.45f, 0.26f};
inline const glm::vec3 kStone{0.8f, 0.78f, 0.74f};
inline const glm::vec3 kWater{0.36f, 0.62f, 0.86f};
inline const glm::vec3 kLampLight{1.f, 0.95f, 0.78f};
// Hurdles, markers and obstacles on a course.
inline const glm::vec3 kHazardYellow{0.95f, 0.78f, 0.12f};
inline const glm::vec3 kHazardRed{0.85f, 0.12f, 0.1f};
inline const glm::vec3 kConeOrange{1.f, 0.45f, 0.05f};
inline const glm::vec3 kConcrete{0.7f, 0.69f, 0.66f};
// The count in the type must follow the list: one initialiser too many does not compile.
inline const std::array<glm::vec3, 8> kHouseWalls = {{{0.95f, 0.89f, 0.76f},
                                                      {0.74f, 0.84f, 0.92f},
                                                      {0.96f, 0.78f, 0.64f},
                                                      {0.75f, 0.89f, 0.77f},
                                                      {0.95f, 0.94f, 0.91f},
                                                      {0.97f, 0.87f, 0.57f},
                                                      {0.93f, 0.74f, 0.75f},
                                                      {0.84f, 0.8f, 0.92f}}};
inline const std::array<glm::vec3, 4> kRoofs = {
    {{0.76f, 0.34f, 0.26f}, {0.36f, 0.38f, 0.44f}, {0.55f, 0.34f, 0.25f}, {0.36f, 0.45f, 0.6f}}};
inline const std::array<glm::vec3, 6> kAwnings = {{{0.86f, 0.24f, 0.22f},
                                                   {0.18f, 0.5f, 0.76f},
                                                   {0.2f, 0.62f, 0.42f},
                                                   {0.95f, 0.62f, 0.15f},
                                                   {0.55f, 0.32f, 0.7f},
                                                   {0.92f, 0.4f, 0.56f}}};
inline const std::array<glm::vec3, 5> kTowerWalls = {
    {{0.84f, 0.85f, 0.88f}, {0.78f, 0.72f, 0.64f}, {0.66f, 0.74f, 0.84f}, {0.9f, 0.86f, 0.78f}, {0.62f, 0.66f, 0.7f}}};
// Bushes on the bank pick one of these each, then shade it by 0.8 to 0.95, so they come out darker
// than listed.
inline const std::array<glm::vec3, 5> kLeaves = {
    {{0.3f, 0.58f, 0.26f}, {0.38f, 0.65f, 0.28f}, {0.25f, 0.5f, 0.3f}, {0.45f, 0.68f, 0.3f}, {0.33f, 0.55f, 0.22f}}};
// Each parked car that is placed picks one, from the Rng seeded for its stretch of kerb.
inline const std::array<glm::vec3, 8> kCarPaints = {{{0.93f, 0.93f, 0.92f},
                                                     {0.7f, 0.72f, 0.75f},
                                                     {0.82f, 0.16f, 0.14f},
                                                     {0.16f, 0.34f, 0.72f},
                                                     {0.22f, 0.23f, 0.26f},
                                                     {0.95f, 0.75f, 0.12f},
                                                     {0.2f, 0.52f, 0.36f},
                                                     {0.55f, 0.75f, 0.88f}}};
inline const std::array<glm::vec3, 4> kFlowers = {
    {{0.92f, 0.3f, 0.3f}, {0.98f, 0.82f, 0.25f}, {0.9f, 0.5f, 0.75f}, {0.62f, 0.45f, 0.85f}}};

}  // namespace kit::palette
