// An output is written to a new file beside it and put in its place only
// when the run has ended: until then an existing output stays byte for
// byte, and a reader of it never sees half a conversion. A run that fails
// or is interrupted (SIGINT, SIGTERM, SIGHUP) removes its new file.
#ifndef BRANTLE_REPLACED_FILE_H
#define BRANTLE_REPLACED_FILE_H

#include <fstream>
#include <string>

class replacedFile {
public:
  replacedFile() = default;
  replacedFile(const replacedFile &) = delete;
  replacedFile &operator=(const replacedFile &) = delete;
  /// A file not put in place is removed.
  ~replacedFile();

  /// Opens \p out, with \p mode and truncated, on a new file in the folder
  /// of \p path: of the file it names where \p path is a link. An output
  /// that exists and is no regular file (a device, a FIFO, the console) is
  /// opened itself, as it cannot be replaced. False where no file can be
  /// made there.
  bool open(const std::string &path, std::ofstream &out,
            std::ios::openmode mode);

  /// Closes \p out, puts the new file's bytes on the disk and the new file
  /// in the output's place, with the permission bits of the file it
  /// replaces, then puts the folder's entry on the disk. False, with the
  /// new file removed and the old one whole, where writing, flushing or
  /// the renaming failed; false too where the folder could not be flushed
  /// (the output is then in place, but may not survive a power cut).
  bool commit(std::ofstream &out);

  /// Closes \p out and removes the new file.
  void discard(std::ofstream &out);

private:
  std::string target_; // the file replaced
  std::string temp_;   // the new file; empty when written in place
  int slot_ = -1;      // its place in the list an interrupt removes
};

#endif
