#pragma once

// What the fuzz targets share: a loud stop when a rule breaks, a private scratch folder
// for the rules that go through files, and the input cut into parts.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/cp932.h"
#include "core/utf8.h"

namespace nobaru::fuzz {

[[noreturn]] inline void Broken(const char* rule, std::string_view detail = {}) {
  std::fprintf(stderr, "rule broken: %s\n%.*s\n", rule, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

inline void Check(bool ok, const char* rule, std::string_view detail = {}) {
  if (!ok) Broken(rule, detail);
}

inline std::string_view Input(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input cut at `sep` into at most `parts` pieces (the last keeps any further `sep`);
// missing pieces are empty.
inline std::vector<std::string> Parts(std::string_view in, char sep, std::size_t parts) {
  std::vector<std::string> out;
  while (out.size() + 1 < parts) {
    const std::size_t at = in.find(sep);
    if (at == std::string_view::npos) break;
    out.emplace_back(in.substr(0, at));
    in.remove_prefix(at + 1);
  }
  out.emplace_back(in);
  out.resize(parts);
  return out;
}

// Text as the program holds it after reading: invalid bytes already U+FFFD.
inline std::string AsText(std::string_view in) { return U32ToUtf8(Utf8ToU32(in)); }

// What a line of text becomes after a trip through a CP932 file. A few characters come
// back as others on purpose: U+00A5 as U+005C, U+2014 as U+2015, U+301C as U+FF5E... each
// is written as the byte a Shift_JIS reader shows as that character.
inline std::string ThroughFile(std::string_view text) { return Cp932ToUtf8(Utf8ToCp932(text)); }

// The same for a value in an HTML file: what CP932 cannot hold is kept by a numeric
// reference, so it comes back as it was.
inline std::string ThroughHtmlFile(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t c = NextCodePoint(text, i);
    const std::string bytes = Utf8ToCp932(text.substr(start, i - start));
    if (bytes == "?" && c != U'?')
      AppendUtf8(out, c);
    else
      out += Cp932ToUtf8(bytes);
  }
  return out;
}

// One folder per fuzzing process, in memory where there is such a place; gone at exit.
// Kept on the heap: the exit handler runs after static strings are destroyed.
inline const std::string& ScratchFolder() {
  static const std::string* folder = [] {
    std::string pattern = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    pattern += "/nobaru-fuzz-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) Broken("a scratch folder can be made");
    auto* made = new std::string(std::string(name.data()) + "/");
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchFolder(), ignored);
    });
    return made;
  }();
  return *folder;
}

// Puts the bytes into a scratch file as they are and returns its path.
inline std::string ScratchFile(const char* name, std::string_view bytes) {
  const std::string path = ScratchFolder() + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) Broken("a scratch file can be written", path);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

}  // namespace nobaru::fuzz
