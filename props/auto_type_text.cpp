#include "props/auto_type_text.hpp"

#include <vector>

#include "core/keys.hpp"
#include "engine/audio.hpp"
#include "engine/runtime.hpp"
#include "engine/ui.hpp"

namespace {

// Each lead byte with the continuation bytes after it, so a multibyte
// character is never cut.
std::vector<std::string> characters(const std::string& utf8) {
  std::vector<std::string> out;
  for (unsigned char c : utf8) {
    const bool continuation = (c & 0xC0) == 0x80;
    if (continuation && !out.empty())
      out.back() += static_cast<char>(c);
    else
      out.emplace_back(1, static_cast<char>(c));
  }
  return out;
}

}  // namespace

void AutoTypeText::start() {
  lw::UiText& label = gameObject().require<lw::UiText>();
  word = label.text;
  label.text.clear();
  if (!sound.empty() && !gameObject().get<lw::SoundSource>()) gameObject().add<lw::SoundSource>();
  startSequence(TypeText(), "TypeText");
}

void AutoTypeText::onDisable() {
  stopAllSequences();
  if (auto* label = gameObject().get<lw::UiText>()) label->text.clear();
}

lw::Sequence AutoTypeText::TypeText() {
  for (const std::string& letter : characters(word)) {
    gameObject().require<lw::UiText>().text += letter;
    // Without a store (bare test scenes) there is no setting to read: silent.
    if (!sound.empty() && runtime().hasStore() && progress::letterSoundOn()) {
      if (auto* source = gameObject().get<lw::SoundSource>()) {
        source->clip = sound;
        source->playOneShot();
      }
    }
    co_await lw::wait(letterPause);
  }
}
