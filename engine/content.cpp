/*
 * Loads JSON content and reads it through checked accessors. A document owns the parsed tree, and
 * root() hands out a light value that points into it and carries its path; each step to a member
 * or element extends that path. Accessors check type and range before returning, and failures end
 * in contentFault, which throws ContentError with file, path and reason. Callers can therefore
 * chain reads without testing each result.
 */
#include "engine/content.hpp"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace lw {

namespace {

// A function-local static is built on first use, so the directory can be set or read during static
// initialisation too. The default is relative to the working directory.
std::filesystem::path& assetDirRef() {
  static std::filesystem::path dir = "assets";
  return dir;
}

std::string num(double v) {
  std::ostringstream ss;
  ss << v;
  return ss.str();
}

// Escapes a key for use as one path segment, so a slash inside it is not taken for a level: a/b~c
// becomes a~1b~0c.
std::string pointerKey(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

}  // namespace

void setAssetDir(const std::filesystem::path& dir) { assetDirRef() = dir; }
const std::filesystem::path& assetDir() { return assetDirRef(); }

std::string readContentFile(const std::filesystem::path& file) {
  // Binary mode keeps the bytes as stored, with no line-end translation. An empty file gives an
  // empty string, not an error.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ContentError(file.string() + ": cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) throw ContentError(file.string() + ": cannot be read");
  return ss.str();
}

// Always throws, so code after a call to it can rely on the check having passed. The empty root
// path is shown as a slash.
void contentFault(const std::string& file, const std::string& path, const std::string& what) {
  throw ContentError(file + ": " + (path.empty() ? std::string("/") : path) + ": " + what);
}

// ---------------------------------------------------------------- document

JsonDocument::JsonDocument(const std::string& text, std::string fileName)
    : file_(std::move(fileName)), json_(std::make_unique<nlohmann::json>()) {
  try {
    *json_ = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    // Turns the library's exception into ContentError, so callers have one error type to catch,
    // with the file name in it.
    contentFault(file_, "", std::string("not valid JSON: ") + e.what());
  }
}

// Lets a subtree act as a document while errors still show its place in the larger file. A root of
// "/" is stored as empty because children add their own slash; otherwise paths would begin with
// two.
JsonDocument::JsonDocument(nlohmann::json value, std::string fileName, std::string path)
    : file_(std::move(fileName)), json_(std::make_unique<nlohmann::json>(std::move(value))), rootPath_(path == "/" ? std::string() : std::move(path)) {}

JsonDocument JsonDocument::load(const std::filesystem::path& file) {
  return JsonDocument(readContentFile(file), file.string());
}

// Defaulted here, where nlohmann::json is a complete type, as the unique_ptr needs in order to
// destroy it.
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&&) noexcept = default;
JsonDocument::~JsonDocument() = default;

// The value points at this document and its tree, so the document must neither be destroyed nor
// moved while values from it are in use.
JsonValue JsonDocument::root() const { return JsonValue(this, json_.get(), rootPath_); }

// ---------------------------------------------------------------- values

const std::string& JsonValue::file() const { return doc_->file(); }

void JsonValue::fail(const std::string& what) const { contentFault(file(), path_, what); }

void JsonValue::expected(const std::string& what) const { fail("expected " + what + ", found " + describe()); }

// Text for the "found" half of an error. Objects and lists are named by kind so the message stays
// short, while scalars are shown as JSON.
std::string JsonValue::describe() const {
  const nlohmann::json& v = *value_;
  if (v.is_object()) return "an object";
  if (v.is_array()) return "a list of " + std::to_string(v.size());
  if (v.is_null()) return "null";
  std::string s = v.dump();
  // 37 characters plus the three dots keep the result at 40.
  if (s.size() > 40) s = s.substr(0, 37) + "...";
  return s;
}

bool JsonValue::isObject() const { return value_->is_object(); }
bool JsonValue::isList() const { return value_->is_array(); }
bool JsonValue::isNumber() const { return value_->is_number(); }
bool JsonValue::isText() const { return value_->is_string(); }
bool JsonValue::isBool() const { return value_->is_boolean(); }
bool JsonValue::isNull() const { return value_->is_null(); }

JsonValue JsonValue::member(const std::string& key) const {
  if (!isObject()) expected("an object");
  auto it = value_->find(key);
  // The path names the absent key rather than its parent, and the throw keeps the end iterator
  // from being dereferenced below.
  if (it == value_->end()) contentFault(file(), path_ + "/" + pointerKey(key), "missing");
  return JsonValue(doc_, &*it, path_ + "/" + pointerKey(key));
}

// Only an absent key gives nullopt. A key holding null is returned as a value, and a non-object
// still throws.
std::optional<JsonValue> JsonValue::find(const std::string& key) const {
  if (!isObject()) expected("an object");
  auto it = value_->find(key);
  if (it == value_->end()) return std::nullopt;
  return JsonValue(doc_, &*it, path_ + "/" + pointerKey(key));
}

// Unlike find, answers false for a non-object instead of throwing.
bool JsonValue::has(const std::string& key) const { return isObject() && value_->contains(key); }

// Rejects any key outside the allowed set, which catches misspelt optional keys that would
// otherwise silently fall back. Returns itself so that reads can be chained.
const JsonValue& JsonValue::keys(std::initializer_list<const char*> allowed) const {
  if (!isObject()) expected("an object");
  for (auto it = value_->begin(); it != value_->end(); ++it) {
    bool known = false;
    for (const char* k : allowed) known = known || it.key() == k;
    if (!known) contentFault(file(), path_ + "/" + pointerKey(it.key()), "unknown key");
  }
  return *this;
}

