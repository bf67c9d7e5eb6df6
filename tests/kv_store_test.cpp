/*
 * Exercises the SQLite-backed key-value store from outside: a test writes through one store,
 * closes it or kills its process, then opens the same path again and compares. A second raw
 * connection looks at the file directly, to tell committed rows from pending ones, to hold locks
 * and to plant bad data. Two tables of builders produce files that are foreign and files that are
 * damaged stores; the first kind must be replaced by an empty store, the second must keep its
 * readable rows. Scopes matter throughout, because closing a store commits its pending changes and
 * closing a connection decides what stays in the WAL.
 */
#include "engine/services/kv_store.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <regex>
#include <vector>

namespace lw {
namespace {

namespace fs = std::filesystem;

// Reads in binary, so the bytes can be compared exactly. A file that cannot be opened yields an
// empty string, which is why callers check that it exists or that the result is not empty.
std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file. The stream closes on return, so the next open sees all the bytes.
void writeBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Appends to the file name itself: "progress.db" becomes "progress.db-wal", where operator/ would
// have made a new path component.
fs::path withSuffix(fs::path p, const char* suffix) {
  p += suffix;
  return p;
}

// A second, independent connection for looking at the file directly.
class RawDb {
 public:
  explicit RawDb(const fs::path& file) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << file << ": " << sqlite3_errmsg(db_);
    }
  }
  // SQLite accepts a null handle here, so this also works when opening gave none.
  ~RawDb() { sqlite3_close_v2(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  // Runs several statements separated by semicolons. A failure is reported to the test without
  // stopping it, and the message belongs to SQLite's allocator, so sqlite3_free has to release it;
  // null is allowed there.
  void exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << (err ? err : "?");
    }
    sqlite3_free(err);
  }
  // First column of the first row, as text; nullopt when there is no row.
  std::optional<std::string> scalar(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    std::optional<std::string> out;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return out;
    }
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      // The length comes from SQLite rather than from a terminator, so text with a NUL inside
      // stays whole. A NULL value becomes an empty string, which keeps it apart from nullopt for
      // no row.
      out = t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(stmt, 0))) : std::string();
    }
    // An unfinalized statement would keep the connection alive after sqlite3_close_v2, and with it
    // the hold on the file.
    sqlite3_finalize(stmt);
    return out;
  }
  sqlite3* handle() { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

class KvStoreTest : public ::testing::Test {
 protected:
  // Process id, counter and test name together keep directories apart, also when several test
  // processes run at once. The echo copies each log line into lines_, where tests count and search
  // them.
  void SetUp() override {
    static int counter = 0;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("lanewise-kv-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(counter++) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = dir_ / "progress.db";
    log_.setEcho([this](const std::string& line) { lines_.push_back(line); });
  }
  // An empty directory and log, for the next case of a table.
  void startOver() {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    lines_.clear();
  }
  void TearDown() override {
    // The error_code form of remove_all reports failure without throwing, so a clean-up problem
    // cannot end the test with an exception.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  fs::path dir_;
  fs::path path_;
  Log log_;
  std::vector<std::string> lines_;
};

// Reading a missing key is no change: nothing becomes pending, and each getter returns its own
// default or the fallback given.
TEST_F(KvStoreTest, MissingKeysGiveDefaultsOrFallback) {
  KeyValueStore store(path_, log_);
  EXPECT_FALSE(store.has("Cash"));
  EXPECT_FALSE(store.get("Cash").has_value());
  EXPECT_EQ(store.getInt("Cash"), 0);
  EXPECT_EQ(store.getFloat("Cash"), 0.f);
  EXPECT_EQ(store.getString("Cash"), "");
  EXPECT_EQ(store.getInt("Cash", -3), -3);
  EXPECT_EQ(store.getFloat("Cash", 2.5f), 2.5f);
  EXPECT_EQ(store.getString("Cash", "none"), "none");
  EXPECT_FALSE(store.hasPending());
  EXPECT_FALSE(store.setAside().has_value());
  EXPECT_EQ(store.file(), path_);
}

// A key has one value of one type. A getter for another type does not convert but returns its
// fallback, so after setInt(12) getFloat gives -1. The final row count shows that replacing the
// type did not leave a second row.
TEST_F(KvStoreTest, AnotherTypeReplacesTheValueAndOtherGettersFallBack) {
  {
    KeyValueStore store(path_, log_);
    store.setInt("Best", 12);
    EXPECT_EQ(store.getInt("Best"), 12);
    EXPECT_EQ(store.getFloat("Best", -1.f), -1.f);
    EXPECT_EQ(store.getString("Best", "x"), "x");

    store.setFloat("Best", 1.5f);
    EXPECT_EQ(store.getInt("Best", -1), -1);
    EXPECT_EQ(store.getFloat("Best"), 1.5f);
    // Committing here means that the string replaces a row already in the file, while the float
    // before it replaced a value still pending.
    store.commit();

    store.setString("Best", "gold");
    EXPECT_EQ(store.getFloat("Best", -1.f), -1.f);
    EXPECT_EQ(store.get("Best"), StoreValue(std::string("gold")));
  }
  KeyValueStore reopened(path_, log_);
  EXPECT_EQ(reopened.get("Best"), StoreValue(std::string("gold")));
  RawDb raw(path_);
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM kv"), "1");
}

TEST_F(KvStoreTest, KeysAreCaseSensitive) {
  KeyValueStore store(path_, log_);
  store.setInt("cash", 1);
  store.setInt("Cash", 2);
  store.commit();
  // Matches neither key, so both stay and nothing becomes pending.
  store.remove("CASH");
  EXPECT_EQ(store.getInt("cash"), 1);
  EXPECT_EQ(store.getInt("Cash"), 2);
  EXPECT_FALSE(store.hasPending());
}

TEST_F(KvStoreTest, RemoveMakesKeyMissingBeforeAndAfterCommit) {
  {
    KeyValueStore store(path_, log_);
    store.setInt("Saved", 1);
    store.setInt("Fresh", 2);
    store.commit();

    // "Saved" is already in the file and needs a real deletion; "Brief" exists just as a pending
    // value and must vanish without reaching the file. Both have to look missing at once, before
    // the commit.
    store.remove("Saved");
    store.setInt("Brief", 3);
    store.remove("Brief");
    EXPECT_FALSE(store.has("Saved"));
    EXPECT_FALSE(store.has("Brief"));
    EXPECT_EQ(store.getInt("Saved", -1), -1);
    EXPECT_TRUE(store.has("Fresh"));
    store.commit();
  }
  KeyValueStore reopened(path_, log_);
  EXPECT_FALSE(reopened.has("Saved"));
  EXPECT_FALSE(reopened.has("Brief"));
  EXPECT_EQ(reopened.getInt("Fresh"), 2);
}

TEST_F(KvStoreTest, ValuesRoundTripExactlyThroughTheFile) {
  // Values that a detour through text or a careless conversion would change: a fraction with no
  // exact form, negative zero, the smallest subnormal, both extremes and both infinities.
  const std::vector<float> floats = {0.1f,
                                     -0.0f,
                                     1.0f / 3.0f,
                                     std::numeric_limits<float>::denorm_min(),
                                     std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::lowest(),
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity()};
  const std::vector<int32_t> ints = {0, -1, std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max()};
  {
    KeyValueStore store(path_, log_);
    for (size_t i = 0; i < floats.size(); ++i) store.setFloat("f" + std::to_string(i), floats[i]);
    for (size_t i = 0; i < ints.size(); ++i) store.setInt("i" + std::to_string(i), ints[i]);
    // SQLite keeps no NaN and turns one bound as a double into NULL, so the test asks for a NaN
    // back and not for the same bits.
    store.setFloat("nan", std::numeric_limits<float>::quiet_NaN());
    store.commit();
  }
  KeyValueStore reopened(path_, log_);
  for (size_t i = 0; i < floats.size(); ++i) {
    SCOPED_TRACE(floats[i]);
    auto v = reopened.get("f" + std::to_string(i));
    ASSERT_TRUE(v && std::holds_alternative<float>(*v));
    // Compares bits because == would accept 0 for -0.
    EXPECT_EQ(std::bit_cast<uint32_t>(std::get<float>(*v)), std::bit_cast<uint32_t>(floats[i]));
  }
  // The fallback 7 is not among the values, so a lost key cannot pass as a correct one.
  for (size_t i = 0; i < ints.size(); ++i) EXPECT_EQ(reopened.getInt("i" + std::to_string(i), 7), ints[i]);
  EXPECT_TRUE(std::isnan(reopened.getFloat("nan")));
}

TEST_F(KvStoreTest, OnlyCommitWritesAndPendingChangesCoalesce) {
  KeyValueStore store(path_, log_);
  // Being a separate connection, this sees committed data only, even while the store is open.
  RawDb raw(path_);
  EXPECT_EQ(raw.scalar("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(raw.scalar("PRAGMA application_id"), std::to_string(KeyValueStore::kApplicationId));
  EXPECT_EQ(raw.scalar("PRAGMA user_version"), "1");

  store.setInt("Lap", 1);
  store.setInt("Lap", 2);
  store.setString("Name", "Ada");
  EXPECT_TRUE(store.hasPending());
  EXPECT_EQ(store.getInt("Lap"), 2);
  // The store already answers 2 for "Lap" while the file still has no row: reads include pending
  // changes. Three sets then become two rows, since the second "Lap" replaces the first.
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM kv"), "0");

  store.commit();
  EXPECT_FALSE(store.hasPending());
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM kv"), "2");
  EXPECT_EQ(raw.scalar("SELECT value FROM kv WHERE key = 'Lap'"), "2");

  store.commit();  // nothing pending: must not fail or change anything
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM kv"), "2");
}

// A set is compared with the value currently held, and an equal one adds no work for the next
// commit. Removing a key that was never there is treated the same way.
TEST_F(KvStoreTest, SettingTheHeldValueLeavesNothingPending) {
  KeyValueStore store(path_, log_);
  store.setInt("a", 1);
  store.setFloat("z", 0.f);
  store.commit();
  store.setInt("a", 1);
  store.setFloat("z", 0.f);
  store.remove("never-set");
  EXPECT_FALSE(store.hasPending());
  store.setFloat("z", -0.f);  // equal to 0 but a different float
  EXPECT_TRUE(store.hasPending());
}

TEST_F(KvStoreTest, DestructorCommitsPendingChanges) {
  {
    KeyValueStore store(path_, log_);
    store.setString("Car", "hatchback");
  }
  KeyValueStore reopened(path_, log_);
  EXPECT_EQ(reopened.getString("Car"), "hatchback");
}

TEST_F(KvStoreTest, OnChangeReportsEverySetAndRemove) {
  KeyValueStore store(path_, log_);
  std::vector<std::pair<std::string, std::optional<StoreValue>>> seen;
  // A set that repeats the held value is still reported, although it would leave nothing pending.
  // A removal arrives as nullopt, and the reports come in call order without waiting for a commit.
  store.onChange = [&](const std::string& k, const std::optional<StoreValue>& v) { seen.emplace_back(k, v); };
  store.setInt("a", 1);
  store.setInt("a", 1);
  store.setFloat("b", 0.5f);
  store.setString("c", "x");
  store.remove("a");
  const std::vector<std::pair<std::string, std::optional<StoreValue>>> want = {
      {"a", StoreValue(1)}, {"a", StoreValue(1)}, {"b", StoreValue(0.5f)},
      {"c", StoreValue(std::string("x"))}, {"a", std::nullopt}};
  EXPECT_EQ(seen, want);
}

TEST_F(KvStoreTest, PairedWritesLandInOneCommit) {
  {
    KeyValueStore store(path_, log_);
    store.setInt("TotalCash", 100);
    store.setInt("LevelCash", 40);
    store.commit();

    // Moves the level's 40 into the total, 100 + 40 = 140. The two changes belong together: one
    // without the other would lose the money or count it twice.
    store.setInt("TotalCash", 140);
    store.remove("LevelCash");
    store.commit();
  }
  KeyValueStore reopened(path_, log_);
  EXPECT_EQ(reopened.getInt("TotalCash"), 140);
  EXPECT_FALSE(reopened.has("LevelCash"));
}

TEST_F(KvStoreTest, FailedCommitKeepsPendingChangesForRetry) {
  KeyValueStore store(path_, log_);
  store.setInt("TotalCash", 100);
  store.setInt("LevelCash", 40);
  store.commit();

  // With no waiting time, the commit fails at once instead of waiting for the lock.
  store.setBusyTimeout(0);
  RawDb blocker(path_);
  // BEGIN IMMEDIATE takes the write lock straight away. SQLite allows one writer at a time, so the
  // store's commit cannot start until the rollback.
  blocker.exec("BEGIN IMMEDIATE");
  store.setInt("TotalCash", 140);
  store.remove("LevelCash");
  EXPECT_THROW(store.commit(), StoreError);
  EXPECT_TRUE(store.hasPending());
  EXPECT_EQ(store.getInt("TotalCash"), 140);
  EXPECT_FALSE(store.has("LevelCash"));
  blocker.exec("ROLLBACK");
  // Both old values are still in the file, so the failed commit wrote neither half of the pair.
  EXPECT_EQ(blocker.scalar("SELECT value FROM kv WHERE key = 'TotalCash'"), "100");
  EXPECT_EQ(blocker.scalar("SELECT value FROM kv WHERE key = 'LevelCash'"), "40");

  // The same pending changes go through now that the lock is gone; the caller did not have to set
  // them again.
  store.commit();
  EXPECT_FALSE(store.hasPending());
  EXPECT_EQ(blocker.scalar("SELECT value FROM kv WHERE key = 'TotalCash'"), "140");
  EXPECT_FALSE(blocker.scalar("SELECT value FROM kv WHERE key = 'LevelCash'").has_value());
}

TEST_F(KvStoreTest, CommittedFrameSurvivesSigkill) {
  // The store lives in a child process because a real kill is needed: no destructor runs, so there
  // is no last commit and no orderly close.
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // An exception must not escape into the child's copy of the test runner. It ends in _exit(3),
    // which the parent sees as a normal exit and reports as a failure.
    try {
      KeyValueStore store(path_, log_);
      store.setInt("TotalCash", 250);
      store.setFloat("BestLap", 61.25f);
      store.setString("Driver", "Ada");
      store.commit();
      // Left pending on purpose, to show that an uncommitted value does not survive the kill.
      store.setInt("Uncommitted", 1);
      std::raise(SIGKILL);
    } catch (...) {
    }
    ::_exit(3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
  ASSERT_EQ(WTERMSIG(status), SIGKILL);
  // The frame was never checkpointed: it can only come back from the WAL.
  EXPECT_TRUE(fs::exists(withSuffix(path_, "-wal")));

  KeyValueStore store(path_, log_);
  EXPECT_FALSE(store.setAside().has_value());
  EXPECT_EQ(store.getInt("TotalCash"), 250);
  EXPECT_EQ(store.getFloat("BestLap"), 61.25f);
  EXPECT_EQ(store.getString("Driver"), "Ada");
  EXPECT_FALSE(store.has("Uncommitted"));
}

TEST_F(KvStoreTest, AwkwardKeysAndStringsRoundTripUnchanged) {
  // Each text serves as a key and as a value. Quotes and SQL fragments would break a statement
  // built by joining strings, and the explicit length 10 (3 + 1 + 6) keeps the part after the NUL.
  const std::vector<std::string> texts = {
      "it's",
      "say \"hi\"",
      "a; b",
      "x'); DROP TABLE kv; --",
      "' OR '1'='1",
      "Größe 🚗 日本語",
      "  spaced  key  ",
      "",
      std::string("nul\0inside", 10),
      "line\nbreak\ttab",
      "%s %d ?1 :name",
  };
  {
    KeyValueStore store(path_, log_);
    for (size_t i = 0; i < texts.size(); ++i) {
      store.setString(texts[i], texts[i]);
      store.setString("v" + std::to_string(i), texts[i]);
    }
    store.commit();
  }
  KeyValueStore reopened(path_, log_);
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(reopened.getString(texts[i], "missing"), texts[i]);
    EXPECT_EQ(reopened.getString("v" + std::to_string(i), "missing"), texts[i]);
  }
  // A key cut off at its NUL would turn up under this shorter name.
  EXPECT_FALSE(reopened.has("nul"));
  RawDb raw(path_);
  // Eleven texts, each stored twice, make 22 rows; fewer would mean that two keys had merged.
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM kv"), std::to_string(texts.size() * 2));
}

TEST_F(KvStoreTest, EmptyFileIsANewStore) {
  // A file of zero bytes is what SQLite itself treats as a new database, so it is filled in place,
  // without being set aside and without a log line.
  writeBytes(path_, "");
  {
    KeyValueStore store(path_, log_);
    EXPECT_FALSE(store.setAside().has_value());
    store.setInt("a", 5);
  }
  EXPECT_TRUE(lines_.empty());
  KeyValueStore reopened(path_, log_);
  EXPECT_EQ(reopened.getInt("a"), 5);
}

struct BadFile {
  const char* name;
  // Writes the bad file at the path; returns side files it also wrote.
  std::vector<const char*> (*make)(const fs::path&);
};

// A fixed seed and unsigned wrap-around make the bytes the same on each call, so a test can call
// it again with the same size and compare instead of keeping a copy.
std::string garbage(size_t n) {
  std::string out(n, '\0');
  uint32_t x = 12345;
  for (char& c : out) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return out;
}

const BadFile kBadFiles[] = {
    {"garbage", [](const fs::path& p) {
       writeBytes(p, garbage(8192));
       return std::vector<const char*>{};
     }},
    {"short text", [](const fs::path& p) {
       writeBytes(p, "hello\n");
       return std::vector<const char*>{};
     }},
    {"foreign schema", [](const fs::path& p) {
       // The connection closes when the builder returns, so the file is complete before the test
       // reads its bytes.
       RawDb raw(p);
       raw.exec("CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('x', 1)");
       return std::vector<const char*>{};
     }},
    {"our table, other application id", [](const fs::path& p) {
       RawDb raw(p);
       // Table and version fit; the application id alone marks the file as another program's, so
       // its "Cash" of 5 must not be taken over.
       raw.exec("PRAGMA application_id = 1234; PRAGMA user_version = 1;"
                "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);"
                "INSERT INTO kv VALUES ('Cash', 0, 5)");
       return std::vector<const char*>{};
     }},
    {"our application id, no schema version", [](const fs::path& p) {
       RawDb raw(p);
       raw.exec("PRAGMA application_id = " + std::to_string(KeyValueStore::kApplicationId) +
                "; PRAGMA user_version = 0;"
                "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);"
                "INSERT INTO kv VALUES ('Cash', 0, 5)");
       return std::vector<const char*>{};
     }},
    {"foreign WAL database with side files", [](const fs::path& p) {
       RawDb raw(p);
       // In WAL mode the new table and row go to the side file first, so the main file alone would
       // not hold the whole database.
       raw.exec("PRAGMA journal_mode = WAL; CREATE TABLE t (x); INSERT INTO t VALUES (1)");
       // Leave the rows in the WAL, as a crashed program would.
       sqlite3_db_config(raw.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
       return std::vector<const char*>{"-wal", "-shm"};
     }},
};

// Files that are not stores of ours: nothing in them is taken.
TEST_F(KvStoreTest, BadFilesAreSetAsideAndReplacedByAnEmptyStore) {
  // Date and time, then an optional number, used when the plain name is already taken.
  const std::regex asideName(R"(progress\.db\.corrupt-\d{8}-\d{6}(-\d+)?)");
  for (const BadFile& bad : kBadFiles) {
    SCOPED_TRACE(bad.name);
    startOver();
    const auto sides = bad.make(path_);
    // The bytes are read before the store opens the file; afterwards they would prove nothing
    // about whether opening changed them.
    const std::string original = readBytes(path_);
    ASSERT_FALSE(original.empty());
    std::vector<std::string> sideBytes;
    for (const char* s : sides) {
      ASSERT_TRUE(fs::exists(withSuffix(path_, s))) << s;
      sideBytes.push_back(readBytes(withSuffix(path_, s)));
    }

    fs::path aside;
    {
      KeyValueStore store(path_, log_);
      ASSERT_TRUE(store.setAside().has_value());
      aside = *store.setAside();
      EXPECT_EQ(aside.parent_path(), dir_);
      EXPECT_TRUE(std::regex_match(aside.filename().string(), asideName)) << aside;
      EXPECT_EQ(readBytes(aside), original);
      for (size_t i = 0; i < sides.size(); ++i) {
        // The -shm index may be rebuilt by SQLite; only the WAL's bytes matter.
        if (std::string(sides[i]) == "-wal") {
          EXPECT_EQ(readBytes(withSuffix(aside, sides[i])), sideBytes[i]);
        }
        EXPECT_TRUE(fs::exists(withSuffix(aside, sides[i]))) << sides[i];
      }

      ASSERT_EQ(lines_.size(), 1u);
      // The space after the path matters: the set-aside name starts with the same path, so without
      // it that name alone would satisfy the search.
      EXPECT_NE(lines_[0].find(path_.string() + " "), std::string::npos) << lines_[0];
      EXPECT_NE(lines_[0].find(aside.string()), std::string::npos) << lines_[0];

      // Two of the bad files hold a "Cash" of 5, which must not appear in the new store.
      EXPECT_FALSE(store.has("Cash"));
      EXPECT_FALSE(store.has("key0"));
      store.setInt("Cash", 77);
      store.commit();
    }
    KeyValueStore reopened(path_, log_);
    // Setting aside happens once. The replacement is an ordinary store, so the next open finds
    // nothing wrong and leaves the earlier copy untouched.
    EXPECT_FALSE(reopened.setAside().has_value());
    EXPECT_EQ(reopened.getInt("Cash"), 77);
    EXPECT_EQ(readBytes(aside), original);
  }
}

using Rows = std::map<std::string, StoreValue>;

// Writes a store of ours holding `rows`, closed and checkpointed.
void writeStore(const fs::path& p, const Rows& rows) {
  // A log of its own keeps the lines from this preparation out of lines_. The store's destructor
  // commits the rows and closes the file on return.
  Log quiet;
  KeyValueStore store(p, quiet);
  for (const auto& [key, value] : rows) {
    if (const int32_t* i = std::get_if<int32_t>(&value))
      store.setInt(key, *i);
    else if (const float* f = std::get_if<float>(&value))
      store.setFloat(key, *f);
    else
      store.setString(key, std::get<std::string>(value));
  }
}

Rows manyRows(int n) {
  Rows rows;
  char key[16];
  for (int i = 0; i < n; ++i) {
    // Padding to four digits makes text order equal to number order, so "k0099" sorts before
    // "k0100" and ranges of keys can be cut out with find(). The padding holds up to 9999.
    std::snprintf(key, sizeof key, "k%04d", i);
    rows.emplace(key, std::string(60, static_cast<char>('a' + i % 26)));
  }
  return rows;
}

void overwritePage(const fs::path& p, int64_t page) {
  std::string bytes = readBytes(p);
  const auto byte = [&](size_t i) { return static_cast<size_t>(static_cast<unsigned char>(bytes[i])); };
  // SQLite's header holds the page size in bytes 16 and 17, high byte first: 0x10 and 0x00 give
  // 4096.
  const size_t pageSize = byte(16) << 8 | byte(17);
  // Pages count from 1, so page 3 begins at 2 * 4096 = 8192. The replacement has the same length,
  // which keeps the other pages where they are.
  bytes.replace(static_cast<size_t>(page - 1) * pageSize, pageSize, garbage(pageSize));
  writeBytes(p, bytes);
}

struct DamagedStore {
  const char* name;
  // Writes a damaged store of ours; returns the good rows it was given.
  Rows (*make)(const fs::path&);
  // The new store holds exactly the good rows; else at least this part of them.
  bool all;
  // A share of the good rows from 0 to 1: with 600 rows, 0.8 asks for at least 480.
  double least;
  // Keys of the malformed rows the log must name as dropped.
  std::vector<std::string> dropped;
  // Damage hides a stretch of rows, which the log names by its ends.
  bool stretchLost;
};

const Rows kGoodRows = {
    {"TotalCash", int32_t{2030}}, {"BestLap", 61.25f}, {"Driver", std::string("Ada")}, {"Volime", 0.5f}};

const DamagedStore kDamagedStores[] = {
    {"malformed rows", [](const fs::path& p) {
       writeStore(p, kGoodRows);
       RawDb raw(p);
       // Each row breaks the match of kind and value in its own way: text under kind 0, an integer
       // beyond 32 bits, the unknown kind 7, a blob under kind 2 and text under kind 1.
       raw.exec("INSERT INTO kv VALUES ('Level', 0, 'three'), ('Huge', 0, 99999999999), ('Odd', 7, 1),"
                "('Picture', 2, x'00ff'), ('Speed', 1, 'fast')");
       return kGoodRows;
     }, true, 1.0, {"Level", "Huge", "Odd", "Picture", "Speed"}, false},
    {"malformed row still in the WAL", [](const fs::path& p) {
       writeStore(p, kGoodRows);
       RawDb raw(p);
       // The main file still holds 2030 for this key and the WAL holds the bad value. A recovery
       // that ignored the WAL would bring the old number back, so the key is taken out of the
       // expected rows.
       raw.exec("PRAGMA journal_mode = WAL; UPDATE kv SET value = 'lots' WHERE key = 'TotalCash'");
       sqlite3_db_config(raw.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
       Rows good = kGoodRows;
       good.erase("TotalCash");
       return good;
     }, true, 1.0, {"TotalCash"}, false},
    {"damaged free page", [](const fs::path& p) {
       // Rows stay readable; only integrity_check can see the damage.
       const Rows rows = manyRows(3000);
       writeStore(p, rows);
       {
         Log quiet;
         KeyValueStore store(p, quiet);
         for (const auto& [key, value] : rows)
           if (key >= "k0100") store.remove(key);
       }
       std::string bytes = readBytes(p);
       const auto byte = [&](size_t i) { return static_cast<size_t>(static_cast<unsigned char>(bytes[i])); };
       // Header bytes 32 to 35 give the first page of the free list, high byte first, and 0 means
       // that there is none. Removing 2900 of the 3000 rows is what creates free pages.
       const int64_t trunk = static_cast<int64_t>(byte(32) << 24 | byte(33) << 16 | byte(34) << 8 | byte(35));
       if (trunk == 0) ADD_FAILURE() << "no free pages to damage";
       overwritePage(p, trunk);
       // The rows from "k0000" to "k0099" remain, 100 in all.
       return Rows(rows.begin(), rows.find("k0100"));
     }, true, 1.0, {}, false},
    {"damaged page amid the rows", [](const fs::path& p) {
       const Rows rows = manyRows(600);
       writeStore(p, rows);
       std::vector<int64_t> leaves;
       {
         RawDb raw(p);
         sqlite3_stmt* stmt = nullptr;
         sqlite3_prepare_v2(raw.handle(),
                            "SELECT pageno FROM dbstat WHERE name = 'kv' AND pagetype = 'leaf' ORDER BY path", -1,
                            &stmt, nullptr);
         while (sqlite3_step(stmt) == SQLITE_ROW) leaves.push_back(sqlite3_column_int64(stmt, 0));
         sqlite3_finalize(stmt);
       }
       // With five leaves or more, losing one costs about a fifth of the rows at most, which fits
       // the share of 0.8 asked for below. The middle leaf is chosen so that rows remain on both
       // sides.
       if (leaves.size() < 5) ADD_FAILURE() << "only " << leaves.size() << " leaf pages";
       overwritePage(p, leaves[leaves.size() / 2]);
       return rows;
     }, false, 0.8, {}, true},
    {"damaged page amid the rows, the newest rows in the WAL", [](const fs::path& p) {
       Rows rows = manyRows(600);
       writeStore(p, rows);
       int64_t page = 0;
       {
         // The scope closes this connection before the file is overwritten, so no cached page or
         // lock of its own is left over.
         RawDb raw(p);
         page = std::stoll(raw.scalar("SELECT pageno FROM dbstat WHERE name = 'kv' AND pagetype = 'leaf' "
                                      "ORDER BY path LIMIT 1 OFFSET 2")
                               .value_or("0"));
       }
       overwritePage(p, page);
       // The order counts: the page is damaged in the main file first, and the new rows then go
       // into the WAL on top. Recovery has to combine both files to find them.
       RawDb raw(p);
       raw.exec("PRAGMA journal_mode = WAL; UPDATE kv SET value = 'fresh' WHERE key >= 'k0590';"
                "INSERT INTO kv VALUES ('k0600', 0, 600)");
       sqlite3_db_config(raw.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
       // Applies the same change to the expected rows: "k0590" to "k0599" become "fresh", and
       // "k0600" makes 601 rows.
       for (auto it = rows.find("k0590"); it != rows.end(); ++it) it->second = std::string("fresh");
       rows.emplace("k0600", int32_t{600});
       return rows;
     }, false, 0.8, {}, true},
    {"truncated store", [](const fs::path& p) {
       Rows rows;
       for (int i = 0; i < 3000; ++i) rows.emplace("key" + std::to_string(i), std::string(80, 'x'));
       writeStore(p, rows);
       // Cuts off the second half of the pages, while the header still describes the full size.
       fs::resize_file(p, fs::file_size(p) / 2);
       return rows;
     }, false, 0.4, {}, true},
};

TEST_F(KvStoreTest, DamagedStoresOfOursAreSetAsideKeepingEveryReadableRow) {
  // Picks the ends out of a phrase such as: the rows after "k0100" and before "k0200". Either end
  // may be missing when the gap reaches the start or the end of the table.
  const std::regex gap(R"re(the rows (?:after "([^"]*)")?(?: and )?(?:before "([^"]*)")?)re");
  for (const DamagedStore& damaged : kDamagedStores) {
    SCOPED_TRACE(damaged.name);
    startOver();
    const Rows good = damaged.make(path_);
    const std::string original = readBytes(path_);
    const bool wal = fs::exists(withSuffix(path_, "-wal"));
    const std::string originalWal = wal ? readBytes(withSuffix(path_, "-wal")) : std::string();

    Rows kept;
    {
      KeyValueStore store(path_, log_);
      ASSERT_TRUE(store.setAside().has_value());
      EXPECT_EQ(readBytes(*store.setAside()), original);
      if (wal) {
        EXPECT_EQ(readBytes(withSuffix(*store.setAside(), "-wal")), originalWal);
      }
      // A row may be missing at this point, but one that is present must have its exact value.
      // What is missing is judged later against the gaps in the log.
      for (const auto& [key, value] : good)
        if (store.has(key)) {
          EXPECT_EQ(store.get(key), value) << key;
          kept.emplace(key, value);
        }
      for (const std::string& key : damaged.dropped) EXPECT_FALSE(store.has(key)) << key;
      // The recovered rows are already committed, so they do not depend on a later commit by the
      // caller.
      EXPECT_FALSE(store.hasPending());
    }
    std::string log;
    for (const std::string& line : lines_) log += line + "\n";
    for (const std::string& key : damaged.dropped) EXPECT_NE(log.find("\"" + key + "\""), std::string::npos) << log;
    if (damaged.all) {
      EXPECT_EQ(kept, good);
    }
    EXPECT_GE(static_cast<double>(kept.size()), damaged.least * static_cast<double>(good.size()));
    EXPECT_FALSE(kept.empty());

    // Rows on both sides of damage come back; the log names where the rest were.
    std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> gaps;
    const std::string::size_type at = log.find("damage hid ");
    if (at != std::string::npos) {
      const std::string said = log.substr(at);
      // A loss without ends becomes one gap open on both sides, which covers any key.
      if (said.find("damage hid all rows") != std::string::npos) gaps.emplace_back();
      for (std::sregex_iterator m(said.begin(), said.end(), gap), e; m != e; ++m) {
        gaps.emplace_back();
        if ((*m)[1].matched) gaps.back().first = (*m)[1].str();
        if ((*m)[2].matched) gaps.back().second = (*m)[2].str();
      }
    }
    // Must hold in both directions: hidden rows have to be reported, and merely malformed ones
    // must not be reported as a gap.
    EXPECT_EQ(!gaps.empty(), damaged.stretchLost) << log;
    if (damaged.stretchLost) {
      EXPECT_LT(kept.size(), good.size());
    }
    for (const auto& [key, value] : good) {
      if (kept.count(key)) continue;
      bool inGap = false;
      // Both ends are excluded, because the log names them as rows that were found: between
      // "k0100" and "k0200", "k0150" is covered but "k0100" is not. An absent end sets no limit.
      for (const auto& [after, before] : gaps) inGap |= (!after || key > *after) && (!before || key < *before);
      EXPECT_TRUE(inGap) << key << " is missing but no gap covers it\n" << log;
    }
    // A match at position 0 means that the name starts this way, which selects both cases with a
    // damaged middle page. The first and last rows must survive there, with a single gap between
    // them.
    if (std::string(damaged.name).rfind("damaged page amid the rows", 0) == 0) {
      EXPECT_TRUE(kept.count(good.begin()->first));
      EXPECT_TRUE(kept.count(good.rbegin()->first));
      EXPECT_EQ(gaps.size(), 1u) << log;
    }

    // The rows were written into the new file.
    KeyValueStore reopened(path_, log_);
    // The recovered data now stands in a sound file of its own, so a second open has nothing to
    // set aside.
    EXPECT_FALSE(reopened.setAside().has_value());
    for (const auto& [key, value] : kept) EXPECT_EQ(reopened.get(key), value) << key;
  }
}

TEST_F(KvStoreTest, NewerFormatIsRefusedAndLeftAsItIs) {
  for (int version : {2, 40}) {
    SCOPED_TRACE(version);
    startOver();
    {
      RawDb raw(path_);
      // The extra column and kind 9 are unknown to this format. The version has to be checked
      // before the rows are judged, or a newer store would be taken for a damaged one.
      raw.exec("PRAGMA journal_mode = WAL; PRAGMA application_id = " + std::to_string(KeyValueStore::kApplicationId) +
               "; PRAGMA user_version = " + std::to_string(version) +
               "; CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value, since REAL);"
               "INSERT INTO kv VALUES ('Cash', 9, x'01', 1.0)");
      sqlite3_db_config(raw.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    const std::string original = readBytes(path_), originalWal = readBytes(withSuffix(path_, "-wal"));
    try {
      KeyValueStore store(path_, log_);
      ADD_FAILURE() << "opened a store of format " << version;
    } catch (const StoreError& e) {
      // The cause lets a caller tell this refusal from other failures without reading the message.
      EXPECT_EQ(e.cause(), StoreError::Cause::NewerFormat);
      const std::string said = "progress.db was written by a newer version of the game (format " +
                               std::to_string(version) + ")";
      EXPECT_NE(std::string(e.what()).find(said), std::string::npos) << e.what();
    }
    EXPECT_EQ(readBytes(path_), original);
    // The WAL must match too: closing the refused database could otherwise fold it into the main
    // file.
    EXPECT_EQ(readBytes(withSuffix(path_, "-wal")), originalWal);
    // Neither a renamed file nor a log line may remain, since a newer version of the game still
    // needs this store where it is.
    for (const auto& entry : fs::directory_iterator(dir_))
      EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos) << entry.path();
    EXPECT_TRUE(lines_.empty());
  }
}

TEST_F(KvStoreTest, SetAsideNeverOverwritesAnEarlierOne) {
  // Occupy the names for the next few seconds so the store must pick another.
  std::vector<std::pair<fs::path, std::string>> taken;
  const std::time_t now = std::time(nullptr);
  // Takes the names for this second and the next two, so a store that opens a moment later still
  // meets an occupied one.
  for (int s = 0; s < 3; ++s) {
    const std::time_t t = now + s;
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const fs::path p = dir_ / ("progress.db.corrupt-" + std::string(stamp));
    writeBytes(p, "earlier " + std::to_string(s));
    taken.emplace_back(p, "earlier " + std::to_string(s));
  }
  writeBytes(path_, garbage(4096));
  KeyValueStore store(path_, log_);
  ASSERT_TRUE(store.setAside().has_value());
  // Generating the bytes again works because garbage() gives the same result for the same size.
  EXPECT_EQ(readBytes(*store.setAside()), garbage(4096));
  for (const auto& [p, bytes] : taken) {
    EXPECT_NE(*store.setAside(), p);
    EXPECT_EQ(readBytes(p), bytes);
  }
}

TEST_F(KvStoreTest, UnopenablePathThrowsStoreErrorNamingIt) {
  writeBytes(dir_ / "afile", "not a directory");
  // In one case the parent is a plain file, in the other it does not exist. Both must throw: the
  // store does not create missing directories.
  const fs::path cases[] = {dir_ / "afile" / "progress.db", dir_ / "missing" / "progress.db"};
  for (const fs::path& p : cases) {
    SCOPED_TRACE(p);
    try {
      KeyValueStore store(p, log_);
      ADD_FAILURE() << "opened " << p;
    } catch (const StoreError& e) {
      // The message has to contain the full path, so that whoever reads it knows which file
      // failed.
      EXPECT_NE(std::string(e.what()).find(p.string()), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(readBytes(dir_ / "afile"), "not a directory");
}

}  // namespace
}  // namespace lw
