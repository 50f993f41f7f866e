// The CSV log of Kismet 2.x, and the choice between it and the later CSV
// layouts, which share its extension.
//
//   Network;NetType;ESSID;BSSID;Info;Channel;Maxrate;WEP;LLC;Data;...
//   1;infrastructure;linksys;00:06:25:AA:01:01;None;06;11.0;No;3;0;0;0;3;
//   Mon Mar  3 09:05:01 2003;Mon Mar  3 09:05:17 2003;45;205;153;40.712345;
//   -74.005676;35.500000;12.250000;40.716000;-74.000999;37.500000;22.000000;
//   ;;;;;;
// (one line per network, CR LF line ends). A network whose DHCP range Kismet
// learned has 30 columns instead of 32, so every line is read on its own.
#include "brantle.h"
#include "input.h"
#include "later_csv.h"
#include "log_kinds.h"
#include "memory.h"
#include "numbers.h"
#include "scan.h"

#include <fstream>
#include <iostream>

namespace {

/// A log of the first 2.x layouts, which lack the signal columns.
const char *const oldVersion =
    "*ERROR = OLD LOG VERSION, UNSUPPORTED UNTIL REQUESTED";

/// The 32 columns of one network line.
void readCsvColumns(std::istream &ls, kismet &rec) {
  auto number = [&](auto &value) {
    if (!readNumber(ls, value, rec))
      return false;
    skipOne(ls); // the ';' after the number
    return true;
  };
  auto text = [&] { return common::getThis(ls, ';'); };
  auto time = [&](std::string &day, std::string &month, std::int32_t &date,
                  std::int32_t &hour, std::int32_t &min, std::int32_t &sec,
                  std::int32_t &year) {
    if (!readTime(ls, day, month, date, hour, min, sec, year)) {
      rec.valid = false;
      return false;
    }
    skipOne(ls);
    return true;
  };

  if (!number(rec.number))
    return;
  if (rec.number < 1)
    rec.valid = false;
  rec.type = text();
  if (!isNetworkType(rec.type))
    rec.valid = false;
  rec.ssid = text();
  rec.bssid = text();
  if (rec.bssid.size() != 17)
    rec.valid = false;
  rec.info = text();
  if (!number(rec.channel))
    return;
  if (rec.channel < 1 || rec.channel > 14)
    rec.valid = false;
  if (!number(rec.maxrate))
    return;
  rec.wep = text();
  if (rec.wep != "Yes" && rec.wep != "No")
    rec.valid = false;
  for (std::int32_t *count :
       {&rec.llc, &rec.data, &rec.crypt, &rec.weak, &rec.total})
    if (!number(*count))
      return;
  if (!time(rec.firstDay, rec.firstMonth, rec.firstDate, rec.firstHour,
            rec.firstMin, rec.firstSec, rec.firstYear) ||
      !time(rec.lastDay, rec.lastMonth, rec.lastDate, rec.lastHour, rec.lastMin,
            rec.lastSec, rec.lastYear))
    return;
  for (std::int32_t *best : {&rec.bestQuality, &rec.bestSignal, &rec.bestNoise})
    if (!number(*best))
      return;
  for (double *bound : {&rec.minLat, &rec.minLon, &rec.minAlt, &rec.minSpd,
                        &rec.maxLat, &rec.maxLon, &rec.maxAlt, &rec.maxSpd})
    if (!number(*bound))
      return;
  for (std::string *extra : {&rec.extraText1, &rec.extraText2, &rec.extraText3,
                             &rec.extraText4, &rec.extraText5, &rec.extraText6})
    *extra = text();
}

} // namespace

std::string getKCHeader(std::istream &in) { return common::getThis(in, '\n'); }

kismet getKCRecord(std::istream &in, bool hasSignalColumns,
                   const gpsGroups & /*track: the log has its own signal*/) {
  kismet rec;
  rec.valid = true;
  if (!hasSignalColumns) {
    // A log without best quality, signal and noise: the run stops after
    // this message.
    std::cout << '\n' << oldVersion << '\n' << std::endl;
    return rec;
  }

  // White space in front of the line (the rest of a stray word's line) is
  // skipped as the number of column 1 would skip it.
  in >> std::ws;
  const std::string line = takeLine(in);
  memoryBuffer lineBuffer(line);
  std::istream ls(&lineBuffer);
  readCsvColumns(ls, rec);
  fillUnsetMaximum(rec);

  // Look ahead at the next word: the start of a network line is put back,
  // a short word is stray text after this network.
  std::string word;
  in >> word;
  if (in.eof())
    return rec; // the log is over
  if (word.size() <= 6) {
    std::cout << "execution obstructed by unexpected: " << word
              << " after network " << rec.number << std::endl;
  } else {
    in.seekg(in.tellg() - static_cast<std::streamoff>(word.size()));
  }
  return rec;
}

namespace {

/// A 2.x CSV log; one without the signal columns is refused once the
/// question for a track is answered, where a network follows its header.
class csvLog : public scannedLog {
public:
  using scannedLog::scannedLog;

  std::string refusal() override {
    return !hasSignal_ && more() ? oldVersion : "";
  }
};

} // namespace

std::unique_ptr<logReader> openCsvLog(const std::string &path,
                                      const logKind &kind,
                                      const gpsGroups &track,
                                      std::string & /*refusal*/) {
  auto log = std::make_unique<csvLog>(path, kind, track);
  const csvLayout layout = csvLayoutOf(log->header());
  if (layout.later)
    return openLaterCsvLog(path, layout);
  return log;
}

std::string csvLogDate(const std::string &path) {
  inputFile in(path);
  std::string header;
  std::getline(in, header);
  const csvLayout layout = csvLayoutOf(header);
  if (layout.later)
    return laterCsvLogDate(in, layout);
  // Column 14 of the first network: the first-seen time.
  for (int field = 0; field < 13; ++field)
    common::skipThis(in, ';');
  std::string dayName;
  in >> dayName;
  return logDateAfterDayName(in, ';');
}
