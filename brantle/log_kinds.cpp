// The table of log kinds, and the entry points that reach a kind by its
// log-type letter.
#include "log_kinds.h"
#include "brantle.h"
#include "wiglecsv.h"

namespace {

// The first row whose extension INFILE's name holds decides, so ".csv"
// wins over ".xml" in "a.csv.xml" and ".network" in "trip.network.xml".
const logKind kinds[] = {
    {".csv", 'C', openCsvLog, csvLogDate, getKCHeader, getKCRecord},
    {".network", 'N', openScannedLog, networkLogDate, noHeader, getKNRecord},
    {".xml", 'X', openScannedLog, xmlLogDate, getKXHeader, getKXRecord},
    {".netxml", 'M', openNetxmlLog, netxmlLogDate, nullptr, nullptr},
    {".kismet", 'K', openKismetDatabase, kismetDatabaseDate, nullptr, nullptr},
    {".wiglecsv", 'W', openWiglecsvLog, wiglecsvLogDate, nullptr, nullptr},
};

} // namespace

const logKind *logKindOfPath(const std::string &path) {
  // A WiGLE CSV says so in its first line, whatever its name.
  if (startsAsWiglecsv(path))
    return logKindOf('W');
  for (const logKind &kind : kinds)
    if (path.find(kind.extension) != std::string::npos)
      return &kind;
  return nullptr;
}

const logKind *logKindOf(char logType) {
  for (const logKind &kind : kinds)
    if (kind.logType == logType)
      return &kind;
  return nullptr;
}

const std::vector<kisgps> &logReader::ownPoints() const {
  static const std::vector<kisgps> none;
  return none;
}

std::string noHeader(std::istream &) { return ""; } // a .network log has none

scannedLog::scannedLog(const std::string &path, const logKind &kind,
                       const gpsGroups &track)
    : path_(path), kind_(kind), buffer_(path), in_(&buffer_), track_(track) {
  header_ = kind.header(in_);
  hasSignal_ = header_.find("Best") != std::string::npos;
}

std::string scannedLog::surveyDate() { return kind_.logDate(path_); }

bool scannedLog::more() {
  return in_.good() && in_.rdbuf()->sgetc() != std::char_traits<char>::eof();
}

bool scannedLog::next(kismet &rec) {
  if (!more())
    return false;
  rec = kind_.record(in_, hasSignal_, track_);
  return true;
}

std::string scannedLog::failure() const {
  // A read error is no end of the log.
  return buffer_.failed() ? "*ERROR = INVALID INPUT FILE" : "";
}

std::unique_ptr<logReader> openScannedLog(const std::string &path,
                                          const logKind &kind,
                                          const gpsGroups &track,
                                          std::string & /*refusal*/) {
  return std::make_unique<scannedLog>(path, kind, track);
}

// ---------------------------------------------------------------------------
// The entry points by letter
// ---------------------------------------------------------------------------

std::string getKLogDate(std::string path, char logType) {
  const logKind *kind = logKindOf(logType);
  return kind ? kind->logDate(path) : "0000-00-00";
}

std::string getKHeaders(std::istream &in, char logType) {
  const logKind *kind = logKindOf(logType);
  return kind && kind->header ? kind->header(in) : "";
}

kismet getKRecord(std::istream &in, char logType, bool hasSignalColumns,
                  const gpsGroups &track) {
  const logKind *kind = logKindOf(logType);
  return kind && kind->record ? kind->record(in, hasSignalColumns, track)
                              : kismet();
}
