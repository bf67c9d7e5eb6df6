/*
 * Keeps typed values by key in an SQLite file, with the rows mirrored in a cache that answers the
 * reads. Opening inspects the file: a whole one fills the cache, while a damaged or foreign one is
 * moved aside and replaced by a new store, into which rows salvaged from our own format are put
 * back. Writes change the cache and queue in pending_, and reach the file in commit() as one
 * transaction. When SQLite stops at damage, RawPages and TreeWalk read the b-tree pages directly.
 * The schema must exist before statements are prepared, and those before any commit.
 */
#include "engine/services/kv_store.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <system_error>

#include "engine/services/store_format.hpp"

namespace lw {
namespace {

// These numbers are stored in the kind column, so changing one would make existing rows malformed
// or misread.
enum Kind : int { kInt = 0, kFloat = 1, kString = 2 };

// WITHOUT ROWID stores the table as an index b-tree whose records hold key, kind and value, which
// is the layout TreeWalk expects. The value column has no declared type, so SQLite keeps what was
// bound: the text "12" stays text.
constexpr const char* kCreateTable =
    "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) "
    "WITHOUT ROWID";

// Owns a statement used once while opening.
class Query {
 public:
  // If this fails, stmt_ stays null and rc_ holds the error; finalizing a null statement does
  // nothing.
  Query(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Query() { sqlite3_finalize(stmt_); }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  // SQLITE_OK once prepared, then the last step's result.
  int rc() const { return rc_; }
  bool row() {
    // After the end or an error the statement is not stepped again, so rc_ still shows how the
    // query ended.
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
  // The low byte is the primary code: SQLITE_IOERR_READ is 266, and 266 & 0xff is 10,
  // SQLITE_IOERR. Of the I/O errors, just the failed and short reads count as damage; others must
  // not cause a file to be set aside.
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

// A failed write, in the player's terms. `sysErrno` is the failed system
// call's errno, when there was one.
StoreError::Cause causeOf(int rc, int sysErrno) {
  switch (rc & 0xff) {
    case SQLITE_FULL:
      return StoreError::Cause::DiskFull;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH:
      return StoreError::Cause::NoAccess;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return StoreError::Cause::Busy;
    case SQLITE_IOERR:
      // An I/O error alone does not tell a full disk from missing rights, so the errno decides.
      if (sysErrno == ENOSPC || sysErrno == EDQUOT) return StoreError::Cause::DiskFull;
      if (sysErrno == EACCES || sysErrno == EPERM || sysErrno == EROFS) return StoreError::Cause::NoAccess;
      return StoreError::Cause::Other;
    default:
      return StoreError::Cause::Other;
  }
}

bool sameValue(const StoreValue& a, const StoreValue& b) {
  if (a.index() != b.index()) return false;
  if (const float* fa = std::get_if<float>(&a)) {
    // Compared by bits, so that a NaN equals itself and is not queued again on each put(), while
    // 0.0 and -0.0 count as different.
    return std::bit_cast<uint32_t>(*fa) == std::bit_cast<uint32_t>(std::get<float>(b));
  }
  return a == b;
}

std::string columnText(sqlite3_stmt* stmt, int col) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
  // Asked after the text call, so that it gives the length of the UTF-8 form. Using the length
  // also keeps any zero bytes inside the text.
  const int bytes = sqlite3_column_bytes(stmt, col);
  return text ? std::string(text, static_cast<size_t>(bytes)) : std::string();
}

// A column of a row as stored: SQLite's type for it and its content.
struct Column {
  int type = SQLITE_NULL;
  int64_t i = 0;
  double d = 0.0;
  std::string text;
};
struct RawRow {
  Column key, kind, value;
};

Column columnOf(sqlite3_stmt* s, int col) {
  Column c;
  // The type is read first, because the conversions made by the calls below can leave it
  // undefined.
  c.type = sqlite3_column_type(s, col);
  c.i = sqlite3_column_int64(s, col);
  c.d = sqlite3_column_double(s, col);
  if (c.type == SQLITE_TEXT || c.type == SQLITE_BLOB) c.text = columnText(s, col);
  return c;
}

// The value of a kv row, or nullopt when the row is malformed.
std::optional<StoreValue> valueOf(const RawRow& r) {
  if (r.key.type != SQLITE_TEXT || r.kind.type != SQLITE_INTEGER) return std::nullopt;
  const Column& v = r.value;
  if (r.kind.i == kInt && v.type == SQLITE_INTEGER) {
    // SQLite integers have 64 bits: 2147483648 makes the row malformed instead of wrapping to a
    // negative number.
    if (v.i < std::numeric_limits<int32_t>::min() || v.i > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(v.i);
  }
  if (r.kind.i == kFloat && v.type == SQLITE_FLOAT) return static_cast<float>(v.d);
  // An integer in a float row is accepted, so a stored 3 reads as 3.0f.
  if (r.kind.i == kFloat && v.type == SQLITE_INTEGER) return static_cast<float>(v.i);
  // SQLite stores NaN as NULL.
  if (r.kind.i == kFloat && v.type == SQLITE_NULL) return std::numeric_limits<float>::quiet_NaN();
  if (r.kind.i == kString && v.type == SQLITE_TEXT) return v.text;
  return std::nullopt;
}

// ---- Reading a damaged file's pages directly ----
// SQLite gives up on a b-tree at its first bad page; these follow the file
// format (sqlite.org/fileformat.html) to every page that is still sound.

using Bytes = std::vector<uint8_t>;

// Numbers in the file are big-endian: the bytes 0x10 0x00 give 4096.
uint32_t be16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
uint32_t be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

Bytes readFile(const std::filesystem::path& file) {
  // A file that is missing or cannot be opened gives an empty result, which the callers turn down
  // as too short.
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads a varint; returns its length, 0 when it runs past `end`.
int varint(const uint8_t* p, const uint8_t* end, uint64_t& v) {
  v = 0;
  for (int i = 0; i < 9; ++i) {
    if (p + i >= end) return 0;
    // The first eight bytes carry 7 bits each and the ninth all 8, which makes 64. A shorter one
    // ends at a byte with its top bit clear: 0x81 0x00 is 1 << 7 | 0 = 128.
    if (i == 8) {
      v = v << 8 | p[i];
      return 9;
    }
    v = v << 7 | (p[i] & 0x7f);
    if (!(p[i] & 0x80)) return i + 1;
  }
  return 0;
}

// The pages of a database file as SQLite would see them: committed frames of
// its WAL over the main file.
class RawPages {
 public:
  explicit RawPages(const std::filesystem::path& file) : db_(readFile(file)) {
    static const char kMagic[] = "SQLite format 3";
    // The 16 bytes compared include the terminating zero. Any early return here leaves pageSize_
    // at 0, so ok() is false and page() gives nullptr.
    if (db_.size() < 100 || !std::equal(kMagic, kMagic + 16, db_.begin())) return;
    uint32_t size = be16(&db_[16]);
    // 65536 does not fit the two-byte field, so the format writes it as 1.
    if (size == 1) size = 65536;
    // Our stores are UTF-8 (1; 0 before anything was written).
    if (size < 512 || size > 65536 || (size & (size - 1)) != 0 || be32(&db_[56]) > 1) return;
    // Byte 20 is the space reserved at the end of each page. The format requires at least 480
    // usable bytes, and the payload arithmetic in TreeWalk relies on a sensible minimum.
    if (size - db_[20] < 480) return;
    pageSize_ = size;
    usable_ = size - db_[20];
    std::filesystem::path wal = file;
    wal += "-wal";
    // Comes last because the WAL is checked against pageSize_ and cut into frames by it.
    readWal(wal);
  }

  bool ok() const { return pageSize_ != 0; }
  uint32_t usable() const { return usable_; }
  uint64_t bytes() const { return db_.size() + wal_.size(); }
  uint32_t count() const {
    uint32_t n = ok() ? static_cast<uint32_t>(db_.size() / pageSize_) : 0;
    // The map is ordered, so its last key is the highest page number. The WAL can hold pages past
    // the end of the main file that were not copied there yet.
    if (!walFrames_.empty()) n = std::max(n, walFrames_.rbegin()->first);
    return n;
  }
  // Page n, or nullptr when neither file holds all of it.
  const uint8_t* page(uint32_t n) const {
    if (n == 0 || !ok()) return nullptr;
    // A committed WAL frame is newer than the same page in the main file, so it wins.
    if (auto it = walFrames_.find(n); it != walFrames_.end()) return wal_.data() + it->second;
    // Pages count from 1: with 4096-byte pages, page 3 starts at byte 8192. Widening first keeps
    // large files from overflowing 32 bits.
    const uint64_t at = static_cast<uint64_t>(n - 1) * pageSize_;
    return at + pageSize_ <= db_.size() ? db_.data() + at : nullptr;
  }

 private:
  void readWal(const std::filesystem::path& file) {
    wal_ = readFile(file);
    if (wal_.size() < 32) return;
    const uint8_t* h = wal_.data();
    // The lowest bit of the magic number tells the byte order of the checksum words, so both forms
    // are accepted here.
    if ((be32(h) & ~1u) != 0x377f0682u || be32(h + 8) != pageSize_) return;
    const bool bigEndian = (be32(h) & 1u) != 0;
    uint32_t s0 = 0, s1 = 0;
    // The sums run on from the header through each frame and are not reset. A frame therefore
    // matches only if everything before it was intact as well, and the first mismatch ends the
    // reading.
    auto sum = [&](const uint8_t* p, size_t n) {
      for (size_t i = 0; i + 8 <= n; i += 8) {
        auto word = [&](const uint8_t* w) {
          return bigEndian ? be32(w) : static_cast<uint32_t>(w[3]) << 24 | static_cast<uint32_t>(w[2]) << 16 |
                                           static_cast<uint32_t>(w[1]) << 8 | w[0];
        };
        s0 += word(p + i) + s1;
        s1 += word(p + i + 4) + s0;
      }
    };
    sum(h, 24);
    if (s0 != be32(h + 24) || s1 != be32(h + 28)) return;
    std::map<uint32_t, size_t> uncommitted;
    // A frame is a 24-byte header and one page. With 4096-byte pages, frames start at 32, 4152,
    // 8272 and so on; a frame cut off at the end is not looked at.
    for (size_t at = 32; at + 24 + pageSize_ <= wal_.size(); at += 24 + pageSize_) {
      const uint8_t* f = h + at;
      // The salts must equal those in the WAL header. Frames left from an earlier use of the WAL
      // file carry other salts and end the valid part.
      if (be32(f + 8) != be32(h + 16) || be32(f + 12) != be32(h + 20)) break;
      // The checksum covers the first 8 bytes of the frame header and the page, not the salts or
      // the stored sums.
      sum(f, 8);
      sum(f + 24, pageSize_);
      if (s0 != be32(f + 16) || s1 != be32(f + 20)) break;
      uncommitted[be32(f)] = at + 24;
      // A nonzero size field marks the last frame of a transaction. Its pages become visible
      // together; frames after the last such mark stay in `uncommitted` and are ignored. A later
      // copy of a page replaces an earlier one.
      if (be32(f + 4) != 0) {
        for (const auto& [n, offset] : uncommitted) walFrames_[n] = offset;
        uncommitted.clear();
      }
    }
  }

  Bytes db_, wal_;
  uint32_t pageSize_ = 0, usable_ = 0;
  std::map<uint32_t, size_t> walFrames_;
};

// Decodes the first `most` columns of a record; false when it is not one.
bool decodeRecord(const Bytes& rec, size_t most, std::vector<Column>& cols) {
  const uint8_t* p = rec.data();
  const uint8_t* end = p + rec.size();
  uint64_t headerSize = 0;
  const int n = varint(p, end, headerSize);
  // The header size counts its own varint too, so the column types run from p + n to p +
  // headerSize and the values start there.
  if (n == 0 || headerSize > rec.size()) return false;
  const uint8_t* types = p + n;
  const uint8_t* body = p + headerSize;
  cols.clear();
  while (types < p + headerSize && cols.size() < most) {
    uint64_t t = 0;
    const int len = varint(types, p + headerSize, t);
    // Types 10 and 11 are reserved by the format and do not belong in a file.
    if (len == 0 || t == 10 || t == 11) return false;
    types += len;
    Column& c = cols.emplace_back();
    // Indexed by column type: types 1 to 4 match their size, but 5 takes 6 bytes and 6 takes 8.
    static const int kIntBytes[] = {0, 1, 2, 3, 4, 6, 8};
    if (t == 0) {
      c.type = SQLITE_NULL;
    } else if (t == 8 || t == 9) {
      // Types 8 and 9 stand for the integers 0 and 1 themselves and take no bytes in the body.
      c.type = SQLITE_INTEGER;
      c.i = static_cast<int64_t>(t - 8);
    } else if (t <= 7) {
      const int bytes = t == 7 ? 8 : kIntBytes[t];
      if (bytes > end - body) return false;
      // Starting from all ones extends the sign of a negative integer: the single byte 0xFE
      // becomes -2. A double is taken as plain bits.
      uint64_t v = t != 7 && (body[0] & 0x80) ? ~uint64_t{0} : 0;
      for (int i = 0; i < bytes; ++i) v = v << 8 | body[i];
      body += bytes;
      c.type = t == 7 ? SQLITE_FLOAT : SQLITE_INTEGER;
      c.i = static_cast<int64_t>(v);
      if (t == 7) c.d = std::bit_cast<double>(v);
    } else {
      // From 12 upwards the type holds the length, with odd types for text: type 23 is text of (23
      // - 12) / 2 = 5 bytes.
      const uint64_t bytes = (t - 12) / 2;
      if (bytes > static_cast<uint64_t>(end - body)) return false;
      c.type = t % 2 ? SQLITE_TEXT : SQLITE_BLOB;
      c.text.assign(reinterpret_cast<const char*>(body), static_cast<size_t>(bytes));
      body += bytes;
    }
  }
  // A record with fewer than `most` columns also ends here, so callers check cols.size().
  return true;
}

// Every row of the kv b-tree on pages that are still sound, and where the
// rest must have been.
class TreeWalk {
 public:
  using Range = std::pair<std::optional<std::string>, std::optional<std::string>>;

  // Keeps a reference, so the pages must outlive the walk.
  explicit TreeWalk(const RawPages& pages) : pages_(pages) {}

  // Root page of table `name` from the schema on page 1; 0 when unreadable.
  uint32_t rootOf(const std::string& name) {
    uint32_t root = 0;
    schema(1, 0, name, root);
    return root;
  }

  // The root covers the whole key range, hence no bound on either side.
  void walk(uint32_t root) { index(root, std::nullopt, std::nullopt, 0); }

  using Row = std::pair<std::string, std::optional<StoreValue>>;  // nullopt: malformed
  std::vector<Row> rows;
  // Key ranges that could not be read, without their end points. An unset end means the range is
  // open on that side.
  std::vector<Range> lost;

 private:
  // Limits the recursion when damaged child pointers lead through many pages.
  static constexpr int kMaxDepth = 24;

  // A cell's payload, overflow pages and all; `tableLeaf` picks the format's
  // limit on how much of it stays on the page.
  bool payload(const uint8_t* p, const uint8_t* end, bool tableLeaf, Bytes& out) const {
    uint64_t size = 0;
    const int n = varint(p, end, size);
    // A payload larger than both files together cannot be real; refusing it here avoids a huge
    // allocation for a damaged length.
    if (n == 0 || size > pages_.bytes()) return false;
    p += n;
    // Table leaf cells have a rowid between the size and the payload; index cells do not.
    if (tableLeaf) {
      uint64_t rowid = 0;
      const int r = varint(p, end, rowid);
      if (r == 0) return false;
      p += r;
    }
    const uint64_t u = pages_.usable();
    // With 4096 usable bytes, an index cell keeps at most 1002 bytes on the page and `least` is
    // 489. A payload of 5000 gives k = 489 + 4511 % 4092 = 908, so 908 bytes are local and the
    // other 4092 fill exactly one overflow page.
    const uint64_t most = tableLeaf ? u - 35 : (u - 12) * 64 / 255 - 23;
    const uint64_t least = (u - 12) * 32 / 255 - 23;
    uint64_t local = size;
    if (size > most) {
      const uint64_t k = least + (size - least) % (u - 4);
      local = k <= most ? k : least;
    }
    if (local > static_cast<uint64_t>(end - p)) return false;
    out.assign(p, p + local);
    if (local == size) return true;
    // When the payload spills over, the number of the first overflow page follows the local part
    // in 4 bytes.
    if (end - p - static_cast<std::ptrdiff_t>(local) < 4) return false;
    uint32_t next = be32(p + local);
    // Each round adds at least one byte and `size` is bounded above, so even a chain that loops
    // back on itself comes to an end.
    while (out.size() < size) {
      const uint8_t* page = pages_.page(next);
      if (!page) return false;
      const uint64_t take = std::min<uint64_t>(u - 4, size - out.size());
      // An overflow page starts with the number of the next one; its content begins after those 4
      // bytes.
      out.insert(out.end(), page + 4, page + 4 + take);
      next = be32(page);
    }
    return true;
  }

  // The page's header and cell pointers, checked; nullptr when unusable.
  const uint8_t* header(uint32_t n, int depth, uint8_t interior, uint8_t leaf, uint32_t& cells) {
    const uint8_t* page = pages_.page(n);
    // A page is accepted once. A second pointer to it, as in a damaged tree with a cycle, is
    // treated as an unusable page.
    if (!page || depth > kMaxDepth || !visited_.insert(n).second) return nullptr;
    // Page 1 begins with the 100-byte file header. Cell offsets still count from the start of the
    // page.
    const uint8_t* h = page + (n == 1 ? 100 : 0);
    if (h[0] != interior && h[0] != leaf) return nullptr;
    cells = be16(h + 3);
    // The page header takes 8 bytes on a leaf and 12 on an interior page, then 2 per cell: a leaf
    // with 100 cells needs 208. A damaged count that would run past the page is refused here.
    const uint32_t top = static_cast<uint32_t>(h - page) + (h[0] == leaf ? 8 : 12) + 2 * cells;
    return top <= pages_.usable() ? h : nullptr;
  }

  void schema(uint32_t n, int depth, const std::string& name, uint32_t& root) {
    uint32_t cells = 0;
    // The schema is an ordinary table, so its pages have the table types 0x05 and 0x0D, unlike
    // those of kv.
    const uint8_t* h = header(n, depth, 0x05, 0x0D, cells);
    if (!h) return;
    const uint8_t* page = pages_.page(n);
    const uint8_t* end = page + pages_.usable();
    const bool leaf = h[0] == 0x0D;
    for (uint32_t i = 0; i < cells && !root; ++i) {
      const uint32_t at = be16(h + (leaf ? 8 : 12) + 2 * i);
      // A bad offset costs this one cell; the search goes on with the others.
      if (at + 4 > pages_.usable()) continue;
      // Schema rows: type, name, tbl_name, rootpage, sql.
      Bytes rec;
      std::vector<Column> cols;
      if (!leaf) {
        schema(be32(page + at), depth + 1, name, root);
      } else if (payload(page + at, end, true, rec) && decodeRecord(rec, 4, cols) && cols.size() == 4 &&
                 cols[0].text == "table" && cols[1].text == name && cols[3].type == SQLITE_INTEGER &&
                 cols[3].i > 0 && cols[3].i <= 0xffffffffLL) {
        root = static_cast<uint32_t>(cols[3].i);
      }
    }
    // An interior page has one child more than it has cells; that rightmost child is named in the
    // page header.
    if (!leaf && !root) schema(be32(h + 8), depth + 1, name, root);
  }

  struct Cell {
    // Stays 0 for a cell outside the page. Page 0 does not exist, so index() then records that
    // subtree as lost.
    uint32_t child = 0;
    std::optional<std::string> key;  // unset: the cell could not be read
  };

  // The cells of an index page at `h`; their rows go to `found`.
  std::vector<Cell> cellsOf(uint32_t n, const uint8_t* h, uint32_t count, std::vector<Row>& found) const {
    const uint8_t* page = pages_.page(n);
    const uint8_t* end = page + pages_.usable();
    const bool leaf = h[0] == 0x0A;
    std::vector<Cell> cells(count);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t at = be16(h + (leaf ? 8 : 12) + 2 * i);
      const uint8_t* c = page + at;
      if (at >= pages_.usable() || (!leaf && at + 4 > pages_.usable())) continue;
      if (!leaf) {
        // Read before the payload, so that a cell with a damaged record still leads to its
        // subtree.
        cells[i].child = be32(c);
        c += 4;
      }
      Bytes rec;
      std::vector<Column> cols;
      if (!payload(c, end, false, rec) || !decodeRecord(rec, 3, cols) || cols.empty()) continue;
      cells[i].key = cols[0].text;
      // Interior index cells hold complete rows as well, so rows are gathered at each level and
      // not just from the leaves. A record without all three columns counts as malformed but still
      // gives its key.
      found.emplace_back(cols[0].text, cols.size() == 3 ? valueOf({cols[0], cols[1], cols[2]}) : std::nullopt);
    }
    return cells;
  }

  void index(uint32_t n, const std::optional<std::string>& lo, const std::optional<std::string>& hi, int depth) {
    uint32_t count = 0;
    const uint8_t* h = header(n, depth, 0x02, 0x0A, count);
    if (!h) {
      // The whole subtree is out of reach; the bounds handed down from the parents tell which keys
      // it must have held.
      lost.emplace_back(lo, hi);
      return;
    }
    const bool leaf = h[0] == 0x0A;
    const std::vector<Cell> cells = cellsOf(n, h, count, rows);
    // Each child holds the keys between its neighbours; a cell that could not
    // be read loses the keys between the nearest readable ones.
    auto before = [&](uint32_t i) {
      for (uint32_t j = i; j-- > 0;)
        if (cells[j].key) return cells[j].key;
      return lo;
    };
    auto after = [&](uint32_t i) {
      for (uint32_t j = i; j < count; ++j)
        if (cells[j].key) return cells[j].key;
      return hi;
    };
    for (uint32_t i = 0; i < count; ++i) {
      // With the keys a, unreadable, m, the middle cell adds the range from a to m. after() starts
      // at i + 1 there, while the child below uses after(i), because a readable cell is itself the
      // upper bound of its child.
      if (!cells[i].key) lost.emplace_back(before(i), after(i + 1));
      if (!leaf) index(cells[i].child, before(i), after(i), depth + 1);
    }
    if (!leaf) index(be32(h + 8), before(count), hi, depth + 1);
  }

  bool inLost(const std::string& key) const {
    for (const auto& [lo, hi] : lost)
      if ((!lo || key > *lo) && (!hi || key < *hi)) return true;
    return false;
  }

  // Pages on the free list (as far as it can be followed).
  std::set<uint32_t> freePages() const {
    std::set<uint32_t> free;
    const uint8_t* first = pages_.page(1);
    if (!first) return free;
    // The insert fails on a trunk page already seen, which ends a list that loops.
    for (uint32_t trunk = be32(first + 32); trunk != 0 && free.insert(trunk).second;) {
      const uint8_t* t = pages_.page(trunk);
      if (!t) break;
      // A trunk page holds the next trunk, a count and then the page numbers: with 4096 usable
      // bytes there is room for 1022. The limit keeps a damaged count from reading beyond the
      // page.
      const uint32_t leaves = std::min<uint32_t>(be32(t + 4), (pages_.usable() - 8) / 4);
      for (uint32_t i = 0; i < leaves; ++i) free.insert(be32(t + 8 + 4 * i));
      trunk = be32(t);
    }
    return free;
  }

 public:
  // Rows on pages of the tree that damage above them cut off: every page not
  // reached and not free is read, and rows that fall where rows were lost
  // are kept. Returns how many.
  size_t looseRows() {
    if (lost.empty()) return 0;
    // Free pages may still hold deleted rows, which would otherwise come back to life.
    const std::set<uint32_t> free = freePages();
    const std::set<uint32_t> reached = visited_;
    std::set<std::string> known;
    for (const Row& row : rows) known.insert(row.first);
    size_t added = 0;
    for (uint32_t n = 2; n <= pages_.count(); ++n) {
      uint32_t count = 0;
      // Requires an index page type, so pages of tables and most other content are passed over.
      // The page is judged alone, as its parent is unknown.
      const uint8_t* h = reached.count(n) || free.count(n) ? nullptr : header(n, 0, 0x02, 0x0A, count);
      if (!h) continue;
      std::vector<Row> found;
      cellsOf(n, h, count, found);
      for (Row& row : found) {
        // A key outside the lost ranges has been read in its proper place or was not in the tree,
        // so a copy found here would be stale. For a key found on several loose pages, the first
        // one counts.
        if (!inLost(row.first) || !known.insert(row.first).second) continue;
        rows.push_back(std::move(row));
        ++added;
      }
    }
    return added;
  }

 private:
  const RawPages& pages_;
  std::set<uint32_t> visited_;
};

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
  // symlink_status does not follow links, so a dangling link also counts as a name in use.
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
    Salvage salvage;
    Check state = inspect(reason, salvage);
    if (state == Check::Bad && !salvage.ours) {
      // A file cut short fails before a single page is read, unless SQLite
      // is allowed to read what is there.
      sqlite3_exec(db_, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
      std::string again;
      Salvage second;
      try {
        // The verdict of this second pass is ignored: the file is set aside in any case, and the
        // pass serves to collect rows.
        inspect(again, second);
      } catch (const StoreError& e) {
        // A newer format must still stop the opening here, or the file would be moved aside below.
        // Other errors just mean that nothing more can be salvaged.
        if (e.cause() == StoreError::Cause::NewerFormat) throw;
      }
      if (second.ours) salvage = std::move(second);
    }
    if (state == Check::Ok) cache_ = std::move(salvage.rows);
    if (state == Check::Bad) {
      moveAside(reason);
      // The old name is free now, so this creates an empty file, which inspect() must find Fresh.
      openConnection();
      Salvage none;
      state = inspect(reason, none);
      if (state != Check::Fresh) fail("file reappeared after being moved aside");
    }
    if (state == Check::Fresh) createSchema();
    configure();
    prepareStatements();
    // Runs last because it writes through commit(), which needs the prepared statements and the
    // new table.
    if (state != Check::Ok && salvage.ours) restore(salvage);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the connection is
    // closed here.
    closeConnection();
    throw;
  }
}

KeyValueStore::~KeyValueStore() {
  try {
    // The last chance to write what is pending. An exception must not leave a destructor, so a
    // failure is logged.
    commit();
  } catch (const std::exception& e) {
    log_.write(std::string("store: unsaved changes lost: ") + e.what());
  }
  closeConnection();
}

void KeyValueStore::fail(const std::string& what, StoreError::Cause cause) const {
  // Does not return, so the code after a call can rely on its check having passed.
  throw StoreError("store " + file_.string() + ": " + what, cause);
}

void KeyValueStore::openConnection() {
  closeConnection();
  const int rc = sqlite3_open_v2(file_.c_str(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  if (rc != SQLITE_OK) {
    // SQLite can hand back a connection even when opening fails; its message has to be copied
    // before the connection is closed.
    std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    closeConnection();
    fail("cannot open: " + msg);
  }
  // isDamage() tells read errors apart by their extended codes, which SQLite reports once this is
  // on.
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 1000);
  // While the file is being judged, closing must not checkpoint a WAL into it:
  // a file we end up setting aside keeps its bytes.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // SQLite may fall back to read-only access when the file is write-protected, and still report
  // success.
  if (sqlite3_db_readonly(db_, "main") == 1) fail("cannot open for writing");
}

void KeyValueStore::closeConnection() {
  // Open statements would keep the connection alive after sqlite3_close_v2. Setting them to null
  // lets this be called again.
  for (sqlite3_stmt** s : {&begin_, &commit_, &rollback_, &upsert_, &erase_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

KeyValueStore::Check KeyValueStore::inspect(std::string& reason, Salvage& salvage) {
  // Returns true when the query failed in a way that means a bad file;
  // other failures throw.
  auto broken = [&](const Query& q) {
    // A query that ended normally is not broken, even if it gave no row; the callers then supply a
    // reason of their own.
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
  // An empty or newly created file has no pages, and so no application id to check.
  if (pages == 0) return Check::Fresh;

  int64_t appId = 0, version = 0;
  if (!pragmaInt("PRAGMA application_id", appId)) return Check::Bad;
  // Returning here leaves salvage.ours false, so no rows are taken from a file of another program.
  if (appId != kApplicationId) {
    reason = "application_id " + std::to_string(appId) + " is not ours";
    return Check::Bad;
  }
  if (!pragmaInt("PRAGMA user_version", version)) return Check::Bad;
  if (version > kSchemaVersion) {
    // Thrown rather than returned as Bad, since Bad would have the constructor move the file
    // aside.
    throw StoreError(file_.string() + " was written by a newer version of the game (format " +
                         std::to_string(version) + "); this version reads format " +
                         std::to_string(kSchemaVersion) + " and has left it as it is",
                     StoreError::Cause::NewerFormat);
  }
  // A lower version is Bad too, and returning before the rows are read means that none of them are
  // carried over.
  if (version != kSchemaVersion) {
    reason = "schema version " + std::to_string(version) + " is not " + std::to_string(kSchemaVersion);
    return Check::Bad;
  }

  // From here on the file is ours: whatever rows can be read are kept.
  std::string damage;
  {
    Query check(db_, "PRAGMA integrity_check");
    if (!check.row()) {
      if (!broken(check)) reason = "integrity_check returned nothing";
      damage = reason;
    } else {
      const std::string verdict = columnText(check.get(), 0);
      // Damage is noted without returning, so that the rows below are still read for the salvage.
      if (verdict != "ok") damage = "integrity_check: " + verdict;
    }
  }

  {
    Query probe(db_, "SELECT key, kind, value FROM kv LIMIT 0");
    // LIMIT 0 needs no rows: a missing table or column already shows as SQLITE_ERROR when the
    // query is prepared.
    if (probe.rc() == SQLITE_ERROR) {
      reason = std::string("unexpected schema: ") + sqlite3_errmsg(db_);
      return Check::Bad;
    }
    if (broken(probe)) return Check::Bad;
  }
  Salvage found;
  found.ours = true;
  std::string unread;
  if (!readRows(found, unread) && damage.empty()) damage = unread;
  // A single malformed row is enough to have the store rebuilt, even when the integrity check
  // passes.
  const bool whole = damage.empty() && found.dropped.empty();
  if (!whole) reason = !damage.empty() ? damage : "malformed row for key " + quoteText(found.dropped.front());
  salvage = std::move(found);
  return whole ? Check::Ok : Check::Bad;
}

bool KeyValueStore::readRows(Salvage& out, std::string& reason) {
  std::optional<std::string> last;
  {
    Query rows(db_, "SELECT key, kind, value FROM kv ORDER BY key");
    while (rows.row()) {
      sqlite3_stmt* s = rows.get();
      const RawRow row{columnOf(s, 0), columnOf(s, 1), columnOf(s, 2)};
      // Because of the ORDER BY, the keys up to `last` have been dealt with by the time an error
      // stops the query.
      last = row.key.text;
      if (std::optional<StoreValue> v = valueOf(row))
        out.rows.insert_or_assign(row.key.text, std::move(*v));
      else
        out.dropped.push_back(row.key.text);
    }
    if (rows.finished()) return true;
    if (!isDamage(rows.rc())) fail(sqlite3_errmsg(db_));
    reason = sqlite3_errmsg(db_);
  }

  // SQLite stopped at damage: read the rest from the pages themselves.
  const RawPages pages(file_);
  TreeWalk walk(pages);
  const uint32_t root = pages.ok() ? walk.rootOf("kv") : 0;
  if (root == 0) {
    // With no way into the tree, all that is known is that rows after the last one read are
    // missing; if none was read, the range is open on both sides.
    out.lost.emplace_back(last, std::nullopt);
    return false;
  }
  walk.walk(root);
  // Must follow walk(), which fills in the lost ranges and the visited pages this relies on.
  out.loose = walk.looseRows();
  for (auto& [key, value] : walk.rows) {
    // What SQLite read itself takes precedence. A key up to `last` that is missing from out.rows
    // was malformed and is already listed as dropped.
    if (out.rows.count(key) || (last && key <= *last)) continue;
    if (value)
      out.rows.emplace(key, std::move(*value));
    else
      out.dropped.push_back(key);
  }
  out.lost = std::move(walk.lost);
  return false;
}

void KeyValueStore::restore(Salvage& salvage) {
  std::string kept = "store " + file_.string() + ": kept " + std::to_string(salvage.rows.size()) +
                     " rows of the old store";
  if (!salvage.dropped.empty()) {
    kept += "; dropped malformed rows:";
    for (const std::string& key : salvage.dropped) kept += " " + quoteText(key);
  }
  for (size_t i = 0; i < salvage.lost.size(); ++i) {
    const auto& [after, before] = salvage.lost[i];
    // The range from b to f reads as "the rows after b and before f"; further ranges follow after
    // commas.
    kept += i == 0 ? "; damage hid " : ", ";
    if (!after && !before) kept += "all rows";
    if (after) kept += "the rows after " + quoteText(*after);
    if (after && before) kept += " and before " + quoteText(*before);
    if (!after && before) kept += "the rows before " + quoteText(*before);
  }
  if (salvage.loose > 0) kept += "; " + std::to_string(salvage.loose) + " of those were found on pages the damage cut off";
  log_.write(kept);
  for (auto& [key, value] : salvage.rows) {
    // Copied into pending_ before the next line moves the value into the cache.
    pending_.insert_or_assign(key, value);
    cache_.insert_or_assign(key, std::move(value));
  }
  salvage.rows.clear();
  try {
    commit();
  } catch (const StoreError& e) {
    // They stay pending: the next commit tries again.
    log_.write(std::string("store: kept rows not written yet: ") + e.what());
  }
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
    // sqlite3_exec stops at the first failing statement, which may leave the transaction open. The
    // message was copied beforehand, as ROLLBACK replaces it.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    fail("cannot create: " + msg);
  }
}

void KeyValueStore::configure() {
  {
    Query mode(db_, "PRAGMA journal_mode = WAL");
    if (!mode.row()) fail(std::string("cannot set WAL mode: ") + sqlite3_errmsg(db_));
    // SQLite answers with the mode actually in force, which can differ from the one asked for
    // without any error.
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
  // These statements are kept until closeConnection(), unlike those of Query. Preparing checks
  // them against the schema, so the kv table must exist by now.
  auto prepare = [&](const char* sql, sqlite3_stmt*& out) {
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &out, nullptr) != SQLITE_OK) {
      fail(std::string("cannot prepare statement: ") + sqlite3_errmsg(db_));
    }
  };
  prepare("BEGIN IMMEDIATE", begin_);
  prepare("COMMIT", commit_);
  prepare("ROLLBACK", rollback_);
  // One statement serves both new and existing keys, so commit() need not know whether a row is
  // already there.
  prepare(
      "INSERT INTO kv (key, kind, value) VALUES (?1, ?2, ?3) "
      "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
      upsert_);
  prepare("DELETE FROM kv WHERE key = ?1", erase_);
}

void KeyValueStore::moveAside(const std::string& reason) {
  // Closed before the rename, so SQLite has no file open under the old name. No checkpoint happens
  // then, so a WAL may remain and has to move too.
  closeConnection();
  const std::string base = file_.string() + ".corrupt-" + timeStamp();
  std::filesystem::path target = base;
  // A taken name gets a number: base, then base-2, base-3 and so on. Side files count as well, so
  // those of an earlier damaged store are not overwritten.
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
  // A value of another type gives the fallback and is not converted: an int 3 asked for with
  // getFloat() yields the fallback. getFloat() and getString() work the same way.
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
  // An unchanged value queues nothing, but notify() below still runs.
  if (it == cache_.end() || !sameValue(it->second, v)) {
    cache_.insert_or_assign(key, v);
    // Replaces an earlier pending value of the same key, so three puts between commits cost one
    // write.
    pending_.insert_or_assign(key, v);
  }
  notify(key, v);
}

// An empty optional in pending_ stands for a delete. Removing a key that was set since the last
// commit leaves a delete that may match no row, which does no harm. The change is announced even
// for a missing key.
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

  // Steps a statement and resets it whatever the result, so it can be used again. On failure it
  // rolls back and throws; pending_ is untouched, so the next commit tries the same changes.
  auto run = [&](sqlite3_stmt* stmt) {
    // SQLite keeps the errno of only some failures; a commit's may be left in errno.
    errno = 0;
    const int rc = sqlite3_step(stmt);
    const int lastErrno = errno;
    if (rc == SQLITE_DONE) {
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
      return;
    }
    // The message and errno are taken before the reset and the rollback, which may replace them.
    std::string msg = sqlite3_errmsg(db_);
    const int sysErrno = sqlite3_system_errno(db_) ? sqlite3_system_errno(db_) : lastErrno;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // SQLite rolls back by itself after some errors; autocommit is then on again and there is
    // nothing left to roll back.
    if (!sqlite3_get_autocommit(db_)) {
      sqlite3_step(rollback_);
      sqlite3_reset(rollback_);
    }
    fail("commit failed: " + (msg.empty() ? std::string("unknown error") : msg), causeOf(rc, sysErrno));
  };

  // A transaction left open by a failed rollback would swallow this one.
  if (!sqlite3_get_autocommit(db_)) {
    sqlite3_step(rollback_);
    sqlite3_reset(rollback_);
  }
  // IMMEDIATE takes the write lock at once, so another writer is noticed here, before any row has
  // been bound.
  run(begin_);
  for (const auto& [key, value] : pending_) {
    sqlite3_stmt* stmt = value ? upsert_ : erase_;
    // SQLITE_STATIC makes SQLite use the bytes in place. They live in pending_, which stays
    // unchanged until run() has stepped the statement and cleared its bindings.
    sqlite3_bind_text64(stmt, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (value) {
      if (const int32_t* i = std::get_if<int32_t>(&*value)) {
        sqlite3_bind_int(stmt, 2, kInt);
        sqlite3_bind_int(stmt, 3, *i);
      } else if (const float* f = std::get_if<float>(&*value)) {
        sqlite3_bind_int(stmt, 2, kFloat);
        // A double holds any float exactly, so narrowing it again in valueOf() gives back the same
        // number; a NaN is stored as NULL and is recognised there.
        sqlite3_bind_double(stmt, 3, static_cast<double>(*f));
      } else {
        const std::string& s = std::get<std::string>(*value);
        sqlite3_bind_int(stmt, 2, kString);
        sqlite3_bind_text64(stmt, 3, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
      }
    }
    run(stmt);
  }
  run(commit_);
  // Cleared once COMMIT has succeeded; doing it earlier would lose the changes when the commit
  // fails.
  pending_.clear();
}

}  // namespace lw
