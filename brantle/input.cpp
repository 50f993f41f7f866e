/*
 * Reads an input file through a plain filebuf or, when its first bytes are gzip's magic, through a
 * zlib-backed buffer, and opens regular files only. gzipBuffer decompresses 64 KiB blocks into its
 * get area and keeps the decompressed offset of each block's start. Seeks inside the held block
 * stay in memory; other seeks go through gzseek.
 */
#include "input.h"

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <ios>
#include <system_error>
#include <vector>

namespace {

/// A gzip file read through zlib in blocks.
class gzipBuffer : public std::streambuf {
public:
  // The get area starts empty, so the first read goes to underflow; gzbuffer sizes zlib's own
  // buffer and has to be called before any read.
  explicit gzipBuffer(gzFile file) : file_(file), bytes_(1 << 16) {
    gzbuffer(file_, 1 << 17);
    setg(bytes_.data(), bytes_.data(), bytes_.data());
  }
  ~gzipBuffer() override { gzclose_r(file_); }
  gzipBuffer(const gzipBuffer &) = delete;
  gzipBuffer &operator=(const gzipBuffer &) = delete;

protected:
  int_type underflow() override {
    if (gptr() < egptr())
      return traits_type::to_int_type(*gptr());
    // start_ moves past the block just used: 65536 bytes read from start_ 0 put the next block at
    // 65536.
    start_ += egptr() - eback();
    setg(bytes_.data(), bytes_.data(), bytes_.data());
    const int got =
        gzread(file_, bytes_.data(), static_cast<unsigned>(bytes_.size()));
    // zlib's error state is asked only when gzread gave nothing; a clean end gives 0 with Z_OK and
    // becomes eof.
    int error = Z_OK;
    if (got <= 0)
      gzerror(file_, &error);
    // A damaged or cut stream is a read error, not the end of the log: the
    // stream that reads through this buffer turns it into badbit.
    if (got < 0 || error != Z_OK)
      throw std::ios_base::failure("damaged gzip stream");
    if (got == 0)
      return traits_type::eof();
    setg(bytes_.data(), bytes_.data(), bytes_.data() + got);
    return traits_type::to_int_type(*gptr());
  }

  pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                   std::ios_base::openmode which) override {
    // Only the read position seeks, and never from the end, whose decompressed offset is unknown
    // until the stream has been read through.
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
    // A target inside the held block, its end included, only moves gptr: start_ 65536 with 1000
    // bytes held and at 66000 puts gptr 464 bytes in.
    if (at >= start_ && at <= start_ + (egptr() - eback())) {
      setg(eback(), eback() + (at - start_), egptr());
      return pos;
    }
    // The emptied get area makes the next read refill from the new start_.
    gzclearerr(file_);
    if (gzseek(file_, static_cast<z_off_t>(at), SEEK_SET) < 0)
      return pos_type(off_type(-1));
    start_ = at;
    setg(bytes_.data(), bytes_.data(), bytes_.data());
    return pos;
  }

private:
  gzFile file_;
  std::vector<char> bytes_;
  off_type start_ = 0; // the offset in the decompressed data of eback()
};

/// Only a regular file is opened: a FIFO without a writer would block the
/// run, and a device such as /dev/zero never ends.
bool isRegular(const std::string &path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

} // namespace

bool isGzipFile(const std::string &path) {
  if (!isRegular(path))
    return false;
  std::ifstream in(path, std::ios::in | std::ios::binary);
  char magic[2] = {};
  return in.read(magic, 2) && magic[0] == '\x1f' && magic[1] == '\x8b';
}

std::string withoutGzEnding(const std::string &path) {
  const std::string gz = ".gz";
  return path.size() > gz.size() &&
                 path.compare(path.size() - gz.size(), gz.size(), gz) == 0
             ? path.substr(0, path.size() - gz.size())
             : path;
}

inputFile::inputFile() : std::istream(nullptr) {}

inputFile::inputFile(const std::string &path) : inputFile() { open(path); }

inputFile::~inputFile() = default;

bool inputFile::open(const std::string &path) {
  opened_ = false;
  gzip_.reset();
  if (!isRegular(path)) {
    rdbuf(&plain_);
    clear(std::ios::failbit);
    return false;
  }
  if (isGzipFile(path)) {
    // A failed gzopen leaves gzip_ null, so open gives false and the stream is marked failed.
    if (gzFile file = gzopen(path.c_str(), "rb"))
      gzip_ = std::make_unique<gzipBuffer>(file);
    rdbuf(gzip_.get());
    opened_ = gzip_ != nullptr;
  } else {
    opened_ = plain_.open(path, std::ios::in | std::ios::binary) != nullptr;
    rdbuf(&plain_);
  }
  clear(opened_ ? std::ios::goodbit : std::ios::failbit);
  return opened_;
}

std::string firstBytes(const std::string &path, std::size_t size) {
  std::string bytes(size, '\0');
  inputFile in(path);
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  // gcount trims the zeros past a short file: a 100-byte file asked for 4096 bytes gives 100.
  bytes.resize(in.is_open() ? static_cast<std::size_t>(in.gcount()) : 0);
  return bytes;
}
