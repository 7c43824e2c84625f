/*
 * Reads and writes the program's text files and checks the folders they live in. Every write goes
 * through WriteFileAtomically: the bytes land in a mkstemp file named "<target>.tmp-XXXXXX" beside
 * the target, are flushed, given their final mode and renamed over it. RemoveStaleTemporaryFiles
 * recognises that name shape, and CheckFolderWritable's probe uses it too. ReadTextLines and
 * WriteTextLines convert between CP932 on disk and UTF-8 in memory.
 */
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

namespace {

constexpr std::string_view kTempMark = ".tmp-";
constexpr std::size_t kTempRandom = 6;  // mkstemp's XXXXXX

// 0666 less the umask, read without changing it (umask() would, for a moment).
mode_t UserFileMode() {
  // Reads the octal "Umask:" field of the kernel's status file; stoul skips the tab after the
  // colon, so "Umask:\t0022" gives 0666 & ~022 = 0644.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0)
      return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  // Used only when the status file shows no Umask line: the mask is learnt by setting one and
  // putting the old one straight back.
  const mode_t mask = umask(022);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string ReadFileBytes(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    // Only a missing file or path component counts as absent; every other open error is
    // UnreadableFile.
    if (err == ENOENT || err == ENOTDIR) throw Failure("there is no " + path);
    throw UnreadableFile("cannot open " + path + ": " + std::strerror(err));
  }
  std::string bytes;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      // A read cut short by a signal is retried rather than reported.
      if (errno == EINTR) continue;
      const int err = errno;
      close(fd);
      throw UnreadableFile("cannot read " + path + ": " + std::strerror(err));
    }
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  return bytes;
}

int RemoveStaleTemporaryFiles(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  int removed = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const auto mark = name.rfind(kTempMark);
    // Accepts only something before the last ".tmp-" and exactly six characters after it:
    // "nobaru.ini.tmp-a1B2c3" goes, while ".tmp-a1B2c3" and "nobaru.ini.tmp-a1" stay.
    if (mark == std::string::npos || mark == 0 ||
        name.size() != mark + kTempMark.size() + kTempRandom)
      continue;
    std::error_code type_ec;
    // Folders and entries whose type cannot be read are skipped; a failed removal is not counted
    // and the walk goes on.
    if (!it->is_regular_file(type_ec)) continue;
    if (fs::remove(it->path(), type_ec)) ++removed;
  }
  return removed;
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
      // A CR directly followed by LF ends one line, not two: "a\r\nb\n\nc" gives "a", "b", "",
      // "c".
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      current += c;
    }
  }
  // A file ending in its end mark gets no extra empty line here.
  if (!current.empty()) lines.push_back(Cp932ToUtf8(current));
  return lines;
}

void WriteFileAtomically(const std::string& path, const std::string& bytes,
                         std::optional<mode_t> mode) {
  // The temporary file sits in the target's folder, so the rename below stays on one file system.
  const std::string tmp = path + std::string(kTempMark) + std::string(kTempRandom, 'X');
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) throw Failure("cannot create a file beside " + path + ": " + std::strerror(errno));
  // Takes errno before close and unlink can change it, then removes the temporary file and throws;
  // the target is not touched.
  const auto fail = [&](const char* what) {
    const int err = errno;
    close(fd);
    unlink(name.data());
    throw Failure(std::string(what) + " " + path + ": " + std::strerror(err));
  };
  std::size_t done = 0;
  // write may take fewer bytes than asked, so the loop resumes where it stopped.
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write");
    }
    done += static_cast<std::size_t>(n);
  }
  // The data is on disk before the rename makes it visible under the target's name.
  if (fsync(fd) != 0) fail("cannot flush");
  // mkstemp made it 0600; it opens up (if at all) only once it holds the whole text.
  if (fchmod(fd, mode ? *mode : UserFileMode()) != 0) fail("cannot set the mode of");
  if (close(fd) != 0) {
    const int err = errno;
    unlink(name.data());
    throw Failure("cannot close " + path + ": " + std::strerror(err));
  }
  // rename swaps the target in one step; when it fails the old file stays and only the temporary
  // file goes.
  if (rename(name.data(), path.c_str()) != 0) {
    const int err = errno;
    unlink(name.data());
    throw Failure("cannot replace " + path + ": " + std::strerror(err));
  }
}

void WriteTextLines(const std::string& path, const std::vector<std::string>& lines,
                    Unmappable unmappable, std::optional<mode_t> mode) {
  std::string bytes;
  for (const auto& line : lines) {
    bytes += Utf8ToCp932(line, unmappable);
    bytes += "\r\n";
  }
  WriteFileAtomically(path, bytes, mode);
}

std::string JapaneseCause(int errnum) {
  switch (errnum) {
    case EACCES:
    case EPERM:
      return "書き込みの許可がありません";
    case EROFS:
      return "読み取り専用の場所です";
    case ENOSPC:
    case EDQUOT:
      return "空き容量がありません";
    case ENOTDIR:
    // Both mean a file stands where the folder should be; EnsureDirectory passes ENOTDIR itself
    // when the path exists but is no folder.
    case EEXIST:
      return "同じ名前のファイルがあってフォルダーにできません";
    case ENAMETOOLONG:
      return "名前が長すぎます";
    case ENOENT:
      return "見つかりません";
    default:
      return std::string("システムエラー: ") + std::strerror(errnum);
  }
}

void EnsureDirectory(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) throw UnusableFolder(JapaneseCause(ec.value()));
  // create_directories reports no error for a path that already exists, so an existing non-folder
  // is caught here.
  if (!std::filesystem::is_directory(path, ec)) throw UnusableFolder(JapaneseCause(ENOTDIR));
}

void CheckFolderWritable(const std::string& folder) {
  std::string name = folder;
  if (name.empty() || name.back() != '/') name += '/';
  // Named as the writer's temporary files are, so one left by a kill goes with them at the next start.
  name += ".nobaru-check" + std::string(kTempMark) + std::string(kTempRandom, 'X');
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  const int fd = mkstemp(buf.data());
  // The probe file is removed at once; mkstemp's errno, through JapaneseCause, tells read-only,
  // full and forbidden apart.
  if (fd < 0) throw UnusableFolder(JapaneseCause(errno));
  close(fd);
  unlink(buf.data());
}

}  // namespace nobaru
