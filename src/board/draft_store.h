#pragma once

// What the reader typed into a thread's comment form, kept in the program folder until a
// post of it has been accepted: a failed post, a page gone back from, or a restart never
// loses it. One file per room and thread, readable by the user alone.

#include <optional>
#include <string>
#include <vector>

namespace nobaru::board {

struct Draft {
  std::string room;    // a room key
  std::string thread;  // six digits
  std::string text;    // UTF-8, as the form's box held it
  bool operator==(const Draft&) const = default;
};

// Whether a room and thread may name a draft: a room key of lower-case letters and a real
// thread number. Anything else (it comes from a page) names no file.
bool IsDraftKey(const std::string& room, const std::string& thread);

class DraftStore {
 public:
  // `folder` ends in "/" and is created at the first save.
  explicit DraftStore(std::string folder) : folder_(std::move(folder)) {}

  // An empty text removes the draft. Throws Failure when the key is not a draft key or the
  // file cannot be written (the old one is then left as it was).
  void Save(const std::string& room, const std::string& thread, const std::string& text);
  // Throws Failure when the file is there and cannot be removed.
  void Remove(const std::string& room, const std::string& thread);
  std::optional<std::string> Load(const std::string& room, const std::string& thread) const;
  // Every draft kept, in the order of their names; files of other names are left alone.
  std::vector<Draft> All() const;

 private:
  std::string PathOf(const std::string& room, const std::string& thread) const;
  std::string folder_;
};

// The drafts as data for the pane: a JSON array of [room, thread, text].
std::string DraftsJson(const std::vector<Draft>& drafts);

}  // namespace nobaru::board
