// Runs the game binary headless with scripts and checks its trace, replies
// and exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "test_support.hpp"

namespace {

// The result of one run of the binary. A status of -1 is no real exit status, so a run that did
// not end normally fails a comparison with 0, 1 or 2.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  bool has(const std::string& s) const { return out.find(s) != std::string::npos; }
};

using test::slurp;

// Google Test builds a new fixture for each test, so a test starts with its own directory. Runs
// inside one test share it, which lets a later run inspect what an earlier one stored.
class ScriptRun : public ::testing::Test {
 protected:
  test::TempDir dir;

  // `shell` runs first in the same shell, e.g. to set limits.
  Outcome lanewise(const std::string& args, const std::string& stdinText = {}, const std::string& shell = {}) {
    const auto out = dir.path / "out.txt";
    const auto err = dir.path / "err.txt";
    const auto in = dir.path / "in.txt";
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // shell opens it. With the default empty text the game meets end of file at once.
    std::ofstream(in) << stdinText;
    // The arguments go into the shell command as they are, so callers must quote paths themselves,
    // as data() and script() do. The prefix must bring its own separator, as in "ulimit -f 24;
    // ...".
    const std::string cmd = shell + "'" + LANEWISE_BINARY + "' " + args + " < '" + in.string() + "' > '" +
                            out.string() + "' 2> '" + err.string() + "'";
    Outcome r;
    const int raw = std::system(cmd.c_str());
    // The value from std::system is a wait status, not the exit status: on Linux an exit with 1
    // arrives as 256 and has to be unpacked.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
  }
  // The same path on each call, so two runs given data() in one test use the same store.
  std::string data() const { return "--data-dir '" + (dir.path / "data").string() + "'"; }
  // Returns the path already in single quotes, ready for the command line. Reusing a name
  // overwrites the earlier script, which the table tests do for each row.
  std::string script(const std::string& name, const std::string& text) {
    const auto p = dir.path / name;
    std::ofstream(p) << text;
    return "'" + p.string() + "'";
  }
};

TEST_F(ScriptRun, BuiltinCommandsAndTrace) {
  Outcome r =
      lanewise(data() + " --scene RunnerTest --script '" + std::string(LANEWISE_SCRIPT_DIR) + "/runner_basic.lws'");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const char* expected[] = {
      "0.000 scene RunnerTest\n",
      "= scene RunnerTest\n",
      "sound clickSound\n",
      "store set Name \"Zo\xc3\xab \\\"Z\\\" ; DROP TABLE kv\"\n",
      "store set TotalCash 2\n",
      "= volume 0.25\n",
      "store set Volime 0.5\n",
      "= store Volime 0.5\n",
      "store delete levels\n",
      "event Game_Started\n",
      "vibrate\n",
      "url https://example.org/privacy\n",
      "scene RunnerTest2\n",
      "quit\n",
  };
  // Each search starts at the previous match, so the table fixes the order while unlisted lines
  // may stand between. Two equal neighbours would both match the same line, so neighbouring
  // entries have to differ.
  std::size_t pos = 0;
  for (const char* line : expected) {
    const std::size_t at = r.out.find(line, pos);
    ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << r.out;
    pos = at;
  }
  // The run ends when the game quits: the last get is never answered.
  EXPECT_EQ(r.out.rfind("= scene"), r.out.find("= scene RunnerTest\n"));
  EXPECT_NE(slurp(dir.path / "data" / "analytics.jsonl").find("\"event\":\"Game_Started\""), std::string::npos);
}

TEST_F(ScriptRun, IdenticalInputsGiveIdenticalTraces) {
  // The two runs get separate data directories, because a store left by the first could change
  // what the second prints. Equal output also means the printed times must not depend on how fast
  // the machine runs.
  const std::string s = script("a.lws", "press Add 1\nwait 2.5\nget text status\ncall Load RunnerTest2\nwait 0.1\n");
  Outcome a = lanewise("--data-dir '" + (dir.path / "d1").string() + "' --scene RunnerTest --script " + s);
  Outcome b = lanewise("--data-dir '" + (dir.path / "d2").string() + "' --scene RunnerTest --script " + s);
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out, b.out);
  EXPECT_TRUE(a.has("2.533 scene RunnerTest2\n")) << a.out;
}

