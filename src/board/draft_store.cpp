/*
 * Keeps each thread's unsent comment as a file named room_thread.txt in one folder, and hands the
 * whole set to the pane as JSON. Every path comes from PathOf, which throws for any pair
 * IsDraftKey refuses, so a key taken from a page can only name a file of that pattern in the
 * folder. Save writes atomically with owner-only permissions and turns an empty text into a
 * removal. Load and All convert bytes that are not UTF-8 before passing text on. All rebuilds each
 * key from a file name and skips files whose names, contents or reads do not fit.
 */
#include "board/draft_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "board/thread_address.h"
#include "core/failure.h"
#include "core/json_quote.h"
#include "core/text_file.h"
#include "core/utf8.h"

namespace nobaru::board {

namespace {

// Ending of every draft file; All strips it by its length, which is sizeof less the terminating
// zero.
constexpr char kSuffix[] = ".txt";

// Room keys are 1 to 32 lower-case ASCII letters, so a room never holds "_", "/" or ".", and the
// first "_" in a file name always ends the room.
bool IsRoomKey(const std::string& room) {
  if (room.empty() || room.size() > 32) return false;
  for (const char c : room)
    if (c < 'a' || c > 'z') return false;
  return true;
}

// A file edited by hand may hold bytes that are not UTF-8; the pane takes only UTF-8.
std::string AsUtf8(const std::string& bytes) {
  if (IsValidUtf8(bytes)) return bytes;
  std::string text;
  // Each call decodes from i and moves i past what it read, so the loop always advances and
  // re-encodes the bytes as UTF-8.
  for (std::size_t i = 0; i < bytes.size();) AppendUtf8(text, NextCodePoint(bytes, i));
  return text;
}

}  // namespace

bool IsDraftKey(const std::string& room, const std::string& thread) {
  return IsRoomKey(room) && IsThreadNumber(thread);
}

std::string DraftStore::PathOf(const std::string& room, const std::string& thread) const {
  if (!IsDraftKey(room, thread))
    throw Failure("not a draft of a thread: \"" + room + "\", \"" + thread + "\"");
  return folder_ + room + "_" + thread + kSuffix;
}

void DraftStore::Save(const std::string& room, const std::string& thread, const std::string& text) {
  // An empty box leaves nothing to keep, so the file is removed; the key is still checked there.
  if (text.empty()) return Remove(room, thread);
  const std::string path = PathOf(room, thread);
  // The folder is only made when a first draft is written.
  EnsureDirectory(folder_);
  WriteFileAtomically(path, text, 0600);  // what a reader writes is theirs alone
}

void DraftStore::Remove(const std::string& room, const std::string& thread) {
  const std::string path = PathOf(room, thread);
  // A draft that is already gone (ENOENT) counts as removed, so Remove may be called for any valid
  // key.
  if (std::remove(path.c_str()) != 0 && errno != ENOENT)
    throw Failure("cannot remove " + path + ": " + std::strerror(errno));
}

std::optional<std::string> DraftStore::Load(const std::string& room,
                                            const std::string& thread) const {
  const std::string path = PathOf(room, thread);
  std::error_code ec;
  // An error while checking also reads as no draft.
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  return AsUtf8(ReadFileBytes(path));
}

std::vector<Draft> DraftStore::All() const {
  std::vector<Draft> drafts;
  std::error_code ec;
  // A folder that is missing or cannot be listed sets ec and yields no drafts rather than a
  // failure; an error partway through stops the walk and keeps what was found.
  for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const auto underscore = name.find('_');
    if (underscore == std::string::npos || !name.ends_with(kSuffix)) continue;
    // For "abc_123456.txt": underscore is 3, room is "abc", and the thread starts at 4 with length
    // 14 - 3 - 1 - 4 = 6, giving "123456".
    Draft draft{name.substr(0, underscore),
                name.substr(underscore + 1, name.size() - underscore - 1 - (sizeof kSuffix - 1)),
                ""};
    // Names such as "x_1.txt" or "AB_123456.txt" fail the key check and are left alone.
    if (!IsDraftKey(draft.room, draft.thread)) continue;
    try {
      draft.text = AsUtf8(ReadFileBytes(it->path().string()));
    } catch (const Failure&) {
      continue;  // left where it is, for a later run
    }
    if (!draft.text.empty()) drafts.push_back(std::move(draft));
  }
  // Sorted by room, then thread; every kept thread is six digits, so string order is numeric
  // order.
  std::sort(drafts.begin(), drafts.end(), [](const Draft& a, const Draft& b) {
    return a.room != b.room ? a.room < b.room : a.thread < b.thread;
  });
  return drafts;
}

std::string DraftsJson(const std::vector<Draft>& drafts) {
  std::string json = "[";
  for (const Draft& draft : drafts) {
    // Puts a comma before every entry but the first; once an entry has been written, json is
    // longer than "[".
    if (json.size() > 1) json += ',';
    json += '[';
    json += JsonQuote(draft.room);
    json += ',';
    json += JsonQuote(draft.thread);
    json += ',';
    json += JsonQuote(draft.text);
    json += ']';
  }
  return json + "]";
}

}  // namespace nobaru::board
