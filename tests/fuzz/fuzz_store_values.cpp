// Bytes as rows of the store's table, and as values written through it.
//
// Input: records of [kind:int8][type:u8][key length:u8][key][payload], the
// payload 8 bytes for an integer or a real, [length:u8][bytes] for text and
// blobs, nothing for null. The rows go into a store file as SQLite holds
// them; opening it must decode each the documented way (kind 0 a 32-bit
// integer, kind 1 a real or integer read as a float, NULL a NaN, kind 2
// text); when a row is none of these the file is moved aside and the new
// store keeps every other row. Then the same
// records are written through the store as ints, floats and strings, and
// must read back bit for bit after the store is closed and opened again.
#include <sqlite3.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>

#include "engine/automation/script.hpp"
#include "engine/log.hpp"
#include "engine/services/kv_store.hpp"
#include "engine/services/store_format.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

struct Record {
  std::int64_t kind = 0;
  int type = SQLITE_NULL;
  std::string key;
  std::int64_t integer = 0;
  double real = 0;
  std::string bytes;
};

class Reader {
 public:
  Reader(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
  bool more() const { return at_ < n_; }
  std::uint8_t byte() { return at_ < n_ ? d_[at_++] : 0; }
  std::string chunk(std::size_t len) {
    len = std::min(len, n_ - at_);
    std::string s(reinterpret_cast<const char*>(d_ + at_), len);
    at_ += len;
    return s;
  }
  std::uint64_t word() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t{byte()} << (8 * i);
    return v;
  }

 private:
  const std::uint8_t* d_;
  std::size_t n_;
  std::size_t at_ = 0;
};

std::vector<Record> records(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  std::vector<Record> out;
  while (in.more() && out.size() < 64) {
    Record r;
    r.kind = static_cast<std::int8_t>(in.byte());
    const int types[] = {SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL};
    r.type = types[in.byte() % 5];
    r.key = in.chunk(in.byte());
    if (r.type == SQLITE_INTEGER) r.integer = static_cast<std::int64_t>(in.word());
    if (r.type == SQLITE_FLOAT) r.real = std::bit_cast<double>(in.word());
    if (r.type == SQLITE_TEXT || r.type == SQLITE_BLOB) r.bytes = in.chunk(in.byte());
    out.push_back(std::move(r));
  }
  return out;
}

void sql(sqlite3* db, const char* text) {
  char* err = nullptr;
  if (sqlite3_exec(db, text, nullptr, nullptr, &err) != SQLITE_OK) {
    const std::string msg = err ? err : "?";
    sqlite3_free(err);
    fuzz::finding(std::string("cannot set up the file: ") + msg);
  }
}

// Writes the rows the way the store lays out its file; the last row of a key
// wins. Returns the rows as they are in the file.
std::map<std::string, Record> writeRows(const std::filesystem::path& file, const std::vector<Record>& rows) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) fuzz::finding("cannot create the file");
  sql(db, "PRAGMA journal_mode = WAL");
  sql(db, "BEGIN");
  sql(db, "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID");
  sql(db, ("PRAGMA application_id = " + std::to_string(lw::KeyValueStore::kApplicationId)).c_str());
  sql(db, ("PRAGMA user_version = " + std::to_string(lw::KeyValueStore::kSchemaVersion)).c_str());
  sqlite3_stmt* put = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv (key, kind, value) VALUES (?1, ?2, ?3)", -1, &put, nullptr);
  std::map<std::string, Record> kept;
  for (const Record& r : rows) {
    sqlite3_bind_text64(put, 1, r.key.data(), r.key.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    sqlite3_bind_int64(put, 2, r.kind);
    Record stored = r;
    switch (r.type) {
      case SQLITE_INTEGER: sqlite3_bind_int64(put, 3, r.integer); break;
      case SQLITE_FLOAT:
        sqlite3_bind_double(put, 3, r.real);
        if (std::isnan(r.real)) stored.type = SQLITE_NULL;  // SQLite keeps NaN as NULL
        break;
      case SQLITE_TEXT: sqlite3_bind_text64(put, 3, r.bytes.data(), r.bytes.size(), SQLITE_TRANSIENT, SQLITE_UTF8); break;
      case SQLITE_BLOB: sqlite3_bind_blob64(put, 3, r.bytes.data(), r.bytes.size(), SQLITE_TRANSIENT); break;
      default: sqlite3_bind_null(put, 3);
    }
    if (sqlite3_step(put) != SQLITE_DONE) fuzz::finding(std::string("cannot write a row: ") + sqlite3_errmsg(db));
    sqlite3_reset(put);
    kept.insert_or_assign(r.key, stored);
  }
  sqlite3_finalize(put);
  sql(db, "COMMIT");
  sqlite3_close(db);
  return kept;
}

