#pragma once
// Persistent key-value store backed by one SQLite file (progress, settings).
// Every row is cached in memory; writes are buffered and land in one
// transaction per commit().
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "engine/log.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace lw {

using StoreValue = std::variant<int32_t, float, std::string>;

class StoreError : public std::runtime_error {
 public:
  // What stopped the store, as far as the player needs to know.
  enum class Cause { Other, DiskFull, NoAccess, Busy, NewerFormat };

  explicit StoreError(const std::string& what, Cause cause = Cause::Other) : runtime_error(what), cause_(cause) {}
  Cause cause() const { return cause_; }

 private:
  Cause cause_;
};

class KeyValueStore {
 public:
  // Written to PRAGMA application_id so our files can be told from any other
  // SQLite file ('LNWS').
  static constexpr int32_t kApplicationId = 0x4C4E5753;
  static constexpr int32_t kSchemaVersion = 1;

  // Opens or creates the SQLite database at `file` in WAL mode and loads every
  // row into the cache. A file that is not a valid store is renamed aside
  // (see setAside()) and a new store is started in its place, holding every
  // row of ours that could still be read (the log names the rows dropped).
  // Throws StoreError naming the path when the file cannot be created or
  // opened, and (cause NewerFormat, file untouched) when a newer version of
  // the game wrote it.
  explicit KeyValueStore(const std::filesystem::path& file, Log& log = Log::global());
  // Commits pending writes; a failure is logged, not thrown.
  ~KeyValueStore();

  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  // Reads come from the cache only, so uncommitted sets are visible.
  std::optional<StoreValue> get(const std::string& key) const;
  // Missing key or a value of another type -> fallback.
  int32_t getInt(const std::string& key, int32_t fallback = 0) const;
  float getFloat(const std::string& key, float fallback = 0.f) const;
  std::string getString(const std::string& key, const std::string& fallback = {}) const;
  bool has(const std::string& key) const;

  // Setting a key to a value of another type replaces it. Setting the value a
  // key already holds (bit-identical for floats) leaves nothing pending.
  void setInt(const std::string& key, int32_t v);
  void setFloat(const std::string& key, float v);
  void setString(const std::string& key, const std::string& v);
  void remove(const std::string& key);

  // Writes every change made since the last commit in one transaction. No-op
  // when nothing is pending. Throws StoreError on failure (a full disk has
  // cause DiskFull); the pending changes are kept so a later commit can retry.
  void commit();
  bool hasPending() const { return !pending_.empty(); }

  // How long a commit waits for another connection's lock before failing.
  void setBusyTimeout(int milliseconds);

  // Called after every set/remove with (key, value or nullopt for delete).
  std::function<void(const std::string&, const std::optional<StoreValue>&)> onChange;

  const std::filesystem::path& file() const { return file_; }
  // Where an unreadable file found at open was moved to, if that happened.
  const std::optional<std::filesystem::path>& setAside() const { return setAside_; }

 private:
  enum class Check { Ok, Fresh, Bad };
  // Keys after `first` and before `second` (unset: from the start, to the end).
  using KeyRange = std::pair<std::optional<std::string>, std::optional<std::string>>;
  // What could be read from a file of ours that is set aside.
  struct Salvage {
    bool ours = false;
    std::unordered_map<std::string, StoreValue> rows;
    std::vector<std::string> dropped;  // keys of malformed rows
    std::vector<KeyRange> lost;        // where damage hid rows
    size_t loose = 0;                  // rows found there all the same
  };

  void openConnection();
  void closeConnection();
  Check inspect(std::string& reason, Salvage& salvage);
  // Reads the kv table. Where damage stops SQLite, the file's pages are read
  // directly to get every row that is still there. False when there was
  // damage (reason says why).
  bool readRows(Salvage& out, std::string& reason);
  void restore(Salvage& salvage);
  void createSchema();
  void configure();
  void prepareStatements();
  void moveAside(const std::string& reason);
  void put(const std::string& key, StoreValue v);
  void notify(const std::string& key, const std::optional<StoreValue>& v);
  [[noreturn]] void fail(const std::string& what, StoreError::Cause cause = StoreError::Cause::Other) const;

  std::filesystem::path file_;
  Log& log_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* erase_ = nullptr;
  std::unordered_map<std::string, StoreValue> cache_;
  // nullopt marks a delete; ordered so a commit writes keys in a stable order.
  std::map<std::string, std::optional<StoreValue>> pending_;
  std::optional<std::filesystem::path> setAside_;
};

}  // namespace lw
