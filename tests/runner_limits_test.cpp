// The script runner at the edges: numbers that do not fit, text with control
// characters in it, and screenshots that cannot be written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/automation/runner.hpp"
#include "engine/render/screenshot.hpp"
#include "engine/runtime.hpp"
#include "engine/services/kv_store.hpp"
#include "engine/services/store_format.hpp"
#include "engine/ui.hpp"
#include "scenes/runner_test_scene.hpp"
#include "test_support.hpp"

namespace {

// The runner's own test scene with a store, every output line kept.
struct RunnerFixture : ::testing::Test {
  // Declared first and therefore destroyed last: the store that `rt` holds keeps its file in this
  // directory.
  test::TempDir dir;
  lw::Runtime rt;
  std::vector<std::string> out;  // trace and replies, in order
  std::vector<std::string> err;
  lw::ScriptRunner runner{rt, [this](const std::string& l) { out.push_back(l); },
                          [this](const std::string& l) { err.push_back(l); }};

  // The sink is set before the scene starts, so lines traced during the start also land in `out`;
  // `run` throws them away before its script begins.
  void SetUp() override {
    rt.setStore(std::make_unique<lw::KeyValueStore>(dir.path / "progress.db"));
    rt.trace().setSink([this](const std::string& l) { out.push_back(l); });
    registerRunnerTestScenes(rt.scenes(), 0);
    rt.startScene("RunnerTest");
  }
  // Clears both outputs, so assertions see this script's lines only. The scene, the store and the
  // clock carry on from one run to the next. The result is 0 for success, 1 for a command that
  // failed while running and 2 for a script with a syntax error.
  int run(const std::string& script) {
    out.clear();
    err.clear();
    std::istringstream in(script);
    return runner.runScript(in);
  }
  std::string errors() const {
    std::string s;
    for (const auto& l : err) s += l + "\n";
    return s;
  }
  // The value a reply line ends with, after "= store KEY ".
  std::string replyFor(const std::string& prefix) const {
    // The first line with the prefix wins. No match gives an empty string, which a caller cannot
    // tell from a line that ends right after the prefix.
    for (const auto& l : out)
      if (l.rfind(prefix, 0) == 0) return l.substr(prefix.size());
    return {};
  }
};

using RunnerNumbers = RunnerFixture;

TEST_F(RunnerNumbers, ValuesOutOfRangeAreScriptErrors) {
  // A 1 with 39 zeros is 1e39, while the largest float is about 3.4e38.
  const std::string huge = "1" + std::string(39, '0') + ".0";  // beyond a float
  struct Case {
    std::string text;
    int status;
    std::string message;  // in standard error
  } cases[] = {
      {"put K 2147483648\n", 2, "line 1: integer out of the store's int range at '2147483648'"},
      {"put K 99999999999\n", 2, "integer out of the store's int range at '99999999999'"},
      {"put K -2147483649\n", 2, "integer out of the store's int range at '-2147483649'"},
      {"put K 99999999999999999999\n", 2, "integer out of the store's int range"},
      {"put K " + huge + "\n", 2, "number out of the store's float range"},
      {"wait 1\nwait 99999999999999999999\n", 2, "line 2: wait too long to run at '99999999999999999999'"},
      {"wait -1\n", 2, "expected a time of 0 or more at '-1'"},
      {"frames -1\n", 2, "expected a frame count at '-1'"},
      {"frames 99999999999999999999\n", 2, "frame count too large at '99999999999999999999'"},
      {"frames 1.5\n", 2, "expected a frame count"},
      {"slider volumeSlider " + huge + "\n", 2, "number too large"},
      {"call Add 2147483648\n", 1, "line 1: call: 2147483648 does not fit an int"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(run(c.text), c.status);
    EXPECT_NE(errors().find(c.message), std::string::npos) << errors();
    EXPECT_FALSE(rt.store().has("K")) << "nothing is stored";
  }
  // The case with a good `wait 1` before a bad second line is the telling one: if lines ran while
  // the script was still being read, the frame count would have moved. The last case has status 1
  // because its number is refused only when `call` runs.
  EXPECT_EQ(rt.time().frameCount, 0u) << "no line of a script with a syntax error runs";
}

TEST_F(RunnerNumbers, ValuesAtTheEdgesAreKept) {
  // The decimal point decides the type: 2147483648.0 is kept as a float, while the same digits
  // without it are refused as an int. The value is a power of two, so the float holds it exactly.
  ASSERT_EQ(run("put Hi 2147483647\nput Lo -2147483648\nput F 2147483648.0\nwait 0\nframes 0\nwait 0.5\n"), 0)
      << errors();
  EXPECT_EQ(rt.store().get("Hi"), lw::StoreValue(std::int32_t{2147483647}));
  // Written as a difference because 2147483648, the digits after the minus sign, is not an int
  // literal on its own.
  EXPECT_EQ(rt.store().get("Lo"), lw::StoreValue(std::int32_t{-2147483647 - 1}));
  EXPECT_EQ(rt.store().get("F"), lw::StoreValue(2147483648.f));
  // Half a second is 30 frames at 60 a second; `wait 0` and `frames 0` add none.
  EXPECT_EQ(rt.time().frameCount, 30u);
}

// Small and large floats print in exponent form; expect still compares them
// as numbers, to the precision the reply prints.
TEST_F(RunnerNumbers, ExpectComparesFloatsPrintedWithAnExponent) {
  // 0.00001 and 1e-05 are two spellings of one number, so both have to match. The failing rows
  // differ within the printed digits: 0.0000124 against 0.000012345, for example.
  const struct {
    const char* script;
    int status;
  } cases[] = {
      {"put D 0.00001\nexpect store D 0.00001\n", 0},
      {"put D 0.00001\nexpect store D 1e-05\n", 0},
      {"put D 0.00001\nexpect store D 0.00002\n", 1},
      {"put D 0.000012345\nexpect store D 0.000012345\n", 0},
      {"put D 0.000012345\nexpect store D 0.0000124\n", 1},
      {"put D -71111110000000000.0\nexpect store D -71111110000000000\n", 0},
      {"put D -71111110000000000.0\nexpect store D -72000000000000000\n", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.script), c.status) << c.script << errors();
}

TEST_F(RunnerNumbers, CounterSaturatesAtTheEndsOfInt) {
  const auto counter = [this] { return rt.scene()->find("counter")->get<lw::UiText>()->text; };
  ASSERT_EQ(run("call Add 2147483647\ncall Add 1\n"), 0) << errors();
  EXPECT_EQ(counter(), "2147483647");
  // From 2147483647 the first step gives -1, the second would give -2147483649 and is held at
  // -2147483648, and the third changes nothing.
  ASSERT_EQ(run("call Add -2147483648\ncall Add -2147483648\ncall Add -1\n"), 0) << errors();
  EXPECT_EQ(counter(), "-2147483648");
  ASSERT_EQ(run("call Add 5\n"), 0);
  // Adding 5 to the held value gives -2147483643. Had the counter kept the true sum of -2147483650
  // and clamped only its display, the result would be -2147483645.
  EXPECT_EQ(counter(), "-2147483643");
}

// Texts with every kind of control character, and what breaks lines in UTF-8.
std::vector<std::string> awkwardTexts() {
  // The text with a NUL is given its length, 8, because building it from a bare literal would stop
  // at the NUL.
  std::vector<std::string> texts = {
      "two\nlines",  "cr\rreturn", "tab\there",         "\x1b[31mred\x1b[0m", std::string("nul\0byte", 8),
      "del\x7f",     "nel\xc2\x85", "ls\xe2\x80\xa8ps\xe2\x80\xa9", "Zo\xc3\xab", "bad \xc3 utf8 \xff",
      "\\n is not a newline", "\"quoted\\\"", "",
  };
  // Puts each of the 256 byte values between two letters. Those from 0x80 up stand alone there, so
  // they are also tests of invalid UTF-8.
  for (int b = 0; b < 256; ++b) texts.push_back(std::string("a") + static_cast<char>(b) + "z");
  return texts;
}

bool isOneCleanLine(const std::string& s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7f) return false;
    // U+0080 to U+009F are encoded as 0xc2 followed by 0x80 to 0x9f. The test has no lower bound,
    // so a stray 0xc2 before an ASCII letter counts as unclean too and has to be printed escaped.
    if (c == 0xc2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) <= 0x9f) return false;
    // These are U+2028 and U+2029, the line and paragraph separators. `compare` shortens its range
    // at the end of the string, so no length check is needed.
    if (s.compare(i, 3, "\xe2\x80\xa8") == 0 || s.compare(i, 3, "\xe2\x80\xa9") == 0) return false;
  }
  return true;
}

