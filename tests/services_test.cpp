/*
 * Exercises the log file, the text escaping and the device service directly in the test process,
 * without starting the game. Trace output is caught by sinks that append to or count in local
 * variables, so a test can compare the exact lines. Openers run as child processes and end in
 * their own time, so those tests poll with a five-second deadline instead of expecting an instant
 * result. The file size limit, the SIGXFSZ handler and the list of children belong to the whole
 * process, so a test that changes the first two puts them back.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <csignal>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/log.hpp"
#include "engine/services/device.hpp"
#include "engine/trace.hpp"
#include "test_support.hpp"

namespace {

// A line the disk had no room for is lost, but the log goes on once there
// is room again (the file size limit stands in for a full disk).
TEST(Log, WritesAgainAfterTheDiskWasFull) {
  test::TempDir dir;
  const auto file = dir.path / "game.log";
  lw::Log log;
  log.openFile(file);
  log.write("before");
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // The signal has to be ignored before the limit is lowered, as its default action would end the
  // test process at the first oversized write.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tight = old;
  // The limit equals the current size, so "before\n" with its 7 bytes still fits and the next byte
  // does not. Only the soft limit moves, which lets an unprivileged process raise it again.
  tight.rlim_cur = std::filesystem::file_size(file);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  log.write("lost while full");
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
  std::signal(SIGXFSZ, previous);
  log.write("after");
  const std::string text = test::slurp(file);
  EXPECT_EQ(text.rfind("before\n", 0), 0u) << text;
  EXPECT_NE(text.find("after\n"), std::string::npos) << text;
}

TEST(Device, OnlyHttpAndHttpsAddressesOpen) {
  // The scheme may be in any letter case but must stand at the very start and be followed by a
  // host. A space or line break anywhere refuses the address.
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
  // The refused address must leave neither a record nor a trace line; the two comparisons below
  // would show it as an extra entry.
  EXPECT_FALSE(device.openUrl("ftp://x"));
  EXPECT_TRUE(device.openUrl("https://example.org"));
  EXPECT_EQ(device.openedUrls(), std::vector<std::string>{"https://example.org"});
  EXPECT_EQ(trace, std::vector<std::string>{"0.000 url https://example.org"});
}

// The state letter of each child of this process ("Z": ended but never
// waited for).
std::string childStates() {
  std::string states;
  // Linux lists children under the thread that started them, so each thread of the process has to
  // be visited.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream children(task.path() / "children");
    pid_t pid = 0;
    while (children >> pid) {
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string line;
      std::getline(stat, line);
      // "PID (NAME) STATE ...": NAME may hold spaces and parentheses.
      const std::size_t close = line.rfind(')');
      // The state sits two places after the last parenthesis: in "12 (a b) Z" that is at 7 and the
      // letter at 9. A child that vanished meanwhile gives an empty line and is skipped.
      if (close != std::string::npos && close + 2 < line.size()) states += line[close + 2];
    }
  }
  return states;
}

TEST(Device, OpenersThatFinishAreWaitedFor) {
  lw::DeviceService device;
  device.setLaunchUrls(true);
  device.setOpener("/bin/true");
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(device.openUrl("https://example.org/" + std::to_string(i)));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // A child that has ended but was not waited for still shows as Z, so an empty list means it was
  // collected. The loop makes no call on the device, so collecting must not depend on one.
  while (!childStates().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(childStates(), "");
  EXPECT_EQ(device.openedUrls().size(), 3u);

  device.setOpener("/nonexistent/opener");
  EXPECT_FALSE(device.openUrl("https://example.org/x"));
}

// What became of an address: known at once unless an opener was started,
// then known when it ends.
TEST(Device, AnOpeningSaysWhetherTheOpenerWorked) {
  using State = lw::UrlOpening::State;
  const struct {
    const char* name;
    bool launch;
    const char* opener;
    const char* url;
    State atOnce;
    State atEnd;
    const char* reason;
  } cases[] = {
      {"recorded only", false, "/bin/false", "https://example.org/a", State::Opened, State::Opened, ""},
      {"refused", true, "/bin/true", "file:///etc/passwd", State::Failed, State::Failed,
       "not an http or https address"},
      {"no opener", true, "/nonexistent/opener", "https://example.org/b", State::Failed, State::Failed,
       "could not start /nonexistent/opener"},
      {"opener works", true, "/bin/true", "https://example.org/c", State::Pending, State::Opened, ""},
      {"opener fails", true, "/bin/false", "https://example.org/d", State::Pending, State::Failed,
       "/bin/false exited with status 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lw::DeviceService device;
    device.setLaunchUrls(c.launch);
    device.setOpener(c.opener);
    const auto opening = device.open(c.url);
    // The state is read through the returned object, which is polled below while the opener runs.
    EXPECT_EQ(opening->url(), c.url);
    // A started opener may already have ended.
    if (c.atOnce != State::Pending) {
      EXPECT_EQ(opening->state(), c.atOnce);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (opening->state() == State::Pending && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(opening->state(), c.atEnd);
    EXPECT_EQ(opening->reason(), c.reason);
    // openUrl reports the immediate outcome only: in the "opener fails" row it returns true
    // although that opening later ends as Failed.
    EXPECT_EQ(device.openUrl(c.url), c.atOnce != State::Failed);
  }
}

TEST(Device, QuitIsReportedOnce) {
  lw::DeviceService device;
  int lines = 0;
  lw::Trace t;
  t.setSink([&](const std::string&) { ++lines; });
  device.setTrace(&t);
  device.quit();
  // The second call leaves the request in place but must not add a trace line.
  device.quit();
  EXPECT_TRUE(device.quitRequested());
  EXPECT_EQ(lines, 1);
}

TEST(Log, ControlCharactersAreEscaped) {
  EXPECT_EQ(lw::escapeControl("Ana\nfake line"), "Ana\\nfake line");
  // The length 8 counts a, the escape byte, the four characters [31m, b and one backslash.
  // Doubling the backslash keeps a literal one distinct from an escape, and the next case shows
  // that UTF-8 letters pass unchanged.
  EXPECT_EQ(lw::escapeControl(std::string("a\x1b[31mb\\", 8)), "a\\x1b[31mb\\\\");
  EXPECT_EQ(lw::escapeControl("Zoë"), "Zoë");
}

}  // namespace
