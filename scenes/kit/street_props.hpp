#pragma once
// The street furniture and greenery of the town, placed in world space.
#include <glm/glm.hpp>

#include "engine/render/models.hpp"
#include "engine/render/renderable.hpp"
#include "scenes/kit/rng.hpp"

namespace kit {

// A broad-leaved tree or (three times in ten) a fir; far ones low on detail.
void treeAt(lw::MeshData& m, glm::vec3 base, float scale, Rng& rng, bool lowDetail = false);
// A broad crown on a short trunk, for woods seen from afar.
void woodsClump(lw::MeshData& m, glm::vec3 base, Rng& rng);
// A bench facing `yaw` (its back behind it), with a bin beside it.
void benchAt(lw::MeshData& m, glm::vec3 base, float yaw, bool bin);
// A street light whose arm reaches along `towardsRoad`; its lamp's glowing
// underside goes into `glow`.
void lampAt(lw::MeshData& body, lw::MeshData& glow, glm::vec3 base, glm::vec3 towardsRoad);
// A round basin 7 m across with a jet in the middle.
void fountainAt(lw::MeshData& m, glm::vec3 base);
// A car that never moves: its body and wheels as one mesh.
void parkedCar(lw::MeshData& m, const lw::VehicleLook& look, const glm::mat4& world);

}  // namespace kit
