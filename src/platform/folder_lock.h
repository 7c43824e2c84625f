#pragma once

#include <sys/types.h>

#include <string>

namespace nobaru::platform {

inline constexpr const char* kFolderLockFileName = "nobaru.lock";

// One running program per program folder: an exclusive lock on "nobaru.lock" in the
// folder, held while this object lives. The lock is the kernel's (flock), so it goes
// with the process however that ends, and a folder reached by two paths is still one.
class FolderLock {
 public:
  enum class State {
    kHeld,           // this process holds the folder
    kHeldElsewhere,  // another process holds it
    kUnavailable,    // no lock could be made (see Problem); the folder is not held
  };

  // `folder` ends in "/"; it is created when missing.
  explicit FolderLock(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  State state() const { return state_; }
  // What went wrong when kUnavailable.
  const std::string& Problem() const { return problem_; }
  // The process that holds the folder as it wrote itself into the file; 0 when unknown.
  pid_t Holder() const { return holder_; }

 private:
  int fd_ = -1;
  State state_ = State::kUnavailable;
  std::string problem_;
  pid_t holder_ = 0;
};

}  // namespace nobaru::platform
