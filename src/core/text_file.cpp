#include "core/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/failure.h"

namespace nobaru {

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure("cannot open " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) throw Failure("cannot read " + path);
  return ss.str();
}

std::vector<std::string> ReadTextLines(const std::string& path) {
  const std::string bytes = ReadFileBytes(path);
  std::vector<std::string> lines;
  std::string current;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(Cp932ToUtf8(current));
      current.clear();
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      current += c;
    }
  }
  if (!current.empty()) lines.push_back(Cp932ToUtf8(current));
  return lines;
}

void WriteFileAtomically(const std::string& path, const std::string& bytes, mode_t mode) {
  const std::string tmp = path + ".tmp-XXXXXX";
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) throw Failure("cannot create a file beside " + path + ": " + std::strerror(errno));
  const auto fail = [&](const char* what) {
    const int err = errno;
    close(fd);
    unlink(name.data());
    throw Failure(std::string(what) + " " + path + ": " + std::strerror(err));
  };
  if (fchmod(fd, mode) != 0) fail("cannot set the mode of");
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write");
    }
    done += static_cast<std::size_t>(n);
  }
  if (fsync(fd) != 0) fail("cannot flush");
  if (close(fd) != 0) {
    const int err = errno;
    unlink(name.data());
    throw Failure("cannot close " + path + ": " + std::strerror(err));
  }
  if (rename(name.data(), path.c_str()) != 0) {
    const int err = errno;
    unlink(name.data());
    throw Failure("cannot replace " + path + ": " + std::strerror(err));
  }
}

void WriteTextLines(const std::string& path, const std::vector<std::string>& lines,
                    Unmappable unmappable, mode_t mode) {
  std::string bytes;
  for (const auto& line : lines) {
    bytes += Utf8ToCp932(line, unmappable);
    bytes += "\r\n";
  }
  WriteFileAtomically(path, bytes, mode);
}

void EnsureDirectory(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec || !std::filesystem::is_directory(path)) throw Failure("cannot create folder " + path);
}

}  // namespace nobaru
