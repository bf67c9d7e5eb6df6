// The game binary on broken content: it stops with a message naming the
// scene and the file, never with an abort.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/content.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;

// The outcome of one finished run. `status` stays -1 unless the shell exited in the ordinary way,
// so a run ended by a signal cannot match an expected status of 0 or 1.
struct GameRun {
  bool signalled = false;
  int status = -1;
  std::string out;
  std::string err;
};

// A copy of assets/ with one edit, and the game started on it.
struct BrokenAssets {
  // Must stay above `assets`: members are initialised in the order they are declared, and `assets`
  // is built from `dir.path`.
  test::TempDir dir;
  fs::path assets = dir.path / "assets";

  // The edits go into this private copy, so the shared asset directory keeps its content for the
  // other cases.
  BrokenAssets() { fs::copy(LANEWISE_ASSET_DIR, assets, fs::copy_options::recursive); }

  // Replaces the first `from` in `file` by `to`.
  void edit(const std::string& file, const std::string& from, const std::string& to) {
    std::string text = lw::readContentFile(assets / file);
    const std::size_t at = text.find(from);
    // ASSERT_NE returns from `edit` only. If `from` is missing, the test is marked as failed, but
    // `check` still goes on to run the game on the unchanged copy.
    ASSERT_NE(at, std::string::npos) << file << " has no " << from;
    text.replace(at, from.size(), to);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // `start` launches the game on the file.
    std::ofstream(assets / file, std::ios::binary | std::ios::trunc) << text;
  }

  GameRun start(const std::string& scene, const std::string& script) {
    std::ofstream(dir.path / "run.lws") << script;
    const fs::path out = dir.path / "out.txt", err = dir.path / "err.txt";
    // The paths are put in single quotes for the shell but the scene name is not, so it has to be
    // a plain word. Standard input is /dev/null, so a run cannot hang waiting for typing.
    const std::string cmd = "LANEWISE_ASSETS='" + assets.string() + "' '" + LANEWISE_BINARY + "' --data-dir '" +
                            (dir.path / "data").string() + "' --trace-log --scene " + scene + " --script '" +
                            (dir.path / "run.lws").string() + "' < /dev/null > '" + out.string() + "' 2> '" +
                            err.string() + "'";
    const int raw = std::system(cmd.c_str());
    GameRun r;
    // A shell reports a command killed by signal N as exit status 128 + N, so an abort (signal 6)
    // arrives as 134. The first test covers the shell process itself ending by a signal.
    r.signalled = WIFSIGNALED(raw) || (WIFEXITED(raw) && WEXITSTATUS(raw) > 128);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = lw::readContentFile(out);
    r.err = lw::readContentFile(err);
    return r;
  }
};

struct Breakage {
  const char* what;
  const char* file;
  const char* from;
  const char* to;
  const char* scene;
  const char* script;
  // The expected exit status. It also decides where `said` is looked for: 0 means standard output,
  // anything else standard error.
  int status;
  // Said on standard error, or on standard output (the trace) by a run that
  // goes on; FILE stands for the broken file's path.
  std::vector<std::string> said;
};

void check(const Breakage& b) {
  SCOPED_TRACE(b.what);
  BrokenAssets a;
  a.edit(b.file, b.from, b.to);
  const GameRun r = a.start(b.scene, b.script);
  EXPECT_FALSE(r.signalled) << r.err;
  EXPECT_EQ(r.status, b.status) << r.err;
  const std::string path = (a.assets / b.file).string();
  for (std::string s : b.said) {
    // The path lies in a fresh temporary directory, so it is known only now. Only the first FILE
    // in a text is replaced.
    if (const std::size_t at = s.find("FILE"); at != std::string::npos) s.replace(at, 4, path);
    EXPECT_NE((b.status == 0 ? r.out : r.err).find(s), std::string::npos) << s << "\n" << r.out << r.err;
  }
  if (b.status != 0) {
    // `rfind` with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(r.err.rfind("lanewise: ", 0), 0u) << r.err;
  }
}

// 1e400 is valid JSON grammar but lies beyond the largest double, about 1.8e308, so reading the
// file has to fail instead of yielding infinity.
TEST(BrokenContent, ANumberNoDoubleHoldsIsAContentError) {
  const std::string notJson = "FILE: /: not valid JSON: ";
  const Breakage cases[] = {
      {"vehicles", "vehicles.json", "\"idleRpm\": 850", "\"idleRpm\": 1e400", "Garage", "frames 1\n", 1,
       {"scene Garage cannot be built: " + notJson}},
      {"town", "town.json", "\"width\": 8", "\"width\": 1e400", "School_Pro", "frames 1\n", 1,
       {"scene School_Pro cannot be built: " + notJson}},
      {"course", "school_pro.json", "\"basePay\": 2000", "\"basePay\": 1e400", "School_Pro", "frames 1\n", 1,
       {"scene School_Pro cannot be built: " + notJson}},
      {"screen", "screens/profile.json", "\"pos\": [0, -160]", "\"pos\": [0, -1e400]", "Profile", "frames 1\n", 1,
       {"scene Profile cannot be built: " + notJson}},
      {"theme", "screens/theme.json", "\"width\": 5", "\"width\": 1e400", "Profile", "frames 1\n", 1,
       {"scene Profile cannot be built: " + notJson}},
      // Links are not needed to play: the menu logs the fault and opens none.
      {"links", "links.json", "\"https://lanewise.example/privacy\"", "1e400", "MainManu",
       "frames 1\ncall PPolicy\n", 0, {"log " + notJson, "log no address for the privacy policy"}},
  };
  for (const Breakage& b : cases) check(b);
}

// One letter is dropped from a node's name, which leaves the JSON valid, so the fault shows only
// when the scene is built. In the last case the run begins in Profile, and Splash fails after
// `Save_Load`.
TEST(BrokenContent, AScreenWithoutANodeItsBuilderNeedsStopsTheGame) {
  const Breakage cases[] = {
      {"a node the layout looks up", "screens/garage.json", "\"buyButton\"", "\"buyButtn\"", "Garage", "frames 1\n",
       1, {"scene Garage cannot be built: FILE", "no object named buyButton"}},
      {"a node of a copied template", "screens/garage.json", "\"SpecNumber\"", "\"SpecNumbr\"", "Garage",
       "frames 1\n", 1, {"scene Garage cannot be built: FILE: no object named SpecTemplate/SpecNumber"}},
      {"the next scene, during play", "screens/splash.json", "\"Tagline\"", "\"Tagln\"", "Profile",
       "type Fild Ana\ncall Save_Load\nframes 2\n", 1, {"scene Splash cannot be built: FILE", "no object named Tagline"}},
  };
  for (const Breakage& b : cases) check(b);
}

}  // namespace
