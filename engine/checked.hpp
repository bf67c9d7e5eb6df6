#pragma once
// Checked access: a missing object, an index out of range or a missing
// component throws CheckedError. The engine catches it where it calls into a
// behaviour, logs it and ends that handler step or sequence.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace lw {

class CheckedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <class T>
T& checkedNotNull(T* p, const char* what) {
  if (!p) throw CheckedError(std::string("missing ") + what);
  return *p;
}

template <class V>
auto& at(V& list, long long index, const char* what = "list") {
  if (index < 0 || static_cast<std::size_t>(index) >= list.size())
    throw CheckedError(std::string(what) + " index " + std::to_string(index) + " out of range (size " +
                       std::to_string(list.size()) + ")");
  return list[static_cast<std::size_t>(index)];
}

}  // namespace lw
