// The HUD's round map drawn into a draw list: the town's ten roads, eleven
// boards and a level's route, as School_Pro shows them.
#include <benchmark/benchmark.h>

#include <imgui/imgui.h>

#include "engine/render/ui_renderer.hpp"
#include "engine/runtime.hpp"
#include "engine/ui.hpp"
#include "engine/ui_map.hpp"

namespace {

void BM_MinimapDraw(benchmark::State& state) {
  ImGuiContext* ctx = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // A null name stops ImGui from loading or saving a settings file, so runs do not affect each
  // other.
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(1280.f, 720.f);
  // No render backend is set up to build the font atlas, and NewFrame needs it built.
  io.Fonts->Build();
  ImGui::NewFrame();

  lw::Runtime rt;
  rt.scenes().add("Map", 0, [](lw::Scene& s) {
    auto& canvas = s.create("Canvas");
    canvas.add<lw::UiCanvas>();
    auto& o = s.create("minimap", &canvas);
    auto& r = o.add<lw::UiRect>();
    r.anchor = r.pivot = glm::vec2(1.f);
    r.anchoredPosition = {-24.f, -272.f};
    r.size = glm::vec2(238.f);
    auto& map = o.add<lw::UiMap>();
    map.span = 150.f;
    map.centre = {5.f, -40.f};
    map.heading = 30.f;
    map.headingUp = true;
    const float lines[] = {-120.f, -60.f, 0.f, 60.f, 120.f};
    for (float at : lines) {
      // Each pass makes one road along each axis. Both start at -150, cross the five lines and end
      // at 150, which gives seven points a road and ten roads in all.
      lw::UiMapLine ns{{{at, -150.f}}, 8.f}, ew{{{-150.f, at}}, 8.f};
      for (float c : lines) {
        ns.points.push_back({at, c});
        ew.points.push_back({c, at});
      }
      ns.points.push_back({at, 150.f});
      ew.points.push_back({150.f, at});
      map.roads.push_back(ns);
      map.roads.push_back(ew);
    }
    // Boards 0 to 3 are done, 4 is open and 5 to 10 are locked; x runs from -130 to 120 in steps
    // of 25.
    for (int n = 0; n < 11; ++n)
      map.markers.push_back({n, {-130.f + 25.f * static_cast<float>(n), 120.f},
                             n < 4 ? lw::UiMapMark::Done : n == 4 ? lw::UiMapMark::Open : lw::UiMapMark::Locked});
    map.route = {{0.f, -145.f}, {0.f, -60.f}, {60.f, -60.f}, {60.f, 0.f}};
    // Reads the last route point, here (60, 0), so the route must be filled first.
    map.markers.push_back({-1, map.route.back(), lw::UiMapMark::Finish});
  });
  lw::Scene& scene = rt.startScene("Map");

  ImDrawList list(ImGui::GetDrawListSharedData());
  for (auto _ : state) {
    // The reset empties the list, clip and texture stacks included, so both must be pushed again
    // before drawing.
    list._ResetForNewFrame();
    list.PushClipRectFullScreen();
    list.PushTextureID(io.Fonts->TexID);
    lw::uidraw::drawScene(&list, scene, 1280, 720, 0.0);
    benchmark::DoNotOptimize(list.VtxBuffer.Data);
  }
  // The list is reset on every pass, so these sizes describe the last drawing alone, not a total.
  state.counters["vertices"] = static_cast<double>(list.VtxBuffer.Size);
  state.counters["drawCalls"] = static_cast<double>(list.CmdBuffer.Size);
  ImGui::EndFrame();
  ImGui::DestroyContext(ctx);
}
BENCHMARK(BM_MinimapDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