TEST_F(ScriptRun, ExitStatuses) {
  struct Case {
    const char* text;
    int status;
    const char* message;  // in standard error
  } cases[] = {
      {"wait 1\nexpect text counter \"5\"\nwait 1\n", 1, "line 2"},
      {"press Add 100\n", 1, "line 1"},         // the button is not interactable
      {"get active noSuchThing\n", 1, "line 1"},
      {"call NoSuchOperation\n", 1, "line 1"},
      {"wait 1\nfly away\n", 2, "line 2"},
      {"wait soon\n", 2, "'soon'"},
      {"type nameField \"unterminated\n", 2, "line 1"},
      {"get nonsense\n", 2, "'nonsense'"},
      {"expect scene\n", 2, "line 1"},
  };
  for (const Case& c : cases) {
    Outcome r = lanewise(data() + " --scene RunnerTest --script " + script("c.lws", c.text));
    EXPECT_EQ(r.status, c.status) << c.text << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.text << r.err;
  }
}

TEST_F(ScriptRun, SyntaxErrorsStopBeforeAnythingRuns) {
  // The bad word stands on the second line, so a game that ran the script line by line would
  // already have stored TotalCash 5. The second run, on the same data directory, shows that
  // nothing was stored.
  Outcome r = lanewise(data() + " --script " + script("s.lws", "put TotalCash 5\nbogus\n"));
  EXPECT_EQ(r.status, 2);
  Outcome check = lanewise(data() + " --script " + script("t.lws", "expect store TotalCash missing\n"));
  EXPECT_EQ(check.status, 0) << check.err;
}

TEST_F(ScriptRun, InteractiveOnStandardInput) {
  Outcome r = lanewise(data() + " --scene RunnerTest --script -",
                       "get scene\npress Add 1\nexpect text counter \"1\"\nget text counter\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.has("= scene RunnerTest\n") && r.has("= text counter \"1\"\n")) << r.out;
  // Unlike a script file, standard input is carried out as it is read: the first query is answered
  // before the bad second line ends the run with status 2.
  Outcome bad = lanewise(data() + " --scene RunnerTest --script -", "get scene\nnope\nget scene\n");
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(bad.has("= scene RunnerTest\n"));
}

TEST_F(ScriptRun, RepliesStayOneLineAndFeedBackIntoExpect) {
  Outcome r = lanewise(data() + " --scene RunnerTest --script -",
                       "put K \"a\\r\\nb\\x1b[2J\"\nget store K\ncall Event \"x\\ny\"\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.has("store set K \"a\\r\\nb\\x1b[2J\"\n")) << r.out;
  EXPECT_TRUE(r.has(" event x\\ny\n")) << r.out;
  // The doubled backslashes in the C++ text above put the escapes themselves into the script, not
  // raw control bytes. The reply must come back in that same escaped form.
  const std::string prefix = "= store K ";
  const auto at = r.out.find(prefix);
  ASSERT_NE(at, std::string::npos) << r.out;
  // Cuts from just after the 10 characters of the prefix up to the line end, keeping the quotes,
  // so the reply can be pasted unchanged into the expect line below.
  const std::string reply = r.out.substr(at + prefix.size(), r.out.find('\n', at) - at - prefix.size());
  EXPECT_EQ(reply, "\"a\\r\\nb\\x1b[2J\"");
  Outcome back = lanewise(data() + " --script " + script("b.lws", "expect store K " + reply + "\n"));
  EXPECT_EQ(back.status, 0) << back.err;
}