TEST(ScriptText, PrintedTextReadsBackAsTheSameWord) {
  for (const std::string& text : awkwardTexts()) {
    const std::string printed = lw::escapeScriptControls(lw::quoteText(text));
    SCOPED_TRACE(printed);
    EXPECT_TRUE(isOneCleanLine(printed));
    auto line = lw::tokenizeScriptLine("type f " + printed, 1);
    // The two arguments are `f` and the printed word. A quote or a blank that ended the word early
    // would change the count.
    ASSERT_TRUE(line && line->argc() == 2);
    EXPECT_TRUE(line->arg(1).quoted);
    EXPECT_EQ(line->arg(1).text, text);
  }
}

TEST(ScriptText, QuotedEscapes) {
  const std::pair<const char*, std::string> good[] = {
      {R"("a\"b\\c")", "a\"b\\c"},          {R"("\n\r\t")", "\n\r\t"},
      {R"("\x1b\x7F\x00")", std::string("\x1b\x7f\0", 3)}, {R"("\xc3\xab")", "\xc3\xab"},
      {R"("\u{85}\u{eb}\u{2028}")", "\xc2\x85\xc3\xab\xe2\x80\xa8"}, {R"("\u{1F697}")", "\xf0\x9f\x9a\x97"},
      {R"("\u{10FFFF}")", "\xf4\x8f\xbf\xbf"},
  };
  for (const auto& [word, text] : good) {
    SCOPED_TRACE(word);
    auto line = lw::tokenizeScriptLine(std::string("type f ") + word, 1);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->arg(1).text, text);
  }
  // In order: an unknown escape, too few hex digits, digits that are not hex, empty braces, no
  // braces, no closing brace, a surrogate, a value above 10FFFF, seven digits, and a backslash
  // that escapes the closing quote so that the word never ends.
  const char* bad[] = {R"("\q")",      R"("\x4")",     R"("\xzz")",     R"("\u{}")",     R"("\u85")",
                       R"("\u{85")",   R"("\u{d800}")", R"("\u{110000}")", R"("\u{0000041}")", R"("end\")"};
  for (const char* word : bad) {
    SCOPED_TRACE(word);
    EXPECT_THROW(lw::tokenizeScriptLine(std::string("type f ") + word, 3), lw::ScriptSyntaxError);
  }
}