std::vector<std::string> JsonValue::keyNames() const {
  if (!isObject()) expected("an object");
  std::vector<std::string> out;
  for (auto it = value_->begin(); it != value_->end(); ++it) out.push_back(it.key());
  return out;
}

std::vector<JsonValue> JsonValue::list(std::size_t minSize, std::size_t maxSize) const {
  if (!isList()) expected("a list");
  const std::size_t n = value_->size();
  if (n < minSize || n > maxSize) {
    std::string want;
    // The largest size_t stands for no upper limit, so the message gives only the minimum.
    if (maxSize == static_cast<std::size_t>(-1))
      want = minSize == 1 ? "a non-empty list" : "a list of at least " + std::to_string(minSize);
    else if (minSize == maxSize)
      want = "a list of " + std::to_string(minSize);
    else
      want = "a list of " + std::to_string(minSize) + " to " + std::to_string(maxSize);
    expected(want);
  }
  std::vector<JsonValue> out;
  out.reserve(n);
  // Going through operator[] gives each element its own indexed path for later errors.
  for (std::size_t i = 0; i < n; ++i) out.push_back((*this)[i]);
  return out;
}

std::size_t JsonValue::size() const {
  if (!isList()) expected("a list");
  return value_->size();
}

JsonValue JsonValue::operator[](std::size_t i) const {
  if (!isList()) expected("a list");
  if (i >= value_->size()) contentFault(file(), path_ + "/" + std::to_string(i), "missing");
  return JsonValue(doc_, &(*value_)[i], path_ + "/" + std::to_string(i));
}

double JsonValue::number(double lo, double hi) const {
  const bool isNum = value_->is_number();
  // get<double>() would throw the library's own exception on a non-number, so a placeholder is
  // used until the check below reports it.
  const double d = isNum ? value_->get<double>() : 0.0;
  // NaN compares false against both bounds, so it needs the separate finite test.
  if (!isNum || !std::isfinite(d) || d < lo || d > hi) expected("a number from " + num(lo) + " to " + num(hi));
  return d;
}

long long JsonValue::integer(long long lo, long long hi) const {
  const std::string want = "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
  // Parsed non-negative integers are stored as unsigned. They are compared before the cast,
  // because a value above the long long maximum would turn negative. With lo at zero or below, the
  // lower bound holds by itself.
  if (value_->is_number_unsigned()) {
    const auto u = value_->get<unsigned long long>();
    if (u > static_cast<unsigned long long>(hi) || (lo > 0 && u < static_cast<unsigned long long>(lo))) expected(want);
    return static_cast<long long>(u);
  }
  // Floating-point values are refused even when whole, so 3.0 is not accepted for 3.
  if (!value_->is_number_integer()) expected(want);
  const long long n = value_->get<long long>();
  if (n < lo || n > hi) expected(want);
  return n;
}

bool JsonValue::boolean() const {
  if (!isBool()) expected("true or false");
  return value_->get<bool>();
}

std::string JsonValue::text(bool allowEmpty) const {
  if (!isText() || (!allowEmpty && value_->get_ref<const std::string&>().empty()))
    expected(allowEmpty ? "a text" : "a non-empty text");
  return value_->get<std::string>();
}

// Returns the position of the matching name, so the order of names must agree with what the caller
// maps the index to. The comparison is exact, including case.
std::size_t JsonValue::choiceIndex(const std::vector<const char*>& names) const {
  if (isText()) {
    const std::string& s = value_->get_ref<const std::string&>();
    for (std::size_t i = 0; i < names.size(); ++i)
      if (s == names[i]) return i;
  }
  std::string all;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Three names a, b and c are joined as "a, b or c". A value that is not text arrives here as
    // well and gets the same message.
    if (i > 0) all += i + 1 == names.size() ? " or " : ", ";
    all += names[i];
  }
  expected(all);
}

std::vector<float> JsonValue::numbers(std::size_t n, float lo, float hi) const {
  // The length is checked first, so a list of the wrong size is reported as a whole and not by its
  // first bad element.
  if (!isList() || value_->size() != n) expected("a list of " + std::to_string(n) + " numbers");
  std::vector<float> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back((*this)[i].real(lo, hi));
  return out;
}

glm::vec2 JsonValue::vec2(float lo, float hi) const {
  const auto v = numbers(2, lo, hi);
  return {v[0], v[1]};
}

glm::vec3 JsonValue::vec3(float lo, float hi) const {
  const auto v = numbers(3, lo, hi);
  return {v[0], v[1], v[2]};
}

// The fallback is returned as given, without a range check, so it may lie outside lo to hi as a
// marker for an absent key. A present value is checked in full, and null counts as present and
// fails. The other methods with a fallback follow the same pattern.
double JsonValue::numberOr(const std::string& key, double fallback, double lo, double hi) const {
  const auto v = find(key);
  return v ? v->number(lo, hi) : fallback;
}

long long JsonValue::integerOr(const std::string& key, long long fallback, long long lo, long long hi) const {
  const auto v = find(key);
  return v ? v->integer(lo, hi) : fallback;
}

bool JsonValue::booleanOr(const std::string& key, bool fallback) const {
  const auto v = find(key);
  return v ? v->boolean() : fallback;
}

std::string JsonValue::textOr(const std::string& key, const std::string& fallback, bool allowEmpty) const {
  const auto v = find(key);
  return v ? v->text(allowEmpty) : fallback;
}

}  // namespace lw
