#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

#include "core/cp932.h"

namespace nobaru {

// Reads a CP932 text file into UTF-8 lines. CR LF, a lone CR and a lone LF each
// end a line; a final line without an end mark still counts. Throws Failure when
// the file cannot be opened or read.
std::vector<std::string> ReadTextLines(const std::string& path);

// Writes UTF-8 lines as CP932, each followed by CR LF. The bytes go to a temporary
// file in the same folder that is then renamed over the target, so a crash or a full
// disk never leaves a half-written file. Throws Failure and leaves the old file
// intact when anything goes wrong.
void WriteTextLines(const std::string& path, const std::vector<std::string>& lines,
                    Unmappable unmappable = Unmappable::Question, mode_t mode = 0644);

// Same, for raw bytes written as they are.
void WriteFileAtomically(const std::string& path, const std::string& bytes, mode_t mode = 0644);

// Reads a whole file as raw bytes; throws Failure when it cannot.
std::string ReadFileBytes(const std::string& path);

// Creates the folder (and its parents) when missing; throws Failure when it cannot.
void EnsureDirectory(const std::string& path);

}  // namespace nobaru
