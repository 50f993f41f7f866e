// Kismet CSV logs of 3.0 and later, and airodump-ng's Kismet CSV.
//
//   Network;NetType;ESSID;BSSID;Info;Channel;Cloaked;Encryption;Decrypted;
//   MaxRate;MaxSeenRate;Beacon;LLC;Data;Crypt;Weak;Total;Carrier;Encoding;
//   FirstTime;LastTime;BestQuality;BestSignal;BestNoise;GPSMinLat;...;IP;
//   1;infrastructure;linksys;00:06:25:AA:01:01;;6;No;None;No;11.0;11000;100;
//   3;0;0;0;3;IEEE 802.11b;CCK;Mon Mar  3 14:05:01 2003;...;0.0.0.0;
// (one line per network; column 8 is WEP, "Yes" or "No", before 2005-06).
// What real files do besides:
// - 3.0.0 and 3.0.1 lost the ';' after Total: "...;0;3IEEE 802.11b;CCK;...",
//   one field fewer than the header names;
// - airodump-ng writes the ESSID raw, so a ';' in it adds fields;
// - line ends are "\n\r" (3.0 to 2006-03: every row starts with a carriage
//   return), "\r\n" (2006-04 on), or LF after the header and CR LF after
//   each row (airodump-ng);
// - a network never heard with a fix keeps Kismet's start values, minimum
//   90 / 180 and maximum -90 / -180; airodump-ng writes 0 without GPS.
#include "later_csv.h"
#include "brantle.h"
#include "log_kinds.h"
#include "memory.h"
#include "numbers.h"
#include "scan.h"

#include <algorithm>

