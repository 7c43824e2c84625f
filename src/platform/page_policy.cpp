/*
 * Decides script policy from the scheme alone: addresses beginning with "file:" are denied their
 * own scripts.
 */
#include "platform/page_policy.h"

#include <cctype>

namespace nobaru::platform {

bool RunsOwnScripts(std::string_view uri) {
  constexpr std::string_view kFile = "file:";
  if (uri.size() < kFile.size()) return true;
  // The case-insensitive compare means "FILE:/x" counts as local too.
  for (std::size_t i = 0; i < kFile.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(uri[i])) != kFile[i]) return true;
  return false;
}

}  // namespace nobaru::platform
