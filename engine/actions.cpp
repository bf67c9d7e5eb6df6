/*
 * Finds an operation by name, matches the argument to its declared kind and calls it. A wrong name
 * or argument throws ActionError before the operation starts.
 */
#include "engine/actions.hpp"

namespace lw {

void ActionTable::call(const std::string& name, const ActionArg& arg) const {
  auto it = entries_.find(name);
  if (it == entries_.end()) throw ActionError("no operation named " + name);
  const Entry& e = it->second;
  switch (e.kind) {
    case Kind::None:
      // A surplus argument is refused, not dropped.
      if (!std::holds_alternative<std::monostate>(arg)) throw ActionError(name + " takes no argument");
      e.none();
      return;
    case Kind::Int:
      if (!std::holds_alternative<int>(arg)) throw ActionError(name + " takes an int argument");
      e.integer(std::get<int>(arg));
      return;
    case Kind::Text:
      // Text passes as it is and an int 7 becomes "7"; a missing argument is refused.
      if (std::holds_alternative<std::string>(arg)) {
        e.text(std::get<std::string>(arg));
      } else if (std::holds_alternative<int>(arg)) {
        e.text(std::to_string(std::get<int>(arg)));
      } else {
        throw ActionError(name + " takes a text argument");
      }
      return;
  }
}

}  // namespace lw