// Offscreen GL for the screenshot runs; restored afterwards.
struct OffscreenVideo {
  // A copy, because the pointer from getenv may stop being valid once setenv changes the variable.
  std::string old;
  // Tells a variable that was unset from one that was set but empty, so the destructor can restore
  // either.
  bool had = false;
  OffscreenVideo() {
    if (const char* v = std::getenv("SDL_VIDEODRIVER")) had = true, old = v;
    // Set in the test's own environment, since the game started through std::system inherits it.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }
  ~OffscreenVideo() {
    if (had)
      setenv("SDL_VIDEODRIVER", old.c_str(), 1);
    else
      unsetenv("SDL_VIDEODRIVER");
  }
};

TEST_F(ScriptRun, ScreenshotsThatCannotBeWrittenFail) {
  OffscreenVideo video;
  const auto good = dir.path / "good.png";
  // A first picture to a writable path shows whether this machine can render at all. Without it, a
  // missing driver would look like the write failures tested below.
  Outcome ok = lanewise(data() + " --scene RunnerTest --script " + script("g.lws", "screenshot " + good.string()));
  if (ok.status != 0) GTEST_SKIP() << "no offscreen rendering here: " << ok.err;
  // A PNG file begins with one non-text byte followed by the letters PNG, hence the offset of 1.
  ASSERT_EQ(slurp(good).substr(1, 3), "PNG");

  // /dev/full opens normally but refuses writes for lack of space. The rows cover the script
  // command, the option beside a script and the option alone; the script command's message also
  // carries the line number.
  struct Case {
    std::string args;
    std::string message;
  } cases[] = {
      {"--script " + script("f.lws", "screenshot /dev/full"), "line 1: screenshot: cannot write screenshot /dev/full"},
      {"--script " + script("q.lws", "wait 0.1\n") + " --screenshot /dev/full", "cannot write screenshot /dev/full"},
      {"--screenshot /dev/full", "cannot write screenshot /dev/full"},
  };
  for (const Case& c : cases) {
    Outcome r = lanewise(data() + " --scene RunnerTest " + c.args);
    EXPECT_EQ(r.status, 1) << c.args << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << r.err;
  }

  // A disk with room for the store but not the picture: the old one stays.
  std::filesystem::create_directories(dir.path / "shots");
  const auto shot = dir.path / "shots" / "shot.png";
  std::ofstream(shot) << "old";
  const std::string shoot = script("d.lws", "screenshot " + shot.string() + "\n");
  const std::string fresh = "--data-dir '" + (dir.path / "fresh").string() + "'";
  // POSIX shells count this limit in 512-byte blocks, so 24 allows 12288 bytes per file. Ignoring
  // XFSZ is inherited by the game, so an oversized write returns an error instead of killing the
  // process.
  Outcome full = lanewise(fresh + " --scene RunnerTest --script " + shoot, {}, "ulimit -f 24; trap '' XFSZ; ");
  EXPECT_EQ(full.status, 1) << full.err;
  EXPECT_NE(full.err.find("cannot write screenshot " + shot.string()), std::string::npos) << full.err;
  EXPECT_EQ(slurp(shot), "old");
  // The braces make a default iterator, which is the end of any directory, so the distance is the
  // number of entries. A leftover temporary file would make it 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path / "shots"), {}), 1) << "no partial file";
}

TEST_F(ScriptRun, BadCommandLinesAndDataDirectories) {
  EXPECT_EQ(lanewise("--no-such-flag").status, 2);
  EXPECT_EQ(lanewise(data() + " --scene Nowhere --headless").status, 2);
  EXPECT_EQ(lanewise(data() + " --memory-mb lots --headless").status, 2);
  // A plain file where a parent directory is needed makes creating the directory fail even for a
  // privileged user, which permission bits would not guarantee.
  std::ofstream(dir.path / "afile") << "x";
  Outcome r = lanewise("--data-dir '" + (dir.path / "afile" / "sub").string() + "' --script " + script("q.lws", "quit\n"));
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find((dir.path / "afile" / "sub").string()), std::string::npos) << r.err;
}