namespace {

/// The ';'-ended fields of a line, carriage returns at either end dropped.
std::vector<std::string_view> splitFields(std::string_view line) {
  while (!line.empty() && line.front() == '\r')
    line.remove_prefix(1);
  while (!line.empty() && line.back() == '\r')
    line.remove_suffix(1);
  std::vector<std::string_view> fields;
  if (line.empty())
    return fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = line.find(';', start);
    if (end == std::string_view::npos) {
      if (start < line.size())
        fields.push_back(line.substr(start)); // a last field without its ';'
      break;
    }
    fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

const char *const columnNames[csvLayout::columnCount] = {
    "Network",   "NetType",   "ESSID",       "BSSID",      "Info",
    "Channel",   "WEP",       "Encryption",  "MaxRate",    "LLC",
    "Data",      "Crypt",     "Weak",        "Total",      "Carrier",
    "FirstTime", "LastTime",  "BestQuality", "BestSignal", "BestNoise",
    "GPSMinLat", "GPSMinLon", "GPSMinAlt",   "GPSMinSpd",  "GPSMaxLat",
    "GPSMaxLon", "GPSMaxAlt", "GPSMaxSpd"};

/// The columns without which no record can be read, in the order in which a
/// missing one is reported.
const csvLayout::column neededColumns[] = {
    csvLayout::network,  csvLayout::netType, csvLayout::essid,
    csvLayout::bssid,    csvLayout::channel, csvLayout::firstTime,
    csvLayout::lastTime, csvLayout::minLat,  csvLayout::minLon,
    csvLayout::maxLat,   csvLayout::maxLon};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// "None" and airodump-ng's "OPN,..." are open networks; any other list of
/// ciphers ("WEP", "WPA,TKIP", "WPA2,AES-CCM", ...) is encrypted.
std::string encryptionToWep(std::string_view encryption) {
  const bool open = encryption == "None" || encryption.substr(0, 3) == "OPN";
  return open ? "No" : "Yes";
}

} // namespace

csvLayout csvLayoutOf(std::string_view header) {
  csvLayout layout;
  std::fill(std::begin(layout.at), std::end(layout.at), -1);
  const std::vector<std::string_view> names = splitFields(header);
  layout.names = names.size();
  for (std::size_t i = names.size(); i-- > 0;)
    for (int c = 0; c < csvLayout::columnCount; ++c)
      if (names[i] == columnNames[c])
        layout.at[c] = static_cast<int>(i); // the first of a name counts
  layout.later = layout.at[csvLayout::firstTime] >= 0;
  for (csvLayout::column c : neededColumns)
    if (layout.at[c] < 0) {
      layout.missing = columnNames[c];
      break;
    }
  return layout;
}

bool isBlankCsvLine(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

csvRow::csvRow(std::string_view line, const csvLayout &layout)
    : layout_(layout), fields_(splitFields(line)) {
  const std::size_t names = layout.names;
  const int total = layout.at[csvLayout::total];
  const int essid = layout.at[csvLayout::essid];
  if (fields_.size() + 1 == names && total >= 0 &&
      static_cast<std::size_t>(total) < fields_.size()) {
    // Total and Carrier glued ("3IEEE 802.11b"): the digits are Total, the
    // rest is Carrier, and the fields after it move back into place.
    std::string_view glued = fields_[total];
    std::size_t digits = 0;
    while (digits < glued.size() && isDigit(glued[digits]))
      ++digits;
    if (digits > 0 && digits < glued.size()) {
      fields_[total] = glued.substr(0, digits);
      fields_.insert(fields_.begin() + total + 1, glued.substr(digits));
    }
  } else if (fields_.size() > names && essid >= 0 &&
             static_cast<std::size_t>(essid) + (fields_.size() - names) <
                 fields_.size()) {
    // k fields too many: the ESSID held k ';', it runs over k+1 fields.
    const std::size_t extra = fields_.size() - names;
    const std::string_view first = fields_[essid];
    const std::string_view last = fields_[essid + extra];
    fields_[essid] = std::string_view(
        first.data(),
        static_cast<std::size_t>(last.data() + last.size() - first.data()));
    fields_.erase(fields_.begin() + essid + 1,
                  fields_.begin() + essid + 1 + static_cast<long>(extra));
  }
}

std::string_view csvRow::column(csvLayout::column c) const {
  const int at = layout_.at[c];
  if (at < 0 || static_cast<std::size_t>(at) >= fields_.size())
    return {};
  return fields_[at];
}

bool getKCLaterRecord(std::istream &in, const csvLayout &layout, kismet &rec) {
  std::string line;
  do {
    if (!in.good() || in.rdbuf()->sgetc() == std::char_traits<char>::eof())
      return false;
    line = takeLine(in);
  } while (isBlankCsvLine(line));

  const csvRow row(line, layout);
  rec = kismet();
  rec.valid = true;
  auto text = [&](csvLayout::column c) { return std::string(row.column(c)); };
  // A column that the header lacks reads as 0; one that it has must hold a
  // number.
  auto number = [&](csvLayout::column c, auto &value) {
    if (layout.at[c] >= 0 && !fieldNumber(row.column(c), value))
      rec.valid = false;
  };

  if (!fieldNumber(row.column(csvLayout::network), rec.number) ||
      rec.number < 1)
    rec.valid = false;
  rec.type = text(csvLayout::netType);
  if (!isNetworkType(rec.type))
    rec.valid = false;
  rec.ssid = text(csvLayout::essid);
  rec.bssid = text(csvLayout::bssid);
  if (rec.bssid.size() != 17)
    rec.valid = false;
  rec.info = text(csvLayout::info);
  // A channel of 0 or below is one Kismet never learned (airodump-ng writes
  // -1 for a 5 GHz channel): no channel to show.
  if (!fieldNumber(row.column(csvLayout::channel), rec.channel) ||
      rec.channel < 1)
    rec.valid = false;
  if (row.column(csvLayout::carrier) == "IEEE 802.11a")
    rec.band = channelBand::ghz5;
  number(csvLayout::maxRate, rec.maxrate);
  if (layout.at[csvLayout::wep] >= 0)
    rec.wep = text(csvLayout::wep);
  else if (layout.at[csvLayout::encryption] >= 0)
    rec.wep = encryptionToWep(row.column(csvLayout::encryption));
  else
    rec.wep = "No";
  if (rec.wep != "Yes" && rec.wep != "No")
    rec.valid = false;
  number(csvLayout::llc, rec.llc);
  number(csvLayout::data, rec.data);
  number(csvLayout::crypt, rec.crypt);
  number(csvLayout::weak, rec.weak);
  number(csvLayout::total, rec.total);
  if (!fieldTime(row.column(csvLayout::firstTime), rec.firstDay, rec.firstMonth,
                 rec.firstDate, rec.firstHour, rec.firstMin, rec.firstSec,
                 rec.firstYear) ||
      !fieldTime(row.column(csvLayout::lastTime), rec.lastDay, rec.lastMonth,
                 rec.lastDate, rec.lastHour, rec.lastMin, rec.lastSec,
                 rec.lastYear))
    rec.valid = false;
  number(csvLayout::bestQuality, rec.bestQuality);
  number(csvLayout::bestSignal, rec.bestSignal);
  number(csvLayout::bestNoise, rec.bestNoise);
  for (auto [c, value] : {std::pair{csvLayout::minLat, &rec.minLat},
                          std::pair{csvLayout::minLon, &rec.minLon},
                          std::pair{csvLayout::maxLat, &rec.maxLat},
                          std::pair{csvLayout::maxLon, &rec.maxLon}})
    if (!fieldNumber(row.column(c), *value))
      rec.valid = false;
  number(csvLayout::minAlt, rec.minAlt);
  number(csvLayout::minSpd, rec.minSpd);
  number(csvLayout::maxAlt, rec.maxAlt);
  number(csvLayout::maxSpd, rec.maxSpd);

  fillUnsetMaximum(rec);
  // Never heard with a fix: Kismet's start values give a box whose minimum
  // lies beyond its maximum. No position, as for a network without GPS.
  if (rec.minLat > rec.maxLat || rec.minLon > rec.maxLon)
    rec.minLat = rec.minLon = rec.maxLat = rec.maxLon = 0.0;
  return true;
}

std::string laterCsvLogDate(std::istream &in, const csvLayout &layout) {
  // FirstTime of the first row.
  std::string line;
  while (std::getline(in, line) && isBlankCsvLine(line)) {
  }
  const std::string firstTime(
      csvRow(line, layout).column(csvLayout::firstTime));
  memoryBuffer timeBuffer(firstTime);
  std::istream times(&timeBuffer);
  std::string dayName;
  times >> dayName;
  return logDateAfterDayName(times, ';');
}

namespace {

/// A later CSV log: every row carries its signal values; a header without a
/// name that a record needs is refused.
class laterCsvLog : public logReader {
public:
  laterCsvLog(const std::string &path, const csvLayout &layout)
      : path_(path), layout_(layout), buffer_(path), in_(&buffer_) {
    getKCHeader(in_);
  }

  std::string surveyDate() override { return csvLogDate(path_); }
  bool hasSignal() const override { return true; }
  std::string refusal() override {
    return layout_.missing.empty()
               ? ""
               : "*ERROR = UNKNOWN LOG LAYOUT, MISSING COLUMN " +
                     layout_.missing;
  }
  bool next(kismet &rec) override {
    return getKCLaterRecord(in_, layout_, rec);
  }
  std::string failure() const override {
    return buffer_.failed() ? "*ERROR = INVALID INPUT FILE" : "";
  }

private:
  std::string path_;
  csvLayout layout_;
  fileBuffer buffer_;
  std::istream in_;
};

} // namespace

std::unique_ptr<logReader> openLaterCsvLog(const std::string &path,
                                           const csvLayout &layout) {
  return std::make_unique<laterCsvLog>(path, layout);
}
