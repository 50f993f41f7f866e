// Input stream buffers for the log readers: over bytes held in memory, and
// over a file read a block at a time with a window kept behind the reading
// position, so that the readers' character-at-a-time scanning and the CSV
// look-ahead's step back cost no system calls and a log is never held whole.
#ifndef BRANTLE_MEMORY_H
#define BRANTLE_MEMORY_H

#include "input.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <streambuf>
#include <string>
#include <vector>

/// A stream buffer whose bytes at the reading position a reader may look at
/// directly, for the common texts that need no formatted extraction.
class scanBuffer : public std::streambuf {
public:
  /// The bytes held from the reading position on.
  const char *next() const { return gptr(); }
  const char *end() const { return egptr(); }
  /// Moves the reading position \p count bytes on; count <= end() - next().
  void skip(std::size_t count) { gbump(static_cast<int>(count)); }
};

class memoryBuffer : public scanBuffer {
public:
  /// Reads \p bytes, which must outlive the buffer.
  explicit memoryBuffer(const std::string &bytes) {
    char *begin = const_cast<char *>(bytes.data()); // only ever read
    setg(begin, begin, begin + bytes.size());
  }

protected:
  pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                   std::ios_base::openmode which) override {
    if (!(which & std::ios_base::in))
      return pos_type(off_type(-1));
    off_type base = dir == std::ios_base::beg   ? 0
                    : dir == std::ios_base::cur ? gptr() - eback()
                                                : egptr() - eback();
    return seekpos(pos_type(base + off), which);
  }
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
    off_type at = off_type(pos);
    if (!(which & std::ios_base::in) || at < 0 || at > egptr() - eback())
      return pos_type(off_type(-1));
    setg(eback(), eback() + at, egptr());
    return pos;
  }
};

/// A file read in blocks. The last \p window bytes before the reading
/// position stay in memory, so that seeking back within them is free; any
/// other seek reads from the file again.
class fileBuffer : public scanBuffer {
public:
  explicit fileBuffer(const std::string &path,
                      std::size_t block = std::size_t(1) << 20,
                      std::size_t window = std::size_t(1) << 16)
      : file_(path), block_(block), window_(window), bytes_(window + block) {
    setg(bytes_.data(), bytes_.data(), bytes_.data());
  }

  /// Whether reading the file failed, as against reaching its end.
  bool failed() const { return failed_; }

protected:
  int_type underflow() override {
    if (gptr() < egptr())
      return traits_type::to_int_type(*gptr());
    // Keep the window behind the reading position, then read a block.
    const std::size_t held = static_cast<std::size_t>(egptr() - eback());
    const std::size_t kept = std::min(held, window_);
    std::memmove(bytes_.data(), egptr() - kept, kept);
    start_ += static_cast<std::streamoff>(held - kept);
    std::size_t got = 0;
    if (file_.good()) {
      file_.read(bytes_.data() + kept, static_cast<std::streamsize>(block_));
      got = static_cast<std::size_t>(file_.gcount());
      failed_ = failed_ || file_.bad();
    }
    setg(bytes_.data(), bytes_.data() + kept, bytes_.data() + kept + got);
    return got == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
  }

  pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                   std::ios_base::openmode which) override {
    if (!(which & std::ios_base::in) || dir == std::ios_base::end)
      return pos_type(off_type(-1));
    const off_type base =
        dir == std::ios_base::beg ? 0 : start_ + (gptr() - eback());
    return seekpos(pos_type(base + off), which);
  }

  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
    const off_type at = off_type(pos);
    if (!(which & std::ios_base::in) || at < 0)
      return pos_type(off_type(-1));
    if (at >= start_ && at <= start_ + (egptr() - eback())) {
      setg(eback(), eback() + (at - start_), egptr());
      return pos;
    }
    file_.clear();
    if (!file_.seekg(at))
      return pos_type(off_type(-1));
    start_ = at;
    setg(bytes_.data(), bytes_.data(), bytes_.data());
    return pos;
  }

private:
  inputFile file_; // decompressed where gzip'd
  std::size_t block_, window_;
  std::vector<char> bytes_;
  off_type start_ = 0; // the file offset of eback()
  bool failed_ = false;
};

#endif
