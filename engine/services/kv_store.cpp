#include "engine/services/kv_store.hpp"

#include <sqlite3.h>

#include <bit>
#include <cmath>
#include <ctime>
#include <limits>
#include <system_error>

namespace lw {
namespace {

enum Kind : int { kInt = 0, kFloat = 1, kString = 2 };

constexpr const char* kCreateTable =
    "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) "
    "WITHOUT ROWID";

// Owns a statement used once while opening.
class Query {
 public:
  Query(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Query() { sqlite3_finalize(stmt_); }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  // SQLITE_OK once prepared, then the last step's result.
  int rc() const { return rc_; }
  bool row() {
    if (rc_ != SQLITE_OK && rc_ != SQLITE_ROW) return false;
    rc_ = sqlite3_step(stmt_);
    return rc_ == SQLITE_ROW;
  }
  bool finished() const { return rc_ == SQLITE_DONE; }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_OK;
};

// Errors that mean the file's contents are damaged rather than unreachable.
bool isDamage(int rc) {
  switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return true;
    case SQLITE_IOERR:
      return rc == SQLITE_IOERR_READ || rc == SQLITE_IOERR_SHORT_READ;
    default:
      return false;
  }
}

bool sameValue(const StoreValue& a, const StoreValue& b) {
  if (a.index() != b.index()) return false;
  if (const float* fa = std::get_if<float>(&a)) {
    return std::bit_cast<uint32_t>(*fa) == std::bit_cast<uint32_t>(std::get<float>(b));
  }
  return a == b;
}

std::string columnText(sqlite3_stmt* stmt, int col) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
  const int bytes = sqlite3_column_bytes(stmt, col);
  return text ? std::string(text, static_cast<size_t>(bytes)) : std::string();
}

std::string timeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
  return buf;
}

const char* const kSideSuffixes[] = {"-wal", "-shm", "-journal"};

std::filesystem::path withSuffix(const std::filesystem::path& p, const std::string& suffix) {
  std::filesystem::path out = p;
  out += suffix;
  return out;
}

bool existsAny(const std::filesystem::path& base) {
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(base, ec))) return true;
  for (const char* s : kSideSuffixes) {
    if (std::filesystem::exists(std::filesystem::symlink_status(withSuffix(base, s), ec))) return true;
  }
  return false;
}

}  // namespace

KeyValueStore::KeyValueStore(const std::filesystem::path& file, Log& log) : file_(file), log_(log) {
  try {
    openConnection();
    std::string reason;
    Check state = inspect(reason);
    if (state == Check::Bad) {
      moveAside(reason);
      openConnection();
      state = inspect(reason);
      if (state != Check::Fresh) fail("file reappeared after being moved aside");
    }
    if (state == Check::Fresh) createSchema();
    configure();
    prepareStatements();
  } catch (...) {
    closeConnection();
    throw;
  }
}

KeyValueStore::~KeyValueStore() {
  try {
    commit();
  } catch (const std::exception& e) {
    log_.write(std::string("store: unsaved changes lost: ") + e.what());
  }
  closeConnection();
}

void KeyValueStore::fail(const std::string& what) const {
  throw StoreError("store " + file_.string() + ": " + what);
}

