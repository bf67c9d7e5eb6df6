#pragma once
// The profile screen ("Profile"): the player's name and picture.
#include <vector>

#include "engine/behaviour.hpp"

class PROFILE : public lw::Behaviour {
  LW_BEHAVIOUR(PROFILE)
 public:
  lw::GameObject* Fild = nullptr;   // holds the name input field
  lw::GameObject* Save1 = nullptr;  // calls Save
  lw::GameObject* Save2 = nullptr;  // calls Save, then Save_Load
  std::vector<lw::GameObject*> Fil_Dot;  // one marker per picture

  void start() override;
  void remap(const lw::ObjectRemap& m) override;

  // Chooses picture n: stores "PIC", shows only its marker and Save2.
  void Get_profile(int n);
  // Stores the field's text as "Name", whatever it is.
  void Save();
  // Marks the profile saved and opens "Splash".
  void Save_Load();

 protected:
  void declareActions(lw::ActionTable& t) override;
};
