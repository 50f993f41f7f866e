// The network log of Kismet's newcore releases (2009 to 2019) and of
// airodump-ng: one <wireless-network> element per network, read as a
// stream through expat, one network at a time.
#ifndef BRANTLE_NETXML_H
#define BRANTLE_NETXML_H

#include "classes.h"
#include "input.h"
#include "log_kinds.h"

#include <deque>
#include <fstream>
#include <memory>
#include <string>

/// Reads the networks of a .netxml log in file order. The log is fed to the
/// parser a block at a time, so memory does not grow with the log.
class netxmlReader : public logReader {
public:
  /// Opens \p path; a file that cannot be read reads as damaged at line 1.
  explicit netxmlReader(const std::string &path);
  ~netxmlReader();
  netxmlReader(const netxmlReader &) = delete;
  netxmlReader &operator=(const netxmlReader &) = delete;

  /// The next network into \p rec; false at the end of the log or at the
  /// first damage, after every network that closed before it.
  bool next(kismet &rec) override;

  std::string surveyDate() override;
  bool hasSignal() const override { return true; }
  std::string failure() const override;

  /// After next() gave false: whether the log ended in damage (ill-formed,
  /// cut off or unreadable), and the line at which the parser stopped.
  bool damaged() const override { return damaged_; }
  unsigned long damageLine() const { return damageLine_; }

  /// After next() gave false: whether reading the file failed.
  bool readFailed() const { return readFailed_; }

  struct state; // the parser's view of the element being read

private:
  std::string path_;
  inputFile in_;
  std::unique_ptr<state> state_;
  std::deque<kismet> ready_; // networks closed in the last block
  bool finished_ = false;
  bool damaged_ = false;
  bool readFailed_ = false;
  unsigned long damageLine_ = 0;
};

/// The bytes of a text that expat gives as UTF-8: a character below 256 is
/// the byte of that value (the log is declared ISO-8859-1, and airodump-ng
/// writes every byte of 0x80 and above as a reference to that byte); any
/// other character keeps its UTF-8 bytes.
std::string netxmlBytes(const std::string &utf8);

#endif
