// Kismet CSV logs of 3.0 and later, and airodump-ng's Kismet CSV: 38 names
//   Network;NetType;ESSID;BSSID;Info;Channel;Cloaked;Encryption;Decrypted;
//   MaxRate;MaxSeenRate;Beacon;LLC;Data;Crypt;Weak;Total;Carrier;Encoding;
//   FirstTime;LastTime;BestQuality;BestSignal;BestNoise;GPSMinLat;GPSMinLon;
//   GPSMinAlt;GPSMinSpd;GPSMaxLat;GPSMaxLon;...;IP;
// found by their place in the header (column 8 is WEP, "Yes"/"No", before
// 2005-06). Rows of 3.0.0 and 3.0.1 lack the ';' after Total
// ("...;0;3IEEE 802.11b;CCK;..."); airodump-ng writes a ';' of an ESSID as
// it is, adding fields. Line ends are "\n\r" (up to 2006-03), "\r\n", or LF
// after the header and CR LF after each row (airodump-ng). A network never
// heard with a fix keeps Kismet's start values, min 90 / 180, max -90 / -180.
#include "corvane.h"

#include <algorithm>
#include <vector>

namespace {

const char *const names[laterLayout::columnCount] = {
    "NetType",     "ESSID",      "BSSID",     "Info",      "Channel",
    "WEP",         "Encryption", "Total",     "FirstTime", "LastTime",
    "BestQuality", "BestSignal", "BestNoise", "GPSMinLat", "GPSMinLon",
    "GPSMaxLat",   "GPSMaxLon",  "Network"};

/// The names that a record cannot do without, in the order in which a
/// missing one is reported.
const laterLayout::column needed[] = {
    laterLayout::network,  laterLayout::netType, laterLayout::essid,
    laterLayout::bssid,    laterLayout::channel, laterLayout::firstTime,
    laterLayout::lastTime, laterLayout::minLat,  laterLayout::minLon,
    laterLayout::maxLat,   laterLayout::maxLon};

/// The ';'-ended fields of a line; carriage returns at its ends belong to no
/// field.
std::vector<std::string_view> fieldsOf(std::string_view line) {
  while (!line.empty() && line.front() == '\r')
    line.remove_prefix(1);
  while (!line.empty() && line.back() == '\r')
    line.remove_suffix(1);
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (start < line.size()) {
    std::size_t end = line.find(';', start);
    if (end == std::string_view::npos)
      end = line.size();
    fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

laterLayout laterLayoutOf(std::string_view header) {
  laterLayout layout;
  std::fill(std::begin(layout.at), std::end(layout.at), -1);
  const std::vector<std::string_view> fields = fieldsOf(header);
  layout.names = fields.size();
  for (int c = 0; c < laterLayout::columnCount; ++c) {
    auto found = std::find(fields.begin(), fields.end(), names[c]);
    if (found != fields.end())
      layout.at[c] = static_cast<int>(found - fields.begin());
  }
  layout.later = layout.at[laterLayout::firstTime] >= 0;
  for (laterLayout::column c : needed)
    if (layout.at[c] < 0) {
      layout.missing = names[c];
      break;
    }
  return layout;
}

std::array<std::string_view, 30> laterColumns(std::string_view line,
                                              const laterLayout &layout) {
  std::vector<std::string_view> fields = fieldsOf(line);
  const int total = layout.at[laterLayout::total];
  const int essid = layout.at[laterLayout::essid];
  if (fields.size() + 1 == layout.names && total >= 0 &&
      static_cast<std::size_t>(total) < fields.size()) {
    // Total glued to Carrier: its digits are Total, the rest is Carrier.
    std::string_view glued = fields[total];
    std::size_t digits = 0;
    while (digits < glued.size() && isDigit(glued[digits]))
      ++digits;
    if (digits > 0 && digits < glued.size()) {
      fields[total] = glued.substr(0, digits);
      fields.insert(fields.begin() + total + 1, glued.substr(digits));
    }
  } else if (fields.size() > layout.names && essid >= 0 &&
             static_cast<std::size_t>(essid) + fields.size() - layout.names <
                 fields.size()) {
    // An ESSID with k ';' in it runs over k + 1 fields.
    const std::size_t extra = fields.size() - layout.names;
    const char *begin = fields[essid].data();
    const std::string_view last = fields[essid + extra];
    fields[essid] = std::string_view(
        begin, static_cast<std::size_t>(last.data() + last.size() - begin));
    fields.erase(fields.begin() + essid + 1,
                 fields.begin() + essid + 1 + static_cast<long>(extra));
  }
  auto field = [&](laterLayout::column c) -> std::string_view {
    const int at = layout.at[c];
    if (at < 0 || static_cast<std::size_t>(at) >= fields.size())
      return {};
    return fields[at];
  };

  // The 2.x columns: 1 Network, 2 NetType, 3 ESSID, 4 BSSID, 5 Info,
  // 6 Channel, 8 WEP, 14 and 15 the times, 16 to 18 quality, signal and
  // noise, 19 and 20 the minimum, 23 and 24 the maximum latitude and
  // longitude.
  std::array<std::string_view, 30> col{};
  col[0] = field(laterLayout::network);
  col[1] = field(laterLayout::netType);
  col[2] = field(laterLayout::essid);
  col[3] = field(laterLayout::bssid);
  col[4] = field(laterLayout::info);
  col[5] = field(laterLayout::channel);
  if (layout.at[laterLayout::wep] >= 0) {
    col[7] = field(laterLayout::wep);
  } else if (layout.at[laterLayout::encryption] >= 0) {
    // "None" and airodump-ng's "OPN,..." are open; any list of ciphers is
    // not.
    std::string_view encryption = field(laterLayout::encryption);
    col[7] = encryption == "None" || encryption.substr(0, 3) == "OPN"
                 ? std::string_view("No")
                 : std::string_view("Yes");
  }
  col[12] = field(laterLayout::total);
  col[13] = field(laterLayout::firstTime);
  col[14] = field(laterLayout::lastTime);
  col[15] = field(laterLayout::bestQuality);
  col[16] = field(laterLayout::bestSignal);
  col[17] = field(laterLayout::bestNoise);
  col[18] = field(laterLayout::minLat);
  col[19] = field(laterLayout::minLon);
  col[22] = field(laterLayout::maxLat);
  col[23] = field(laterLayout::maxLon);
  if (strtodRule(col[18]) > strtodRule(col[22]) ||
      strtodRule(col[19]) > strtodRule(col[23])) {
    // No fix ever: placed at 0, 0 as a 2.x network without GPS.
    col[18] = col[19] = col[22] = col[23] = "0";
  }
  return col;
}
