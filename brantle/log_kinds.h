// The kinds of Kismet log that brantle reads, and the one shape in which
// the conversion run reads any of them. Each kind lives in a file of its
// own; the table in log_kinds.cpp is the one place where a kind is chosen.
//
// Adding a kind: write its file with its log date and a logReader, and add
// its row to the table.
#ifndef BRANTLE_LOG_KINDS_H
#define BRANTLE_LOG_KINDS_H

#include "classes.h"
#include "memory.h"

#include <istream>
#include <memory>
#include <string>
#include <vector>

/// One log, read a network at a time.
class logReader {
public:
  virtual ~logReader() = default;

  /// The survey date, year-month-day.
  virtual std::string surveyDate() = 0;

  /// Whether the networks carry signal and noise values; a log without them
  /// makes the run ask for a track.
  virtual bool hasSignal() const = 0;

  /// A refusal that the log's header decides, once the question for a
  /// track is answered and before anything is written; empty for none.
  virtual std::string refusal() { return {}; }

  /// The next network into \p rec; false at the end of the log.
  virtual bool next(kismet &rec) = 0;

  /// After next() gave false: empty when the log was read whole, otherwise
  /// the message that says how it ended (damaged at a line, unreadable).
  virtual std::string failure() const = 0;

  /// Whether failure() tells of damage in the log, up to which it was
  /// converted (a finished result), rather than of a read error.
  virtual bool damaged() const { return false; }

  /// Whether the log holds its own track (a .kismet database's packets),
  /// so that ownPoints() gives each network's points instead of a .gps
  /// track's groups.
  virtual bool hasOwnTrack() const { return false; }
  virtual const std::vector<kisgps> &ownPoints() const;
};

struct logKind;

/// A log read through brantle's scanning helpers (CSV, XML, .network): a
/// header, then one record after another from the stream, by the kind's
/// record reader, until the stream ends.
class scannedLog : public logReader {
public:
  /// Opens \p path and consumes its header with the header reader of
  /// \p kind; its record reader reads each network, with the signal values
  /// of \p track where the log has none. The track may still be loaded
  /// after opening.
  scannedLog(const std::string &path, const logKind &kind,
             const gpsGroups &track);

  std::string surveyDate() override;
  bool hasSignal() const override { return hasSignal_; }
  bool next(kismet &rec) override;
  std::string failure() const override;

  /// The header text.
  const std::string &header() const { return header_; }

protected:
  /// Whether a record follows.
  bool more();

  std::string path_;
  const logKind &kind_;
  fileBuffer buffer_;
  std::istream in_;
  const gpsGroups &track_;
  std::string header_;
  bool hasSignal_ = false;
};

/// How a kind opens a log: the reader, or nullptr with \p refusal set when
/// the log is refused before anything is read.
using logOpener = std::unique_ptr<logReader> (*)(const std::string &path,
                                                 const logKind &kind,
                                                 const gpsGroups &track,
                                                 std::string &refusal);
using headerReader = std::string (*)(std::istream &);
using recordReader = kismet (*)(std::istream &, bool, const gpsGroups &);

/// One row of the table of kinds.
struct logKind {
  const char *extension; // found anywhere in INFILE's name, the first row first
  char logType;          // the log-type letter
  logOpener open;
  /// The survey date of the log at a path.
  std::string (*logDate)(const std::string &path);
  /// For the kinds read from a stream, their header and record readers;
  /// null for those that are not (netxml, database).
  headerReader header;
  recordReader record;
};

/// The opener of the kinds that a scannedLog reads as it is.
std::unique_ptr<logReader> openScannedLog(const std::string &path,
                                          const logKind &kind,
                                          const gpsGroups &track,
                                          std::string &refusal);

/// The kind of INFILE: a WiGLE CSV by its first line, else the kind whose
/// extension its name holds first, in the table's order (a gzip'd log's
/// ".gz" follows it); nullptr for none.
const logKind *logKindOfPath(const std::string &path);

/// The kind of a log-type letter; nullptr for none.
const logKind *logKindOf(char logType);

// The kinds' own entry points, used by the table.
std::unique_ptr<logReader> openCsvLog(const std::string &path,
                                      const logKind &kind,
                                      const gpsGroups &track,
                                      std::string &refusal);
std::unique_ptr<logReader> openNetxmlLog(const std::string &path,
                                         const logKind &kind,
                                         const gpsGroups &track,
                                         std::string &refusal);
std::unique_ptr<logReader> openKismetDatabase(const std::string &path,
                                              const logKind &kind,
                                              const gpsGroups &track,
                                              std::string &refusal);
std::unique_ptr<logReader> openWiglecsvLog(const std::string &path,
                                           const logKind &kind,
                                           const gpsGroups &track,
                                           std::string &refusal);
std::string csvLogDate(const std::string &path);
std::string wiglecsvLogDate(const std::string &path);
std::string xmlLogDate(const std::string &path);
std::string networkLogDate(const std::string &path);
std::string netxmlLogDate(const std::string &path);
std::string kismetDatabaseDate(const std::string &path);
std::string noHeader(std::istream &in);

#endif
