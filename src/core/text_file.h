#pragma once

#include <sys/types.h>
#include <optional>
#include <string>
#include <vector>

#include "core/cp932.h"
#include "core/failure.h"

namespace nobaru {

// The file is there but could not be read (no permission, a folder, an I/O error), as
// opposed to missing: what it holds is unknown, so it must not be written over.
class UnreadableFile : public Failure {
 public:
  using Failure::Failure;
};

// Reads a CP932 text file into UTF-8 lines. CR LF, a lone CR and a lone LF each
// end a line; a final line without an end mark still counts. Throws Failure when
// the file cannot be opened or read.
std::vector<std::string> ReadTextLines(const std::string& path);

// Writes UTF-8 lines as CP932, each followed by CR LF. The bytes go to a temporary
// file in the same folder that is then renamed over the target, so a crash or a full
// disk never leaves a half-written file. Throws Failure and leaves the old file
// intact when anything goes wrong. Without a mode the file gets what the user's umask
// allows; the temporary file is 0600 until it is complete, whatever the mode.
void WriteTextLines(const std::string& path, const std::vector<std::string>& lines,
                    Unmappable unmappable = Unmappable::Question,
                    std::optional<mode_t> mode = std::nullopt);

// Same, for raw bytes written as they are.
void WriteFileAtomically(const std::string& path, const std::string& bytes,
                         std::optional<mode_t> mode = std::nullopt);

// Reads a whole file as raw bytes; throws Failure when it cannot (UnreadableFile when
// it is there but cannot be read).
std::string ReadFileBytes(const std::string& path);

// Removes what an interrupted write left in `folder`: files named like the temporary
// files above ("<name>.tmp-" and six characters). Nothing else is touched. Returns how
// many went.
int RemoveStaleTemporaryFiles(const std::string& folder);

// A folder the program cannot keep its files in; what() says why, in Japanese, for the user.
class UnusableFolder : public Failure {
 public:
  using Failure::Failure;
};

// Creates the folder (and its parents) when missing; throws UnusableFolder when it cannot.
void EnsureDirectory(const std::string& path);

// Throws UnusableFolder when no file can be created in the folder (read-only, full, no right).
void CheckFolderWritable(const std::string& folder);

// A few words in Japanese for a system error number, for messages the user reads.
std::string JapaneseCause(int errnum);

}  // namespace nobaru
