/*
 * Drives a small scene whose controls call into it by name through the action table. Add() builds
 * up count, and Save() passes it to progress along with the typed name. The remaining actions go
 * to the runtime's time, audio, scene and device services or flip the panel. The widget pointers
 * are used unchecked, so each must be set before its action runs.
 */
#include "props/runner_test_manager.hpp"

#include <cstdint>

#include "core/event_call.hpp"
#include "core/keys.hpp"
#include "engine/audio.hpp"
#include "engine/runtime.hpp"
#include "engine/ui.hpp"

void RunnerTestManager::start() {
  // Undoes a scale of 0 that Pause() may have left in the runtime.
  runtime().time().timeScale = 1.f;
  startSequence(Dlay(), "Dlay");
}

// The sum is formed in 64 bits, so it cannot overflow before clampCash limits it.
void RunnerTestManager::Add(int n) {
  // Save pays the counter as cash: it saturates the same way.
  count = progress::clampCash(std::int64_t{count} + n);
  counterText->text = std::to_string(count);
  click->play();
}

void RunnerTestManager::Save() {
  progress::setName(nameField->text);
  progress::addCash(count);
}

void RunnerTestManager::Volume() { runtime().audio().setMasterVolume(volumeSlider->value); }
void RunnerTestManager::Load(const std::string& scene) { runtime().loadScene(scene); }
void RunnerTestManager::Pause() { runtime().time().timeScale = 0.f; }
void RunnerTestManager::Resume() { runtime().time().timeScale = 1.f; }
void RunnerTestManager::Toggle() { panel->setActive(!panel->activeSelf()); }

// The lambdas capture this, so the table's entries must not be called once this object is gone.
void RunnerTestManager::declareActions(lw::ActionTable& t) {
  t.addInt("Add", [this](int n) { Add(n); });
  t.add("Save", [this] { Save(); });
  t.add("Volume", [this] { Volume(); });
  t.addText("Load", [this](const std::string& s) { Load(s); });
  t.add("Pause", [this] { Pause(); });
  t.add("Resume", [this] { Resume(); });
  t.add("Toggle", [this] { Toggle(); });
  t.addText("Event", [](const std::string& e) { EventCall(e); });
  t.add("Vibrate", [this] { runtime().device().vibrate(); });
  t.addText("Open", [this](const std::string& url) { runtime().device().openUrl(url); });
  t.add("Quit", [this] { runtime().device().quit(); });
  t.add("Fail", [] { throw lw::CheckedError("deliberate failure"); });
}

lw::Sequence RunnerTestManager::Dlay() {
  co_await lw::wait(2.0);
  statusText->text = "ready";
}
