#pragma once

// Data handed to the pages' scripts travels as JSON text, never as code.

#include <string>
#include <string_view>

namespace nobaru::board {

// Appends `text` (UTF-8) as a JSON string literal, quotes included.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace nobaru::board
