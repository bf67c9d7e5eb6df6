#pragma once
// Start-up of the services: analytics dependency checks and the ad wrapper.
#include "engine/behaviour.hpp"

class int_inliz : public lw::Behaviour {
  LW_BEHAVIOUR(int_inliz)
 public:
  void start() override;

 private:
  void crashReportingReady(bool available);
  void analyticsReady(bool available);
};