using RunnerText = RunnerFixture;

TEST_F(RunnerText, TraceAndRepliesStayOneLineAndReadBack) {
  for (const std::string& text : awkwardTexts()) {
    const std::string word = lw::escapeScriptControls(lw::quoteText(text));
    SCOPED_TRACE(word);
    ASSERT_EQ(run("put K " + word + "\ncall Event " + word + "\nget store K\n"), 0) << errors();
    for (const auto& l : out) EXPECT_TRUE(isOneCleanLine(l)) << l;
    // `replyFor` returns an empty string for a missing line as well, so the comparison would prove
    // nothing for the empty text. The event line carries its text without quotes, hence the
    // escaping without `quoteText`.
    if (!text.empty()) {
      EXPECT_EQ(replyFor("0.000 event "), lw::escapeScriptControls(text));
    }
    // The reply, fed back, is what was stored.
    const std::string reply = replyFor("= store K ");
    EXPECT_EQ(reply, word);
    EXPECT_EQ(run("expect store K " + reply + "\n"), 0) << errors();
  }
  ASSERT_EQ(run("put K \"two\\nlines\"\n"), 0);
  EXPECT_EQ(out, std::vector<std::string>{"0.000 store set K \"two\\nlines\""});
  EXPECT_EQ(run("expect store K \"two\\rlines\"\n"), 1);
  ASSERT_EQ(err.size(), 1u);
  EXPECT_EQ(err[0], "line 1: expect: expected \"two\\rlines\" but found \"two\\nlines\"");
}

TEST_F(RunnerText, ErrorsNamingAWordStayOneLine) {
  EXPECT_EQ(run("get active \"a\\nb\"\n"), 1);
  ASSERT_EQ(err.size(), 1u);
  EXPECT_EQ(err[0], "line 1: get: no object named a\\nb");
  // The escape is decoded while the script is read, so the refused word holds a real carriage
  // return, and the message has to escape it again.
  EXPECT_EQ(run("wait \"\\r1\"\n"), 2);
  ASSERT_EQ(err.size(), 1u);
  EXPECT_TRUE(isOneCleanLine(err[0])) << err[0];
}

