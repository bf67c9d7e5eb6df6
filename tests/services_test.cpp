#include <gtest/gtest.h>

#include "engine/log.hpp"
#include "engine/services/device.hpp"
#include "engine/trace.hpp"

namespace {

TEST(Device, OnlyHttpAndHttpsAddressesOpen) {
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {
      {"https://example.org/privacy", true},
      {"HTTP://example.org", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https://example.org/a b", false},
      {"https://example.org/\n--flag", false},
      {"-https://example.org", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(lw::DeviceService::openableUrl(c.url), c.ok) << c.url;
  lw::DeviceService device;
  std::vector<std::string> trace;
  lw::Trace t;
  t.setSink([&](const std::string& l) { trace.push_back(l); });
  device.setTrace(&t);
  EXPECT_FALSE(device.openUrl("ftp://x"));
  EXPECT_TRUE(device.openUrl("https://example.org"));
  EXPECT_EQ(device.openedUrls(), std::vector<std::string>{"https://example.org"});
  EXPECT_EQ(trace, std::vector<std::string>{"0.000 url https://example.org"});
}

TEST(Device, QuitIsReportedOnce) {
  lw::DeviceService device;
  int lines = 0;
  lw::Trace t;
  t.setSink([&](const std::string&) { ++lines; });
  device.setTrace(&t);
  device.quit();
  device.quit();
  EXPECT_TRUE(device.quitRequested());
  EXPECT_EQ(lines, 1);
}

TEST(Log, ControlCharactersAreEscaped) {
  EXPECT_EQ(lw::escapeControl("Ana\nfake line"), "Ana\\nfake line");
  EXPECT_EQ(lw::escapeControl(std::string("a\x1b[31mb\\", 8)), "a\\x1b[31mb\\\\");
  EXPECT_EQ(lw::escapeControl("Zoë"), "Zoë");
}

}  // namespace
