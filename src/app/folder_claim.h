#pragma once

#include <glib.h>

#include <memory>
#include <string>

#include "main_window/program_folder.h"
#include "platform/folder_lock.h"

namespace nobaru::app {

// One running のばる per program folder, so two windows never write the same files.
// The first start holds the folder for its whole life and answers later starts on the
// session bus; a later start asks it to bring its window to the front, or, where that
// cannot be done, tells the user that のばる is already running, and exits.
// Starts on different folders run side by side.
class FolderClaim {
 public:
  explicit FolderClaim(const main_window::FolderChoice& choice);
  ~FolderClaim();
  FolderClaim(const FolderClaim&) = delete;
  FolderClaim& operator=(const FolderClaim&) = delete;

  // False when another process holds the folder. A folder that cannot be locked
  // (or found) is left to the start-up, which tells the user.
  bool Ours() const;

  // For a start that is not ours: the exit status. 0 when the running one brought its
  // window forward, 1 when the user was told instead.
  int HandOver() const;

  // From now on, later starts bring this process's window forward. Needs the toolkit's
  // application to exist; the answers come from its main loop.
  void AnswerLaterStarts();

 private:
  std::string folder_;
  std::unique_ptr<platform::FolderLock> lock_;
  guint owner_id_ = 0;
};

}  // namespace nobaru::app
