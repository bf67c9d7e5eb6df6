// Saving on a disk that fills up: the store keeps every write until a commit
// gets through, and the runtime tells the player meanwhile and at the end.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <string>
#include <vector>

#include "engine/runtime.hpp"
#include "engine/services/kv_store.hpp"
#include "engine/services/store_format.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
using lw::KeyValueStore;
using lw::StoreError;

// The default SQLite VFS, except that while `failing` every write fails the
// way the unix VFS reports it: `rc`, with errno set to `sysErrno`.
struct WriteFailure {
  int rc = SQLITE_FULL;
  int sysErrno = ENOSPC;
};

// Serves as SQLite's default VFS for as long as it lives. Each file it opens is a File whose calls
// are handed on to the real file placed behind it; only xWrite can be made to fail. A store has to
// be opened after this exists and closed before it goes. The static callbacks find their state
// through `current_`, so there can be one instance at a time.
class FailingDisk {
 public:
  FailingDisk() {
    base_ = sqlite3_vfs_find(nullptr);
    vfs_ = *base_;
    vfs_.zName = "failing-disk";
    // SQLite allocates this many bytes for each open file: the wrapper first, the real VFS's file
    // straight after it.
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + base_->szOsFile;
    vfs_.xOpen = &open;
    current_ = this;
    // The 1 makes it the default, so a store that names no VFS goes through it.
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~FailingDisk() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(base_, 1);
    current_ = nullptr;
  }
  FailingDisk(const FailingDisk&) = delete;
  FailingDisk& operator=(const FailingDisk&) = delete;

  void fail(WriteFailure f = {}) { failure_ = f; }
  void recover() { failure_.reset(); }

 private:
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
  };
  // The cast holds because `base` is File's first member and SQLite passes back the pointer it
  // gave to `open`.
  static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

  static int open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    sqlite3_vfs* base = current_->base_;
    const int rc = base->xOpen(base, name, file->real, flags, outFlags);
    // SQLite calls xClose on a file whose pMethods is set, even after a failed open. Passing on a
    // null from the real file keeps a file that never opened from being closed.
    file->base.pMethods = file->real->pMethods ? &kMethods : nullptr;
    return rc;
  }
  static int write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    if (current_->failure_) {
      // SQLITE_IOERR_WRITE alone cannot tell a full disk from a read-only one, so errno is set as
      // a failed system call would leave it. Nothing reaches the real file.
      errno = current_->failure_->sysErrno;
      return current_->failure_->rc;
    }
    return real(f)->pMethods->xWrite(real(f), data, amount, offset);
  }

  // Filled by position, so the entries must stay in the order sqlite3_io_methods declares them.
  // Version 3 promises SQLite the shared-memory and fetch calls too, which needs a base file that
  // has them.
  static constexpr sqlite3_io_methods kMethods = {
      3,
      [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); },
      [](sqlite3_file* f, void* d, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), d, n, o); },
      &write,
      [](sqlite3_file* f, sqlite3_int64 n) { return real(f)->pMethods->xTruncate(real(f), n); },
      [](sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); },
      [](sqlite3_file* f, sqlite3_int64* n) { return real(f)->pMethods->xFileSize(real(f), n); },
      [](sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); },
      [](sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); },
      [](sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); },
      [](sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); },
      [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
      [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
      [](sqlite3_file* f, int pg, int sz, int extend, void volatile** p) {
        return real(f)->pMethods->xShmMap(real(f), pg, sz, extend, p);
      },
      [](sqlite3_file* f, int o, int n, int flags) { return real(f)->pMethods->xShmLock(real(f), o, n, flags); },
      [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); },
      [](sqlite3_file* f, int del) { return real(f)->pMethods->xShmUnmap(real(f), del); },
      [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return real(f)->pMethods->xFetch(real(f), o, n, p); },
      [](sqlite3_file* f, sqlite3_int64 o, void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); },
  };

  static inline FailingDisk* current_ = nullptr;
  sqlite3_vfs* base_ = nullptr;
  sqlite3_vfs vfs_{};
  std::optional<WriteFailure> failure_;
};

std::size_t count(const std::vector<std::string>& lines, const std::string& part) {
  std::size_t n = 0;
  // A line counts once however often it holds `part`.
  for (const std::string& l : lines) n += l.find(part) != std::string::npos ? 1 : 0;
  return n;
}

class StoreFullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    file = dir.path / "progress.db";
    log.setEcho([this](const std::string& line) { logged.push_back(line); });
  }

  test::TempDir dir;
  fs::path file;
  lw::Log log;
  std::vector<std::string> logged;
  FailingDisk disk;
};

// Each failed commit must leave its writes queued with the earlier ones: an overwrite, a removal,
// a new key and a second overwrite all go out with the one commit after `recover()`.
TEST_F(StoreFullDisk, WritesWaitForRoomAndNoneIsDropped) {
  {
    KeyValueStore store(file, log);
    store.setInt("TotalCash", 100);
    store.setInt("Level", 3);
    store.setString("Car", "red");
    // Puts Level in the file, so that the later removal has something to remove there.
    store.commit();

    disk.fail();
    // Three frames' writes on a full disk.
    store.setInt("TotalCash", 140);
    EXPECT_THROW(store.commit(), StoreError);
    store.remove("Level");
    store.setFloat("BestLap", 61.5f);
    EXPECT_THROW(store.commit(), StoreError);
    store.setString("Car", "blue");
    try {
      store.commit();
      ADD_FAILURE() << "commit on a full disk did not fail";
    } catch (const StoreError& e) {
      EXPECT_EQ(e.cause(), StoreError::Cause::DiskFull) << e.what();
      EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
    EXPECT_TRUE(store.hasPending());
    // Reads see the unsaved value, not the 100 in the file.
    EXPECT_EQ(store.getInt("TotalCash"), 140);

    disk.recover();
    store.commit();
    EXPECT_FALSE(store.hasPending());
  }
  // The first store is closed by now, so these values come from the file and not from its memory.
  KeyValueStore reopened(file, log);
  EXPECT_FALSE(reopened.setAside().has_value());
  EXPECT_EQ(reopened.getInt("TotalCash"), 140);
  EXPECT_FALSE(reopened.has("Level"));
  EXPECT_EQ(reopened.getFloat("BestLap"), 61.5f);
  EXPECT_EQ(reopened.getString("Car"), "blue");
}

TEST_F(StoreFullDisk, FailuresAreToldApartInPlainWords) {
  struct Case {
    const char* name;
    WriteFailure failure;
    StoreError::Cause cause;
    const char* notice;
  };
  // Four of the cases share SQLITE_IOERR_WRITE and differ in errno alone, so the cause has to be
  // worked out from both numbers.
  const Case cases[] = {
      {"no space", {SQLITE_FULL, ENOSPC}, StoreError::Cause::DiskFull, "Progress cannot be saved: the disk is full"},
      {"write error with ENOSPC", {SQLITE_IOERR_WRITE, ENOSPC}, StoreError::Cause::DiskFull,
       "Progress cannot be saved: the disk is full"},
      {"quota", {SQLITE_IOERR_WRITE, EDQUOT}, StoreError::Cause::DiskFull, "Progress cannot be saved: the disk is full"},
      {"read-only file system", {SQLITE_IOERR_WRITE, EROFS}, StoreError::Cause::NoAccess,
       "Progress cannot be saved: the data folder cannot be written"},
      {"device error", {SQLITE_IOERR_WRITE, EIO}, StoreError::Cause::Other,
       "Progress cannot be saved: the disk reported an error"},
  };
  KeyValueStore store(file, log);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    disk.fail(c.failure);
    store.setString("Driver", c.name);
    try {
      store.commit();
      ADD_FAILURE() << "commit did not fail";
    } catch (const StoreError& e) {
      EXPECT_EQ(e.cause(), c.cause) << e.what();
      EXPECT_EQ(lw::unsavedNotice(e.cause()), c.notice);
    }
    disk.recover();
  }
  // No commit got through in the loop, so this one saves what is pending: the last case's name.
  store.commit();
  EXPECT_EQ(store.getString("Driver"), "device error");
}

// A runtime with the store in `file`; alerts and trace lines are kept.
struct Game {
  lw::Runtime rt;
  std::vector<std::string> alerts;
  std::vector<std::string> trace;
  std::vector<std::string> logged;