void KeyValueStore::openConnection() {
  closeConnection();
  const int rc = sqlite3_open_v2(file_.c_str(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    closeConnection();
    fail("cannot open: " + msg);
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 1000);
  // While the file is being judged, closing must not checkpoint a WAL into it:
  // a file we end up setting aside keeps its bytes.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  if (sqlite3_db_readonly(db_, "main") == 1) fail("cannot open for writing");
}

void KeyValueStore::closeConnection() {
  for (sqlite3_stmt** s : {&begin_, &commit_, &rollback_, &upsert_, &erase_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

KeyValueStore::Check KeyValueStore::inspect(std::string& reason) {
  // Returns true when the query failed in a way that means a bad file;
  // other failures throw.
  auto broken = [&](const Query& q) {
    if (q.rc() == SQLITE_OK || q.rc() == SQLITE_ROW || q.rc() == SQLITE_DONE) return false;
    if (!isDamage(q.rc())) fail(sqlite3_errmsg(db_));
    reason = sqlite3_errmsg(db_);
    return true;
  };
  auto pragmaInt = [&](const char* sql, int64_t& out) {
    Query q(db_, sql);
    if (!q.row()) {
      if (!broken(q)) reason = std::string("no result from ") + sql;
      return false;
    }
    out = sqlite3_column_int64(q.get(), 0);
    return true;
  };

  int64_t pages = 0;
  if (!pragmaInt("PRAGMA page_count", pages)) return Check::Bad;
  if (pages == 0) return Check::Fresh;

  int64_t appId = 0, version = 0;
  if (!pragmaInt("PRAGMA application_id", appId)) return Check::Bad;
  if (appId != kApplicationId) {
    reason = "application_id " + std::to_string(appId) + " is not ours";
    return Check::Bad;
  }
  if (!pragmaInt("PRAGMA user_version", version)) return Check::Bad;
  if (version != kSchemaVersion) {
    reason = "schema version " + std::to_string(version) + " is not " + std::to_string(kSchemaVersion);
    return Check::Bad;
  }

  {
    Query check(db_, "PRAGMA integrity_check");
    if (!check.row()) {
      if (!broken(check)) reason = "integrity_check returned nothing";
      return Check::Bad;
    }
    const std::string verdict = columnText(check.get(), 0);
    if (verdict != "ok") {
      reason = "integrity_check: " + verdict;
      return Check::Bad;
    }
  }

  Query rows(db_, "SELECT key, kind, value FROM kv");
  if (rows.rc() == SQLITE_ERROR) {
    reason = std::string("unexpected schema: ") + sqlite3_errmsg(db_);
    return Check::Bad;
  }
  if (broken(rows)) return Check::Bad;
  std::unordered_map<std::string, StoreValue> loaded;
  while (rows.row()) {
    sqlite3_stmt* s = rows.get();
    std::string key = columnText(s, 0);
    const int64_t kind = sqlite3_column_int64(s, 1);
    const int type = sqlite3_column_type(s, 2);
    bool valid = false;
    if (kind == kInt && type == SQLITE_INTEGER) {
      const int64_t v = sqlite3_column_int64(s, 2);
      if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
        loaded.emplace(std::move(key), static_cast<int32_t>(v));
        valid = true;
      }
    } else if (kind == kFloat && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
      loaded.emplace(std::move(key), static_cast<float>(sqlite3_column_double(s, 2)));
      valid = true;
    } else if (kind == kFloat && type == SQLITE_NULL) {
      // SQLite stores NaN as NULL.
      loaded.emplace(std::move(key), std::numeric_limits<float>::quiet_NaN());
      valid = true;
    } else if (kind == kString && type == SQLITE_TEXT) {
      loaded.emplace(std::move(key), columnText(s, 2));
      valid = true;
    }
    if (!valid) {
      reason = "malformed row for key '" + columnText(s, 0) + "'";
      return Check::Bad;
    }
  }
  if (!rows.finished()) {
    if (!broken(rows)) fail(sqlite3_errmsg(db_));
    return Check::Bad;
  }
  cache_ = std::move(loaded);
  return Check::Ok;
}

void KeyValueStore::createSchema() {
  // One transaction, so a crash leaves either an empty file or a whole store.
  const std::string sql = std::string("BEGIN IMMEDIATE; ") + kCreateTable + "; PRAGMA application_id = " +
                          std::to_string(kApplicationId) + "; PRAGMA user_version = " +
                          std::to_string(kSchemaVersion) + "; COMMIT;";
  char* err = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : sqlite3_errmsg(db_);
    sqlite3_free(err);
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    fail("cannot create: " + msg);
  }
}

void KeyValueStore::configure() {
  {
    Query mode(db_, "PRAGMA journal_mode = WAL");
    if (!mode.row()) fail(std::string("cannot set WAL mode: ") + sqlite3_errmsg(db_));
    const std::string got = columnText(mode.get(), 0);
    if (got != "wal") fail("journal mode is " + got + ", not wal");
  }
  char* err = nullptr;
  if (sqlite3_exec(db_, "PRAGMA synchronous = NORMAL", nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : sqlite3_errmsg(db_);
    sqlite3_free(err);
    fail("cannot set synchronous: " + msg);
  }
  // The file is ours now: fold the WAL back in when the store closes.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
}

void KeyValueStore::prepareStatements() {
  auto prepare = [&](const char* sql, sqlite3_stmt*& out) {
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &out, nullptr) != SQLITE_OK) {
      fail(std::string("cannot prepare statement: ") + sqlite3_errmsg(db_));
    }
  };
  prepare("BEGIN IMMEDIATE", begin_);
  prepare("COMMIT", commit_);
  prepare("ROLLBACK", rollback_);
  prepare(
      "INSERT INTO kv (key, kind, value) VALUES (?1, ?2, ?3) "
      "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
      upsert_);
  prepare("DELETE FROM kv WHERE key = ?1", erase_);
}

void KeyValueStore::moveAside(const std::string& reason) {
  closeConnection();
  const std::string base = file_.string() + ".corrupt-" + timeStamp();
  std::filesystem::path target = base;
  for (int n = 2; existsAny(target); ++n) target = base + "-" + std::to_string(n);

  std::error_code ec;
  std::filesystem::rename(file_, target, ec);
  if (ec) fail("cannot move unreadable file to " + target.string() + ": " + ec.message());
  // Side files go with it: a stale WAL left behind would be replayed into the
  // new store.
  for (const char* s : kSideSuffixes) {
    const auto side = withSuffix(file_, s);
    if (!std::filesystem::exists(std::filesystem::symlink_status(side, ec))) continue;
    std::filesystem::rename(side, withSuffix(target, s), ec);
    if (ec) fail("cannot move " + side.string() + " aside: " + ec.message());
  }
  setAside_ = target;
  log_.write("store " + file_.string() + " is unreadable (" + reason + "); moved it to " +
             target.string() + " and started a new store");
}

std::optional<StoreValue> KeyValueStore::get(const std::string& key) const {
  auto it = cache_.find(key);
  if (it == cache_.end()) return std::nullopt;
  return it->second;
}

int32_t KeyValueStore::getInt(const std::string& key, int32_t fallback) const {
  auto it = cache_.find(key);
  if (it == cache_.end()) return fallback;
  const int32_t* v = std::get_if<int32_t>(&it->second);
  return v ? *v : fallback;
}

float KeyValueStore::getFloat(const std::string& key, float fallback) const {
  auto it = cache_.find(key);
  if (it == cache_.end()) return fallback;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : fallback;
}

std::string KeyValueStore::getString(const std::string& key, const std::string& fallback) const {
  auto it = cache_.find(key);
  if (it == cache_.end()) return fallback;
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : fallback;
}

bool KeyValueStore::has(const std::string& key) const { return cache_.count(key) != 0; }

void KeyValueStore::setInt(const std::string& key, int32_t v) { put(key, v); }
void KeyValueStore::setFloat(const std::string& key, float v) { put(key, v); }
void KeyValueStore::setString(const std::string& key, const std::string& v) { put(key, v); }

void KeyValueStore::put(const std::string& key, StoreValue v) {
  auto it = cache_.find(key);
  if (it == cache_.end() || !sameValue(it->second, v)) {
    cache_.insert_or_assign(key, v);
    pending_.insert_or_assign(key, v);
  }
  notify(key, v);
}

void KeyValueStore::remove(const std::string& key) {
  // The cache holds every row, so a key missing from it is not in the file.
  if (cache_.erase(key) != 0) pending_.insert_or_assign(key, std::nullopt);
  notify(key, std::nullopt);
}

void KeyValueStore::notify(const std::string& key, const std::optional<StoreValue>& v) {
  if (onChange) onChange(key, v);
}

void KeyValueStore::setBusyTimeout(int milliseconds) { sqlite3_busy_timeout(db_, milliseconds); }

void KeyValueStore::commit() {
  if (pending_.empty()) return;

  auto run = [&](sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    std::string msg = rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(db_);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_DONE ? std::string() : (msg.empty() ? std::string("unknown error") : msg);
  };
  auto rollBackAndThrow = [&](const std::string& msg) {
    if (!sqlite3_get_autocommit(db_)) run(rollback_);
    fail("commit failed: " + msg);
  };

  std::string err = run(begin_);
  if (!err.empty()) rollBackAndThrow(err);
  for (const auto& [key, value] : pending_) {
    sqlite3_stmt* stmt = value ? upsert_ : erase_;
    sqlite3_bind_text64(stmt, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (value) {
      if (const int32_t* i = std::get_if<int32_t>(&*value)) {
        sqlite3_bind_int(stmt, 2, kInt);
        sqlite3_bind_int(stmt, 3, *i);
      } else if (const float* f = std::get_if<float>(&*value)) {
        sqlite3_bind_int(stmt, 2, kFloat);
        sqlite3_bind_double(stmt, 3, static_cast<double>(*f));
      } else {
        const std::string& s = std::get<std::string>(*value);
        sqlite3_bind_int(stmt, 2, kString);
        sqlite3_bind_text64(stmt, 3, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
      }
    }
    err = run(stmt);
    if (!err.empty()) rollBackAndThrow(err);
  }
  err = run(commit_);
  if (!err.empty()) rollBackAndThrow(err);
  pending_.clear();
}

}  // namespace lw
