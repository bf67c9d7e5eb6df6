// Engine benchmarks: sequences, tweens, the store and an empty frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "engine/behaviour.hpp"
#include "engine/runtime.hpp"
#include "engine/services/kv_store.hpp"
#include "engine/tween.hpp"

namespace {

constexpr float kFrame = 1.f / 60.f;

// "w12" and the like. Built by appending: GCC 12 at -O3 warns falsely
// (-Wrestrict) on a short literal + std::to_string inlined into a lambda.
std::string numbered(const char* prefix, int i) {
  std::string name(prefix);
  name += std::to_string(i);
  return name;
}

// Loop never finishes: each resume adds one and suspends until the next frame, so the number of
// live sequences stays the same for the whole run.
class Waiter : public lw::Behaviour {
  LW_BEHAVIOUR(Waiter)
 public:
  long resumes = 0;
  lw::Sequence Loop() {
    for (;;) {
      ++resumes;
      co_await lw::nextFrame();
    }
  }
};

// 10,000 sequences each waiting one frame and resuming, per frame.
void BM_SequencesPerFrame(benchmark::State& state) {
  lw::Runtime rt;
  // The scene's builder fills this with pointers to components the scene holds, so it stays empty
  // until startScene has run, and the pointers are good only while that scene lives.
  std::vector<Waiter*> waiters;
  rt.scenes().add("B", 0, [&](lw::Scene& s) {
    for (int i = 0; i < 100; ++i) waiters.push_back(&s.create(numbered("w", i)).add<Waiter>());
  });
  rt.startScene("B");
  // 100 waiters with 100 sequences each give the 10,000.
  for (Waiter* w : waiters)
    for (int i = 0; i < 100; ++i) w->startSequence(w->Loop());
  for (auto _ : state) rt.frame(kFrame);
  state.counters["sequences"] = static_cast<double>(rt.scene()->sequences().size());
}
BENCHMARK(BM_SequencesPerFrame)->Unit(benchmark::kMicrosecond);

// 1,000 running tweens updated per frame.
void BM_TweensPerFrame(benchmark::State& state) {
  lw::Runtime rt;
  std::vector<lw::GameObject*> objects;
  rt.scenes().add("B", 0, [&](lw::Scene& s) {
    for (int i = 0; i < 1000; ++i) objects.push_back(&s.create(numbered("t", i)));
  });
  rt.startScene("B");
  auto& tweens = rt.scene()->system<lw::Tweens>();
  auto restart = [&] {
    for (std::size_t i = 0; i < objects.size(); ++i) {
      objects[i]->setLocalScale(glm::vec3(0.f));
      // The huge duration keeps the tweens from ending while timed: at 1/60 s a frame, 1e6 s takes
      // 60 million frames. Odd indices use OutBounce and even ones InBack, so the cost is a mix of
      // both curves.
      tweens.scale(*objects[i], glm::vec3(1.f), 1e6f).ease(i % 2 ? lw::Ease::OutBounce : lw::Ease::InBack);
    }
  };
  restart();
  for (auto _ : state) rt.frame(kFrame);
  state.counters["tweens"] = static_cast<double>(tweens.count());
}
BENCHMARK(BM_TweensPerFrame)->Unit(benchmark::kMicrosecond);

// A temporary directory that lives as long as this object. Declare it before the store that uses
// it: locals are destroyed in reverse order, so the store goes first and the directory is removed
// after it.
struct StoreFile {
  std::filesystem::path dir;
  StoreFile() {
    // The random suffix keeps runs from sharing a directory.
    dir = std::filesystem::temp_directory_path() / ("lanewise-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
  }
  ~StoreFile() { std::filesystem::remove_all(dir); }
};

void BM_StoreRead(benchmark::State& state) {
  StoreFile f;
  lw::KeyValueStore store(f.dir / "progress.db");
  for (int i = 0; i < 200; ++i) store.setInt("Level" + std::to_string(i), i);
  store.commit();
  // Built once outside the loop, so that making the string is not part of the timed read.
  const std::string key = "Level42";
  for (auto _ : state) benchmark::DoNotOptimize(store.getInt(key));
}
BENCHMARK(BM_StoreRead);

// One write committed at the end of its frame.
void BM_StoreWriteAndCommit(benchmark::State& state) {
  StoreFile f;
  lw::KeyValueStore store(f.dir / "progress.db");
  int v = 0;
  for (auto _ : state) {
    // The value rises on every pass, so no write repeats the one before it.
    store.setInt("TotalCash", ++v);
    store.commit();
  }
}
BENCHMARK(BM_StoreWriteAndCommit)->Unit(benchmark::kMicrosecond);

// The scene has no objects, which makes this the baseline to subtract from the other frame
// timings.
void BM_EmptySceneFrame(benchmark::State& state) {
  lw::Runtime rt;
  rt.scenes().add("B", 0, [](lw::Scene&) {});
  rt.startScene("B");
  for (auto _ : state) rt.frame(kFrame);
}
BENCHMARK(BM_EmptySceneFrame);

}  // namespace
