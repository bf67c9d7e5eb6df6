#pragma once
// The profile screen ("Profile"): the player's name and picture. On first
// launch it creates the profile; opened again (a profile is saved) it edits
// it, and Cancel goes back to the menu with the profile as it was.
#include <optional>
#include <string>
#include <vector>

#include "engine/behaviour.hpp"

class PROFILE : public lw::Behaviour {
  LW_BEHAVIOUR(PROFILE)
 public:
  static constexpr const char* kCreateTitle = "CREATE YOUR DRIVER";
  static constexpr const char* kEditTitle = "EDIT YOUR DRIVER";
  static constexpr const char* kNameMissing = "Please enter a name";

  lw::GameObject* Fild = nullptr;   // holds the name input field
  lw::GameObject* Save1 = nullptr;  // calls Save
  lw::GameObject* Save2 = nullptr;  // calls Save, then Save_Load
  std::vector<lw::GameObject*> Fil_Dot;  // one marker per picture
  lw::GameObject* NameMessage = nullptr;   // says a name is needed
  lw::GameObject* CancelButton = nullptr;  // shown only when editing

  // The screen's title: editing once a profile is saved.
  static const char* title();
  // Nothing but spaces counts as no name.
  static bool blankName(const std::string& name);

  void start() override;
  void update() override;
  void remap(const lw::ObjectRemap& m) override;

  // Chooses picture n: stores "PIC", shows only its marker and Save2.
  void Get_profile(int n);
  // Stores the field's text as "Name"; a blank one is not stored and the
  // message asks for a name instead.
  void Save();
  // Marks the profile saved and opens "Splash"; with a blank field it asks
  // for a name and stays.
  void Save_Load();
  // Editing only: puts back the name and picture the screen opened with,
  // takes its banner away and opens "MainManu".
  void Cancel();

 protected:
  void declareActions(lw::ActionTable& t) override;

 private:
  std::string fieldText() const;
  // False (and the message shown) when the field is blank.
  bool nameGiven();

  bool editing_ = false;
  std::string startName_;
  std::optional<int> startPic_;
};
