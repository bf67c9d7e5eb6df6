/*
 * Lets the player type a name and choose a picture. Choices go into the progress store before the
 * screen is left, so start() remembers the opening name and picture for Cancel() to put back.
 * Save() stores the name, while Save_Load() only marks the profile saved and moves on, so Save()
 * has to run first for a new name to be kept. Both ask nameGiven() first, which also switches the
 * message.
 */
#include "shell/profile.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "core/ad_flag.hpp"
#include "core/keys.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"
#include "engine/ui.hpp"
#include "shell/shell_view.hpp"

namespace {
lw::GameObject& marker(const std::vector<lw::GameObject*>& dots, int n) {
  return lw::checkedNotNull(lw::at(dots, n, "Fil_Dot"), "Fil_Dot entry");
}

void show(lw::GameObject* o, const char* what, bool on) {
  lw::GameObject& g = lw::checkedNotNull(o, what);
  if (g.activeSelf() != on) g.setActive(on);
}
}  // namespace

const char* PROFILE::title() { return progress::profileSaved() ? kEditTitle : kCreateTitle; }

bool PROFILE::blankName(const std::string& name) {
  // An empty string passes all_of and so counts as blank; " A" does not. The unsigned char matters
  // because isspace is undefined for negative values, which bytes outside ASCII can give.
  return std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

void PROFILE::start() {
  runtime().device().setSleepTimeout(lw::kSleepNever);
  editing_ = progress::profileSaved();
  startName_ = progress::name();
  // An empty optional means that no picture was stored, which differs from picture 0.
  startPic_ = progress::hasPic() ? std::optional<int>(progress::pic()) : std::nullopt;
  lw::checkedNotNull(Fild, "Fild").require<lw::UiInputField>().text = startName_;
  if (progress::hasPic()) {
    // The stored index goes through picIndexFor() because the list may not have it.
    if (!Fil_Dot.empty()) marker(Fil_Dot, progress::picIndexFor(static_cast<int>(Fil_Dot.size()))).setActive(true);
    lw::checkedNotNull(Save2, "Save2").setActive(true);
  }
  show(NameMessage, "NameMessage", false);
  show(CancelButton, "CancelButton", editing_);
  ads::banner(lw::BannerSlot::TopLeft);
}

// The message goes once there is a name to save.
void PROFILE::update() {
  // This only ever hides the message; nameGiven() is what brings it up.
  if (NameMessage && NameMessage->activeSelf() && !blankName(fieldText())) NameMessage->setActive(false);
}

std::string PROFILE::fieldText() const { return lw::checkedNotNull(Fild, "Fild").require<lw::UiInputField>().text; }

bool PROFILE::nameGiven() {
  const bool given = !blankName(fieldText());
  show(NameMessage, "NameMessage", !given);
  return given;
}

void PROFILE::Get_profile(int n) {
  // Only a picture that exists may be stored.
  if (n < 0 || static_cast<std::size_t>(n) >= Fil_Dot.size()) {
    lw::logLine("no picture " + std::to_string(n));
    return;
  }
  progress::setPic(n);
  // All markers go off first, so the new choice is the only one lit.
  for (lw::GameObject* dot : Fil_Dot) lw::checkedNotNull(dot, "Fil_Dot entry").setActive(false);
  marker(Fil_Dot, n).setActive(true);
  lw::checkedNotNull(Save2, "Save2").setActive(true);
}

void PROFILE::Save() {
  if (nameGiven()) progress::setName(fieldText());
}

void PROFILE::Save_Load() {
  if (!nameGiven()) return;
  // This flag makes the next visit an edit, with its own title and a Cancel button.
  progress::setProfileSaved();
  runtime().loadScene("Splash");
}

void PROFILE::Cancel() {
  // The scene is asked for before anything is restored, so a refused load leaves the player's
  // changes in place.
  if (!editing_ || !runtime().loadScene("MainManu")) return;
  ads::hide(lw::BannerSlot::TopLeft);
  if (progress::name() != startName_) progress::setName(startName_);
  // With no picture at the start, one chosen since is deleted; otherwise the old index is written
  // back only if it is missing or different.
  if (!startPic_) {
    if (progress::hasPic()) progress::deletePic();
  } else if (!progress::hasPic() || progress::pic() != *startPic_)
    progress::setPic(*startPic_);
}

void PROFILE::remap(const lw::ObjectRemap& m) {
  Fild = m(Fild);
  Save1 = m(Save1);
  Save2 = m(Save2);
  ShellView::remapAll(Fil_Dot, m);
  NameMessage = m(NameMessage);
  CancelButton = m(CancelButton);
}

void PROFILE::declareActions(lw::ActionTable& t) {
  t.addInt("Get_profile", [this](int n) { Get_profile(n); });
  t.add("Save", [this] { Save(); });
  t.add("Save_Load", [this] { Save_Load(); });
  t.add("Cancel", [this] { Cancel(); });
}
