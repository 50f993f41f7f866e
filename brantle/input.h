// brantle's inputs: a log or track is read as it is or, where gzip
// compressed it (its first two bytes 1f 8b), through zlib. The WiGLE app
// exports its logs gzip'd, and archived Kismet logs and tracks often are.
#ifndef BRANTLE_INPUT_H
#define BRANTLE_INPUT_H

#include <fstream>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>

/// Whether the file at \p path begins with gzip's magic bytes.
bool isGzipFile(const std::string &path);

/// A file's name without a trailing ".gz": the name whose ending tells the
/// log's kind.
std::string withoutGzEnding(const std::string &path);

/// An input file, decompressed where it is gzip'd; only a regular file
/// opens. A damaged gzip stream sets badbit, as a read error of a plain
/// file does; seeking back to the start reads it anew.
class inputFile : public std::istream {
public:
  inputFile();
  explicit inputFile(const std::string &path);
  ~inputFile() override;
  inputFile(const inputFile &) = delete;
  inputFile &operator=(const inputFile &) = delete;

  /// Opens \p path; false where it cannot be opened.
  bool open(const std::string &path);
  bool is_open() const { return opened_; }

private:
  std::filebuf plain_;
  std::unique_ptr<std::streambuf> gzip_;
  bool opened_ = false;
};

/// Up to \p size bytes from the start of the file at \p path, decompressed
/// where it is gzip'd.
std::string firstBytes(const std::string &path, std::size_t size);

#endif
