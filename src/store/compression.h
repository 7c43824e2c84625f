#pragma once

// Saved pages are kept compressed (zlib): a board page shrinks to about a quarter.

#include <cstddef>
#include <string>
#include <string_view>

namespace nobaru::store {

std::string Compress(std::string_view bytes);
// `size` is the length before compression. Throws Failure when the data is not whole.
std::string Uncompress(std::string_view compressed, std::size_t size);

}  // namespace nobaru::store
