#include "replaced_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// The new files of this run, for the signal handler: fixed buffers, since
// a handler may not allocate.
constexpr int slots = 4;
constexpr std::size_t pathSize = 4096;
char pendingPath[slots][pathSize];
volatile std::sig_atomic_t pendingUsed[slots];

extern "C" void removePendingAndStop(int signalNumber) {
  for (int i = 0; i < slots; ++i)
    if (pendingUsed[i]) {
#ifdef _WIN32
      std::remove(pendingPath[i]);
#else
      unlink(pendingPath[i]);
#endif
      pendingUsed[i] = 0;
    }
  // The signal's own action ends the process with its usual status.
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

void catchInterrupts() {
  static bool caught = false;
  if (caught)
    return;
  caught = true;
  for (int s : {SIGINT, SIGTERM})
    std::signal(s, removePendingAndStop);
#ifdef SIGHUP
  std::signal(SIGHUP, removePendingAndStop);
#endif
}

int takeSlot(const std::string &path) {
  if (path.size() >= pathSize)
    return -1;
  for (int i = 0; i < slots; ++i)
    if (!pendingUsed[i]) {
      std::memcpy(pendingPath[i], path.c_str(), path.size() + 1);
      pendingUsed[i] = 1;
      return i;
    }
  return -1;
}

/// The file a path names, its links followed; the path itself where it
/// names no link.
fs::path finalTarget(const fs::path &path) {
  fs::path target = path;
  std::error_code ec;
  for (int hops = 0; hops < 40 && fs::is_symlink(target, ec); ++hops) {
    const fs::path next = fs::read_symlink(target, ec);
    if (ec)
      break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target;
}

/// Creates a new, empty file of a name no other file has in \p folder,
/// starting with \p stem; its path, or empty where none can be made.
std::string createUnique(const fs::path &folder, const std::string &stem) {
  const fs::path base = folder.empty() ? fs::path(".") : folder;
#ifdef _WIN32
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = (base / (stem + ".XXXXXX")).string();
    if (_mktemp_s(name.data(), name.size() + 1) != 0)
      return {};
    const int fd =
        _open(name.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY,
              _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      _close(fd);
      return name;
    }
    if (errno != EEXIST)
      return {};
  }
  return {};
#else
  std::string name = (base / (stem + ".XXXXXX")).string();
  const int fd = mkstemp(name.data());
  if (fd < 0)
    return {};
  close(fd);
  return name;
#endif
}

/// The permission bits a file new to the folder gets from this process.
fs::perms newFilePerms() {
#ifdef _WIN32
  return fs::perms::owner_read | fs::perms::owner_write;
#else
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<fs::perms>(0666 & ~mask);
#endif
}

/// Asks the system to put the bytes of the file at \p path on the disk, so
/// that a crash or a power cut after the rename cannot leave the output
/// short or empty with the old one gone.
bool flushToDisk(const std::string &path) {
#ifdef _WIN32
  const int fd = _open(path.c_str(), _O_RDWR | _O_BINARY);
  if (fd < 0)
    return false;
  const bool flushed = _commit(fd) == 0;
  return _close(fd) == 0 && flushed;
#else
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0)
    return false;
  const bool flushed = fsync(fd) == 0;
  return close(fd) == 0 && flushed;
#endif
}

/// Puts the folder's new entry on the disk: the renamed output. A file
/// system that cannot flush a folder (EINVAL) keeps its entries as it will.
bool flushFolder(const std::string &path) {
#ifdef _WIN32
  (void)path;
  return true; // NTFS journals the rename itself
#else
  const fs::path folder = fs::path(path).parent_path();
  const int fd =
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0)
    return false;
  const bool flushed = fsync(fd) == 0 || errno == EINVAL;
  return close(fd) == 0 && flushed;
#endif
}

bool moveOver(const std::string &from, const std::string &to) {
#ifdef _WIN32
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

} // namespace

replacedFile::~replacedFile() {
  if (!temp_.empty()) {
    std::error_code ec;
    fs::remove(temp_, ec);
  }
  if (slot_ >= 0)
    pendingUsed[slot_] = 0;
}

bool replacedFile::open(const std::string &path, std::ofstream &out,
                        std::ios::openmode mode) {
  std::error_code ec;
  const fs::path target = finalTarget(path);
  const fs::file_status status = fs::status(target, ec);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    out.open(path, mode | std::ios::out | std::ios::trunc);
    return out.is_open();
  }
  catchInterrupts();
  const std::string temp = createUnique(
      target.parent_path(), "." + target.filename().string() + ".new");
  if (temp.empty())
    return false;
  temp_ = temp;
  target_ = target.string();
  slot_ = takeSlot(temp_);
  fs::permissions(temp_,
                  fs::exists(status) ? status.permissions() & fs::perms::mask
                                     : newFilePerms(),
                  ec);
  out.open(temp_, mode | std::ios::out | std::ios::trunc);
  return out.is_open();
}

bool replacedFile::commit(std::ofstream &out) {
  if (out.is_open())
    out.close(); // closed already by a caller that checks both of two
  if (temp_.empty())
    return !out.fail();
  const bool moved =
      !out.fail() && flushToDisk(temp_) && moveOver(temp_, target_);
  if (moved)
    temp_.clear();
  discard(out);
  return moved && flushFolder(target_);
}

void replacedFile::discard(std::ofstream &out) {
  if (out.is_open())
    out.close();
  if (!temp_.empty()) {
    std::error_code ec;
    fs::remove(temp_, ec);
    temp_.clear();
  }
  if (slot_ >= 0) {
    pendingUsed[slot_] = 0;
    slot_ = -1;
  }
}