  // The sinks go in before the store, so what the runtime reports from `setStore` on is kept. They
  // hold `this`, so a Game must not be moved or copied.
  Game(const fs::path& file, lw::Log& log) {
    rt.setAlertSink([this](const std::string& line) { alerts.push_back(line); });
    rt.trace().setSink([this](const std::string& line) { trace.push_back(line); });
    rt.log().setEcho([this](const std::string& line) { logged.push_back(line); });
    rt.setStore(std::make_unique<KeyValueStore>(file, log));
  }
  // `logged` is destroyed before `rt`, so the echo is taken off first; a line logged while the
  // runtime goes down would otherwise land in a dead vector.
  ~Game() { rt.log().setEcho({}); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt.frame(test::kFrame);
  }
};

TEST_F(StoreFullDisk, PlayerIsToldOnceUntilSavingWorksAgain) {
  const std::string full = "Progress cannot be saved: the disk is full";
  {
    Game game(file, log);
    game.rt.store().setInt("TotalCash", 100);
    game.frames(1);
    EXPECT_EQ(game.rt.storeNotice(), "");

    disk.fail();
    // Two seconds of play with a write in each frame, 101 up to 220: the notice stands throughout,
    // but the alert, the trace line and the log line must come once, not per frame.
    for (int i = 1; i <= 120; ++i) {
      game.rt.store().setInt("TotalCash", 100 + i);
      game.frames(1);
      ASSERT_EQ(game.rt.storeNotice(), full) << "frame " << i;
    }
    game.frames(60);
    EXPECT_EQ(game.rt.storeNotice(), full);
    ASSERT_EQ(game.alerts.size(), 1u);
    EXPECT_NE(game.alerts[0].find(full), std::string::npos) << game.alerts[0];
    EXPECT_NE(game.alerts[0].find(dir.path.string()), std::string::npos) << game.alerts[0];
    EXPECT_EQ(count(game.trace, "store unsaved \"" + full + "\""), 1u);
    EXPECT_EQ(count(game.logged, "commit failed"), 1u);

    disk.recover();
    // No new write is needed: one frame commits what was pending, clears the notice and sends the
    // second alert.
    game.frames(1);
    EXPECT_EQ(game.rt.storeNotice(), "");
    ASSERT_EQ(game.alerts.size(), 2u);
    EXPECT_NE(game.alerts[1].find("saved again"), std::string::npos) << game.alerts[1];
    EXPECT_NE(game.alerts[1].find(dir.path.string()), std::string::npos) << game.alerts[1];
    EXPECT_EQ(count(game.trace, "store saved"), 1u);
    game.frames(30);
    EXPECT_EQ(game.alerts.size(), 2u);
    EXPECT_TRUE(game.rt.shutdown());
    EXPECT_EQ(game.alerts.size(), 2u);
  }
  KeyValueStore reopened(file, log);
  // 100 + 120, the write of the last failing frame.
  EXPECT_EQ(reopened.getInt("TotalCash"), 220);
}

TEST_F(StoreFullDisk, EndingWithWritesUnsavedSaysSoAndFails) {
  Game game(file, log);
  // Opened while the disk still works, and given no frame before its shutdown.
  Game late(dir.path / "other.db", log);
  game.rt.store().setInt("TotalCash", 100);
  game.frames(1);
  disk.fail();
  game.rt.store().setInt("TotalCash", 150);
  game.frames(3);
  // The second alert comes from here: the first was for the failed frames, and shutdown reports
  // the loss and returns false.
  EXPECT_FALSE(game.rt.shutdown());
  ASSERT_EQ(game.alerts.size(), 2u);
  EXPECT_NE(game.alerts[1].find("not saved"), std::string::npos) << game.alerts[1];
  EXPECT_NE(game.alerts[1].find("the disk is full"), std::string::npos) << game.alerts[1];
  EXPECT_NE(game.alerts[1].find(dir.path.string()), std::string::npos) << game.alerts[1];

  // A quit right after the only write is caught too.
  late.rt.store().setInt("TotalCash", 5);
  // With no frame run, shutdown itself has to try the commit to find that it fails.
  EXPECT_FALSE(late.rt.shutdown());
  EXPECT_EQ(count(late.alerts, "not saved"), 1u);
  disk.recover();
}

}  // namespace