TEST_F(ScriptRun, CorruptStoreIsKeptAsideAndTheGameStarts) {
  std::filesystem::create_directories(dir.path / "data");
  const std::string garbage = "this is not a database, just some bytes that a crash left behind";
  std::ofstream(dir.path / "data" / "progress.db") << garbage;
  Outcome r = lanewise(data() + " --trace-log --script " +
                   script("c.lws", "expect store TotalCash missing\nput TotalCash 7\nget scene\n"));
  ASSERT_EQ(r.status, 0) << r.err;
  std::filesystem::path aside;
  // The name is matched by its beginning since the rest is not fixed here.
  for (const auto& e : std::filesystem::directory_iterator(dir.path / "data"))
    if (e.path().filename().string().rfind("progress.db.corrupt-", 0) == 0) aside = e.path();
  ASSERT_FALSE(aside.empty());
  EXPECT_EQ(slurp(aside), garbage);
  const std::string log = slurp(dir.path / "data" / "lanewise.log");
  EXPECT_NE(log.find(aside.filename().string()), std::string::npos) << log;
  EXPECT_NE(log.find((dir.path / "data" / "progress.db").string()), std::string::npos) << log;
  // A second launch proves that the replacement store was really written to disk, not just used in
  // memory.
  Outcome again = lanewise(data() + " --script " + script("d.lws", "expect store TotalCash 7\n"));
  EXPECT_EQ(again.status, 0) << again.err;
}

TEST_F(ScriptRun, TraceLogEchoesTheDiagnosticLog) {
  // The failing operation is logged but does not fail the script line, so the status stays 0.
  Outcome r =
      lanewise(data() + " --scene RunnerTest --trace-log --script " + script("l.lws", "call Fail\nwait 0.1\n"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.has(" log error in Fail: deliberate failure")) << r.out;
}

TEST_F(ScriptRun, DrivingCommandsInTheTestDrive) {
  Outcome r = lanewise(data() + " --scene TestDrive --trace-log --script '" + std::string(LANEWISE_SCRIPT_DIR) +
                       "/test_drive.lws'");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(r.has("= indicator off\n"));
  // One enter, a stay every physics step while inside, one exit.
  EXPECT_TRUE(r.has(" log enter speed speedZone\n")) << r.out;
  EXPECT_TRUE(r.has(" log exit speed speedZone after ")) << r.out;
  // Counts occurrences by searching again from one past each match; a text that never occurs gives
  // 0.
  const auto count = [&](const std::string& s) {
    std::size_t n = 0;
    for (std::size_t at = r.out.find(s); at != std::string::npos; at = r.out.find(s, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("enter speed speedZone"), 1u);
  EXPECT_EQ(count("exit speed speedZone"), 1u);
  // Held at 30 km/h into the boxes: one collision for the one hit.
  EXPECT_EQ(count("hit levelfail"), 1u) << r.out;
  EXPECT_TRUE(r.has("enter zebra zebraZone")) << r.out;
  EXPECT_TRUE(r.has("= drag 0.01\n"));
}

TEST_F(ScriptRun, DrivingCommandErrors) {
  // As in ExitStatuses, arguments that do not parse give 2, while a goto that parses but cannot be
  // carried out gives 1.
  struct Case {
    const char* text;
    int status;
  } cases[] = {
      {"drive 2 0 0\n", 2}, {"engine maybe\n", 2}, {"indicator up\n", 2}, {"speed fast\n", 2},
      {"goto nowhere\n", 1}, {"goto speed 3\n", 1}, {"goto @nothing\n", 1},
  };
  for (const Case& c : cases) {
    Outcome r = lanewise(data() + " --scene TestDrive --script " + script("e.lws", c.text));
    EXPECT_EQ(r.status, c.status) << c.text << r.err;
  }
  // Scenes without a player vehicle cannot be driven.
  EXPECT_EQ(lanewise(data() + " --scene RunnerTest --script " + script("n.lws", "get speed\n")).status, 1);
}

}  // namespace
