#pragma once
// Content files: where they live, and one reader for every JSON file the game
// loads. Every fault is a ContentError worded one way:
//   FILE: /json/pointer: expected WHAT, found WHAT
// (or "missing", "unknown key", or a rule of the file's own after the path).
#include <cstddef>
#include <filesystem>
#include <glm/glm.hpp>
#include <initializer_list>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace lw {

// A content file that does not hold what the game needs: names the file, the
// place inside it and what is wrong.
class ContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The folder the content files are read from.
void setAssetDir(const std::filesystem::path& dir);
const std::filesystem::path& assetDir();

// The bytes of a file; ContentError "FILE: cannot be read" when it cannot be.
std::string readContentFile(const std::filesystem::path& file);

class JsonDocument;

// One value of a parsed document together with its place in it. Cheap to copy;
// valid while its document lives.
class JsonValue {
 public:
  const nlohmann::json& raw() const { return *value_; }
  const std::string& file() const;
  // The JSON pointer of this value ("/" for the root).
  std::string path() const { return path_.empty() ? "/" : path_; }

  // "FILE: PATH: what".
  [[noreturn]] void fail(const std::string& what) const;
  // "expected WHAT, found <this value>".
  [[noreturn]] void expected(const std::string& what) const;

  bool isObject() const;
  bool isList() const;
  bool isNumber() const;
  bool isText() const;
  bool isBool() const;
  bool isNull() const;

  // Objects. `member` fails with "missing" when the key is absent.
  JsonValue member(const std::string& key) const;
  std::optional<JsonValue> find(const std::string& key) const;
  bool has(const std::string& key) const;
  // Fails unless this is an object whose keys are all in `allowed`.
  const JsonValue& keys(std::initializer_list<const char*> allowed) const;
  // The keys in file order (this must be an object).
  std::vector<std::string> keyNames() const;

  // Lists. `list` fails unless this is a list of minSize..maxSize items.
  std::vector<JsonValue> list(std::size_t minSize = 0, std::size_t maxSize = static_cast<std::size_t>(-1)) const;
  std::size_t size() const;
  JsonValue operator[](std::size_t i) const;

  // Scalars, each checked for type and range.
  double number(double lo, double hi) const;
  float real(float lo, float hi) const { return static_cast<float>(number(lo, hi)); }
  long long integer(long long lo, long long hi) const;
  int whole(int lo, int hi) const { return static_cast<int>(integer(lo, hi)); }
  bool boolean() const;
  std::string text(bool allowEmpty = false) const;
  // One of `names`: "expected a, b or c, found ...".
  template <class E>
  E choice(const std::vector<std::pair<const char*, E>>& names) const;
  // A list of exactly N numbers.
  glm::vec2 vec2(float lo, float hi) const;
  glm::vec3 vec3(float lo, float hi) const;
  std::vector<float> numbers(std::size_t n, float lo, float hi) const;

  // Optional members with a default.
  double numberOr(const std::string& key, double fallback, double lo, double hi) const;
  float realOr(const std::string& key, float fallback, float lo, float hi) const {
    return static_cast<float>(numberOr(key, fallback, lo, hi));
  }
  long long integerOr(const std::string& key, long long fallback, long long lo, long long hi) const;
  bool booleanOr(const std::string& key, bool fallback) const;
  std::string textOr(const std::string& key, const std::string& fallback, bool allowEmpty = false) const;

  // A short rendering of the value for messages.
  std::string describe() const;

 private:
  friend class JsonDocument;
  JsonValue(const JsonDocument* doc, const nlohmann::json* value, std::string path)
      : doc_(doc), value_(value), path_(std::move(path)) {}
  std::size_t choiceIndex(const std::vector<const char*>& names) const;

  const JsonDocument* doc_;
  const nlohmann::json* value_;
  std::string path_;
};

// A parsed content file. Parse faults (including numbers no double holds)
// are ContentErrors "FILE: /: not valid JSON: ...".
class JsonDocument {
 public:
  JsonDocument(const std::string& text, std::string fileName);
  // A value built in memory from part of a file (after defaults or variables
  // are applied), read as if it stood at `path` in that file.
  JsonDocument(nlohmann::json value, std::string fileName, std::string path);
  static JsonDocument load(const std::filesystem::path& file);
  JsonDocument(JsonDocument&&) noexcept;
  JsonDocument& operator=(JsonDocument&&) noexcept;
  ~JsonDocument();

  JsonValue root() const;
  const std::string& file() const { return file_; }

 private:
  std::string file_;
  std::unique_ptr<nlohmann::json> json_;
  std::string rootPath_;  // "" for a whole file
};

// "FILE: PATH: what" for a fault found outside a JsonValue (a rule over
// several values).
[[noreturn]] void contentFault(const std::string& file, const std::string& path, const std::string& what);

template <class E>
E JsonValue::choice(const std::vector<std::pair<const char*, E>>& names) const {
  std::vector<const char*> keys;
  keys.reserve(names.size());
  for (const auto& n : names) keys.push_back(n.first);
  return names[choiceIndex(keys)].second;
}

}  // namespace lw