// What a row decodes to; nullopt for a row no store holds.
std::optional<lw::StoreValue> decoded(const Record& r, bool& checkValue) {
  checkValue = true;
  if (r.kind == 0 && r.type == SQLITE_INTEGER) {
    if (r.integer < INT32_MIN || r.integer > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(r.integer);
  }
  if (r.kind == 1 && r.type == SQLITE_INTEGER) {
    return static_cast<float>(r.integer);  // the nearest float
  }
  if (r.kind == 1 && r.type == SQLITE_FLOAT) {
    checkValue = std::fabs(r.real) <= FLT_MAX;
    return checkValue ? static_cast<float>(r.real) : 0.f;
  }
  if (r.kind == 1 && r.type == SQLITE_NULL) return std::numeric_limits<float>::quiet_NaN();
  if (r.kind == 2 && r.type == SQLITE_TEXT) return r.bytes;
  return std::nullopt;
}

bool same(const lw::StoreValue& a, const lw::StoreValue& b) {
  if (a.index() != b.index()) return false;
  if (const float* fa = std::get_if<float>(&a)) {
    const float fb = std::get<float>(b);
    return (std::isnan(*fa) && std::isnan(fb)) || std::bit_cast<std::uint32_t>(*fa) == std::bit_cast<std::uint32_t>(fb);
  }
  return a == b;
}

// The form `get store` prints reads back as the same value.
void checkFormat(const lw::StoreValue& v) {
  const std::string shown = lw::formatStoreValue(v);
  if (const auto* i = std::get_if<std::int32_t>(&v)) {
    long long n = 0;
    fuzz::require(lw::parseScriptInt(shown, n) && n == *i, "an int printed as " + shown);
  } else if (const auto* f = std::get_if<float>(&v)) {
    fuzz::require(shown.find_first_of(".eEn") != std::string::npos, "a float printed like an int: " + shown);
    if (std::isfinite(*f)) fuzz::require(std::strtof(shown.c_str(), nullptr) == *f, "a float printed as " + shown);
  } else {
    const std::string& s = std::get<std::string>(v);
    if (s.find_first_of("\r\n") != std::string::npos) return;
    const auto line = lw::tokenizeScriptLine("x " + shown, 1);
    fuzz::require(line && line->argc() == 1 && line->arg(0).quoted && line->arg(0).text == s,
                  "a text printed as " + shown + " reads back otherwise");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path dir = fuzz::scratch() / "store";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "progress.db";
  const std::vector<Record> rows = records(data, size);
  const std::map<std::string, Record> inFile = writeRows(file, rows);
  lw::Log log;

  bool allValid = true;
  for (const auto& [key, r] : inFile) {
    bool check = false;
    allValid = allValid && decoded(r, check).has_value();
  }
  {
    lw::KeyValueStore store(file, log);
    fuzz::require(store.setAside().has_value() == !allValid,
                  allValid ? "a store of valid rows was moved aside" : "a store with a bad row was kept");
    // A store set aside for a bad row starts again with every other row.
    for (const auto& [key, r] : inFile) {
      bool check = false;
      const auto value = decoded(r, check);
      const auto got = store.get(key);
      if (!value) {
        fuzz::require(!got, "the malformed row " + key + " was kept");
        continue;
      }
      const lw::StoreValue want = *value;
      fuzz::require(got.has_value(), "row " + key + " did not load");
      if (check) fuzz::require(same(*got, want), "row " + key + " loaded as " + lw::formatStoreValue(*got));
      checkFormat(*got);
    }
    // The same records written through the store.
    for (const Record& r : rows) {
      const std::uint64_t bits = r.type == SQLITE_FLOAT ? std::bit_cast<std::uint64_t>(r.real)
                                                        : static_cast<std::uint64_t>(r.integer);
      switch (static_cast<std::uint64_t>(r.kind) % 3) {
        case 0: store.setInt(r.key, static_cast<std::int32_t>(bits)); break;
        case 1: store.setFloat(r.key, std::bit_cast<float>(static_cast<std::uint32_t>(bits))); break;
        default: store.setString(r.key, r.bytes);
      }
    }
    store.commit();
  }
  std::map<std::string, lw::StoreValue> written;
  for (const Record& r : rows) {
    const std::uint64_t bits =
        r.type == SQLITE_FLOAT ? std::bit_cast<std::uint64_t>(r.real) : static_cast<std::uint64_t>(r.integer);
    switch (static_cast<std::uint64_t>(r.kind) % 3) {
      case 0: written.insert_or_assign(r.key, static_cast<std::int32_t>(bits)); break;
      case 1: written.insert_or_assign(r.key, std::bit_cast<float>(static_cast<std::uint32_t>(bits))); break;
      default: written.insert_or_assign(r.key, r.bytes);
    }
  }
  lw::KeyValueStore again(file, log);
  fuzz::require(!again.setAside(), "a store written through the API was moved aside");
  for (const auto& [key, want] : written) {
    const auto got = again.get(key);
    fuzz::require(got && same(*got, want),
                  "wrote " + lw::formatStoreValue(want) + " to " + key + ", read back " +
                      (got ? lw::formatStoreValue(*got) : std::string("nothing")));
  }
  return 0;
}