// The PNG of a 64x64 frame of noise: too big to squeeze into a few blocks.
std::vector<std::uint8_t> noise() {
  // 16384 bytes that hardly compress, well above the 4096 that the tests below allow a file. The
  // fixed seed makes the picture the same on each call.
  std::vector<std::uint8_t> px(64 * 64 * 4);
  std::mt19937 gen(7);
  for (auto& b : px) b = static_cast<std::uint8_t>(gen());
  return px;
}

using test::slurp;

std::vector<std::string> filesIn(const std::filesystem::path& d) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(d)) names.push_back(e.path().filename().string());
  // A directory is listed in no particular order, so the names are sorted before they are
  // compared. Hidden files are listed too, so a leftover part with a leading dot would show.
  std::sort(names.begin(), names.end());
  return names;
}

// Files may grow to `bytes` only, as on a disk that is nearly full.
struct FileSizeLimit {
  rlimit old{};
  struct sigaction oldAction {};
  explicit FileSizeLimit(rlim_t bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    // By default SIGXFSZ ends the process. With it ignored, a write past the limit returns an
    // error that the code under test can handle.
    sigaction(SIGXFSZ, &ignore, &oldAction);
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the soft
    // one again without special rights.
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    // The limit goes back first and the signal action second, so the small limit is not in force
    // while the signal could end the process. Both settings hold for the whole process, so
    // instances belong in small scopes.
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &oldAction, nullptr);
  }
};

TEST(PngFile, AFailedWriteLeavesTheOldFileAndNoPart) {
  test::TempDir dir;
  const auto file = dir.path / "shot.png";
  std::ofstream(file) << "the last good picture";
  chmod(file.c_str(), 0640);
  {
    FileSizeLimit full(4096);
    EXPECT_FALSE(lw::writePng(file.string(), 64, 64, noise()));
  }
  EXPECT_EQ(slurp(file), "the last good picture");
  EXPECT_EQ(filesIn(dir.path), std::vector<std::string>{"shot.png"}) << "no partial file is left";
  {
    FileSizeLimit full(4096);
    EXPECT_FALSE(lw::writePng((dir.path / "new.png").string(), 64, 64, noise()));
  }
  EXPECT_EQ(filesIn(dir.path), std::vector<std::string>{"shot.png"});

  // With room, the whole new picture replaces it, keeping its mode.
  ASSERT_TRUE(lw::writePng(file.string(), 64, 64, noise()));
  // A PNG begins with the byte 0x89 and then the letters PNG, hence the offset of 1.
  EXPECT_EQ(slurp(file).substr(1, 3), "PNG");
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(filesIn(dir.path), std::vector<std::string>{"shot.png"});
}

TEST(PngFile, ALinkStaysALinkAndDevicesAreWrittenInPlace) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.path / "real");
  // The target is relative to the link's own directory and does not exist yet, so the write has to
  // follow a dangling link and create the file in `real`.
  std::filesystem::create_symlink("real/shot.png", dir.path / "link.png");
  ASSERT_TRUE(lw::writePng((dir.path / "link.png").string(), 64, 64, noise()));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path / "link.png"));
  EXPECT_EQ(slurp(dir.path / "real" / "shot.png").substr(1, 3), "PNG");
  EXPECT_EQ(filesIn(dir.path / "real"), std::vector<std::string>{"shot.png"});

  EXPECT_FALSE(lw::writePng((dir.path / "real").string(), 64, 64, noise())) << "a directory";
  EXPECT_TRUE(std::filesystem::is_directory(dir.path / "real"));
  if (std::filesystem::exists("/dev/full")) {
    // On Linux each write to /dev/full fails for lack of space, while /dev/null accepts
    // everything, so the pair covers both results for a device.
    EXPECT_FALSE(lw::writePng("/dev/full", 64, 64, noise()));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full")) << "never replaced";
  }
  if (std::filesystem::exists("/dev/null")) {
    EXPECT_TRUE(lw::writePng("/dev/null", 64, 64, noise()));
  }
}

}  // namespace
