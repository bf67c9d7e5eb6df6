// The game binary and its progress store: a run whose writes could not be
// saved says so and exits 1; a store from a newer version stops the game
// with status 2 and is left as it is.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stb/stb_image.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;

struct GameRun {
  int status = -1;
  std::string out, err;
};

using test::slurp;

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // Moves on by one character, so overlapping matches count too: "aa" is in "aaa" twice.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Runs the built game through the shell with a data directory of the test's own. Runs within one
// test share that directory, so a later one opens the store an earlier one left.
class StoreGameRun : public ::testing::Test {
 protected:
  GameRun lanewise(const std::string& args, const std::string& env = {}) {
    const fs::path out = dir.path / "out.txt", err = dir.path / "err.txt";
    // `env` goes in front as shell assignments. With stdin from /dev/null the game cannot wait for
    // a terminal.
    const std::string cmd = env + " '" + std::string(LANEWISE_BINARY) + "' --data-dir '" + data.string() + "' " + args +
                            " < /dev/null > '" + out.string() + "' 2> '" + err.string() + "'";
    const int raw = std::system(cmd.c_str());
    // system() gives a wait status, not the exit code: exit 1 comes back as 256 on Linux.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
  }
  std::string script(const std::string& text) {
    const fs::path p = dir.path / "run.lws";
    // The temporary stream closes at the end of the statement, so the script is complete before
    // the game reads it. The path is the same each time: a new script replaces the last.
    std::ofstream(p) << text;
    return "--script '" + p.string() + "'";
  }
  // Another program holds the store's write lock for as long as this lives.
  struct Lock {
    sqlite3* db = nullptr;
    explicit Lock(const fs::path& file) {
      sqlite3_open(file.c_str(), &db);
      // IMMEDIATE takes the write lock now; a plain BEGIN would put that off until the first write
      // and leave the game free to commit.
      EXPECT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    }
    ~Lock() {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(db);
    }
  };

  test::TempDir dir;
  fs::path data = dir.path / "data";
};

// The notice bar: red across the top middle of the frame.
bool showsNotice(const fs::path& png) {
  int w = 0, h = 0, n = 0;
  unsigned char* img = stbi_load(png.c_str(), &w, &h, &n, 4);
  if (!img) {
    ADD_FAILURE() << "cannot read " << png;
    return false;
  }
  int red = 0;
  // Looks at the top eighth of the middle third, 1/24 of the frame. Red pixels must pass 1/200 of
  // the whole, about 12% of that area: in a 1280 x 720 frame, more than 4608 of 38430.
  for (int y = 0; y < h / 8; ++y)
    for (int x = w / 3; x < 2 * w / 3; ++x) {
      const unsigned char* p = img + (static_cast<std::size_t>(y) * w + x) * 4;
      red += p[0] > 150 && p[1] < 60 && p[2] < 60 ? 1 : 0;
    }
  stbi_image_free(img);
  return red > w * h / 200;
}

// The SDL drivers need no display or sound card. In an AddressSanitizer build a leak report would
// change the stderr and exit status the tests check.
const char* const kOffscreen = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";

// Another program holding the write lock makes every commit fail (after the
// store's one-second wait), the quickest failure a test can cause from outside.
TEST_F(StoreGameRun, HeadlessRunShowsTheNoticeAndExitsOne) {
  const fs::path saved = dir.path / "saved.png", unsaved = dir.path / "unsaved.png";
  const GameRun first = lanewise("--scene RunnerTest " + script("put TotalCash 1\nscreenshot '" + saved.string() + "'\nquit\n"),
                             kOffscreen);
  // Where no offscreen picture can be taken the first run fails; the picture checks are then left
  // out, and the text and status checks stay.
  const bool pictures = first.status == 0;
  ASSERT_TRUE(fs::exists(data / "progress.db")) << first.err;
  if (pictures) {
    EXPECT_FALSE(showsNotice(saved));
  }

  const std::string notice = "Progress cannot be saved: another program is using the progress file";
  GameRun r;
  {
    Lock lock(data / "progress.db");
    // The script must read back 2 although the lock keeps it out of the file.
    r = lanewise("--scene RunnerTest " +
                     script("put TotalCash 2\nexpect store TotalCash 2\n" +
                            (pictures ? "screenshot '" + unsaved.string() + "'\n" : std::string()) + "quit\n"),
                 kOffscreen);
  }
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("store unsaved \"" + notice + "\""), std::string::npos) << r.out;
  EXPECT_EQ(occurrences(r.err, notice), 1u) << r.err;
  EXPECT_EQ(occurrences(r.err, "not saved"), 1u) << r.err;
  EXPECT_GE(occurrences(r.err, data.string()), 2u) << r.err;
  if (pictures) {
    EXPECT_TRUE(showsNotice(unsaved));
  }

  // Nothing held: the same kind of run saves and succeeds quietly.
  r = lanewise("--scene RunnerTest " + script("put TotalCash 3\nquit\n"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.find("store unsaved"), std::string::npos) << r.out;
}

TEST_F(StoreGameRun, WindowRunWithWritesUnsavedExitsOne) {
  // Profile writes nothing; MainManu sets its volume on its first frame.
  const GameRun first = lanewise("--scene Profile --bench-frames 1", kOffscreen);
  if (first.status != 0) GTEST_SKIP() << "no offscreen window here: " << first.err;
  GameRun r;
  {
    Lock lock(data / "progress.db");
    r = lanewise("--scene MainManu --bench-frames 2", kOffscreen);
  }
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(occurrences(r.err, "Progress cannot be saved"), 1u) << r.err;
  EXPECT_EQ(occurrences(r.err, "not saved"), 1u) << r.err;

  // The same run without the lock, to show that the 1 above came from it.
  EXPECT_EQ(lanewise("--scene MainManu --bench-frames 2", kOffscreen).status, 0);
}

TEST_F(StoreGameRun, NewerFormatStopsTheGameWithStatusTwoAndIsLeftAlone) {
  fs::create_directories(data);
  const fs::path file = data / "progress.db";
  {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    // The user_version of 2 is the "format 2" the game must name in its message.
    EXPECT_EQ(sqlite3_exec(db,
                           "PRAGMA application_id = 1280202579; PRAGMA user_version = 2;"
                           "CREATE TABLE kv2 (key TEXT PRIMARY KEY, value) WITHOUT ROWID;"
                           "INSERT INTO kv2 VALUES ('TotalCash', 9000)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  // Taken after the close, so that it holds all SQLite wrote; the game must leave the same bytes.
  const std::string bytes = slurp(file);

  const GameRun r = lanewise("--scene RunnerTest " + script("put TotalCash 1\nquit\n"));
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("progress.db was written by a newer version of the game (format 2)"), std::string::npos)
      << r.err;
  // The game must stop before the script's `put` is carried out.
  EXPECT_EQ(r.out.find("store set"), std::string::npos) << r.out;
  EXPECT_EQ(slurp(file), bytes);
  // A newer file is not a damaged one, so nothing named as corrupt may turn up beside it.
  for (const auto& entry : fs::directory_iterator(data))
    EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos) << entry.path();
}

}  // namespace
