#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace nobaru {

// Every operation that can fail throws this one type, so a handler can choose
// between stopping at the first failure and carrying on past it.
class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& what) : std::runtime_error(what) {}
};

// Guarded: the first failure ends the whole body silently; what was done stays done.
template <class F>
bool RunGuarded(F&& body) {
  try {
    std::forward<F>(body)();
    return true;
  } catch (const Failure&) {
    return false;
  }
}

// Continue-on-error: one step; its failure is swallowed and the caller goes on.
template <class F>
bool TryStep(F&& step) {
  return RunGuarded(std::forward<F>(step));
}

}  // namespace nobaru
