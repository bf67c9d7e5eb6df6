#pragma once
// Each behaviour lists its public operations by name. Buttons, delayed calls
// and the script runner all call through this one table.
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

namespace lw {

using ActionArg = std::variant<std::monostate, int, std::string>;

class ActionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ActionTable {
 public:
  enum class Kind { None, Int, Text };

  void add(const std::string& name, std::function<void()> fn) { entries_[name] = Entry{Kind::None, std::move(fn), {}, {}}; }
  void addInt(const std::string& name, std::function<void(int)> fn) { entries_[name] = Entry{Kind::Int, {}, std::move(fn), {}}; }
  void addText(const std::string& name, std::function<void(const std::string&)> fn) {
    entries_[name] = Entry{Kind::Text, {}, {}, std::move(fn)};
  }

  bool has(const std::string& name) const { return entries_.count(name) != 0; }
  std::optional<Kind> kind(const std::string& name) const {
    auto it = entries_.find(name);
    if (it == entries_.end()) return std::nullopt;
    return it->second.kind;
  }

  // Calls the operation. An int argument given to a text operation is passed
  // as its decimal text; anything else that does not fit throws ActionError.
  void call(const std::string& name, const ActionArg& arg = {}) const;

  template <class F>
  void forEachName(F&& f) const {
    for (const auto& [name, e] : entries_) f(name, e.kind);
  }

 private:
  struct Entry {
    Kind kind;
    std::function<void()> none;
    std::function<void(int)> integer;
    std::function<void(const std::string&)> text;
  };
  std::map<std::string, Entry> entries_;
};

}  // namespace lw
