/*
 * Packs page bytes with zlib's one-shot calls and unpacks them again; the caller keeps each page's
 * original length, because Uncompress needs it to size its output.
 */
#include "store/compression.h"

#include <zlib.h>

#include "core/failure.h"

namespace nobaru::store {

std::string Compress(std::string_view bytes) {
  // The worst case for this input, so compress2 never runs short of room; the string is cut to the
  // real length afterwards.
  uLongf length = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(length, '\0');
  // Level 6 is zlib's default balance; the page is saved off the window's thread.
  const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &length,
                           reinterpret_cast<const Bytef*>(bytes.data()),
                           static_cast<uLong>(bytes.size()), 6);
  if (rc != Z_OK) throw Failure("cannot compress " + std::to_string(bytes.size()) + " bytes");
  out.resize(length);
  return out;
}

std::string Uncompress(std::string_view compressed, std::size_t size) {
  std::string out(size, '\0');
  uLongf length = static_cast<uLongf>(size);
  const int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                            reinterpret_cast<const Bytef*>(compressed.data()),
                            static_cast<uLong>(compressed.size()));
  // Data that unpacks to fewer bytes than recorded is treated as damaged too.
  if (rc != Z_OK || length != size) throw Failure("a saved page is damaged");
  return out;
}

}  // namespace nobaru::store
