#include "shell/profile.hpp"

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
}  // namespace

void PROFILE::start() {
  runtime().device().setSleepTimeout(lw::kSleepNever);
  lw::checkedNotNull(Fild, "Fild").require<lw::UiInputField>().text = progress::name();
  if (progress::hasPic()) {
    if (!Fil_Dot.empty()) marker(Fil_Dot, progress::picIndexFor(static_cast<int>(Fil_Dot.size()))).setActive(true);
    lw::checkedNotNull(Save2, "Save2").setActive(true);
  }
  ads::banner(lw::BannerSlot::TopLeft);
}

void PROFILE::Get_profile(int n) {
  // Only a picture that exists may be stored.
  if (n < 0 || static_cast<std::size_t>(n) >= Fil_Dot.size()) {
    lw::logLine("no picture " + std::to_string(n));
    return;
  }
  progress::setPic(n);
  for (lw::GameObject* dot : Fil_Dot) lw::checkedNotNull(dot, "Fil_Dot entry").setActive(false);
  marker(Fil_Dot, n).setActive(true);
  lw::checkedNotNull(Save2, "Save2").setActive(true);
}

void PROFILE::Save() { progress::setName(lw::checkedNotNull(Fild, "Fild").require<lw::UiInputField>().text); }

void PROFILE::Save_Load() {
  progress::setProfileSaved();
  runtime().loadScene("Splash");
}

void PROFILE::remap(const lw::ObjectRemap& m) {
  Fild = m(Fild);
  Save1 = m(Save1);
  Save2 = m(Save2);
  ShellView::remapAll(Fil_Dot, m);
}

void PROFILE::declareActions(lw::ActionTable& t) {
  t.addInt("Get_profile", [this](int n) { Get_profile(n); });
  t.add("Save", [this] { Save(); });
  t.add("Save_Load", [this] { Save_Load(); });
}
