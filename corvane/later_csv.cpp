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
    "GPSMaxLat",   "GPSMaxLon",  "Network",   "Carrier"};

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
  // Before 2.4.5 a 2.x header has no Best columns, and its times are named
  // First and Last.
  layout.oldest =
      !layout.later && !fields.empty() && fields.front() == "Network" &&
      std::find(fields.begin(), fields.end(), "BestQuality") == fields.end();
  if (layout.oldest)
    for (auto [c, name] : {std::pair{laterLayout::firstTime, "First"},
                           std::pair{laterLayout::lastTime, "Last"}}) {
      auto found = std::find(fields.begin(), fields.end(), name);
      if (found != fields.end())
        layout.at[c] = static_cast<int>(found - fields.begin());
    }
  for (laterLayout::column c : needed)
    if (layout.at[c] < 0) {
      // A column is named as the layout calls it.
      layout.missing = !layout.oldest                ? names[c]
                       : c == laterLayout::firstTime ? "First"
                       : c == laterLayout::lastTime  ? "Last"
                                                     : names[c];
      break;
    }
  return layout;
}

namespace {

/// Mends the quirks of real files of the later layouts in \p fields: Total
/// glued to Carrier (3.0.0 and 3.0.1), an ESSID whose ';' add fields
/// (airodump-ng).
void mendLaterQuirks(std::vector<std::string_view> &fields,
                     const laterLayout &layout) {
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
}

} // namespace

networkTexts laterTexts(std::string_view line, const laterLayout &layout) {
  std::vector<std::string_view> fields = fieldsOf(line);
  // 2.x rows carry more fields than their header names, and their SSIDs
  // hold no ';': only the later layouts' quirks are mended.
  if (layout.later)
    mendLaterQuirks(fields, layout);
  auto field = [&](laterLayout::column c) -> std::string_view {
    const int at = layout.at[c];
    if (at < 0 || static_cast<std::size_t>(at) >= fields.size())
      return {};
    return fields[at];
  };

  networkTexts t;
  t.type = field(laterLayout::netType);
  t.ssid = field(laterLayout::essid);
  t.bssid = field(laterLayout::bssid);
  t.info = field(laterLayout::info);
  t.channel = field(laterLayout::channel);
  if (layout.at[laterLayout::wep] >= 0) {
    t.wep = field(laterLayout::wep);
  } else if (layout.at[laterLayout::encryption] >= 0) {
    // "None" and airodump-ng's "OPN,..." are open; any list of ciphers is
    // not.
    std::string_view encryption = field(laterLayout::encryption);
    t.wep = encryption == "None" || encryption.substr(0, 3) == "OPN"
                ? std::string_view("No")
                : std::string_view("Yes");
  }
  t.firstTime = field(laterLayout::firstTime);
  t.lastTime = field(laterLayout::lastTime);
  t.quality = field(laterLayout::bestQuality);
  t.signal = field(laterLayout::bestSignal);
  t.noise = field(laterLayout::bestNoise);
  t.minLat = field(laterLayout::minLat);
  t.minLon = field(laterLayout::minLon);
  t.maxLat = field(laterLayout::maxLat);
  t.maxLon = field(laterLayout::maxLon);
  t.carrier = field(laterLayout::carrier);
  fillUnsetMaximum(t);
  if (strtodRule(t.minLat) > strtodRule(t.maxLat) ||
      strtodRule(t.minLon) > strtodRule(t.maxLon)) {
    // No fix ever: placed at 0, 0 as a 2.x network without GPS.
    t.minLat = t.minLon = t.maxLat = t.maxLon = "0";
  }
  return t;
}

std::unique_ptr<ns1Source> openLaterCsvSource(const std::string &logPath,
                                              const std::string &trackPath,
                                              const laterLayout &layout) {
  return std::make_unique<csvLinesSource>(
      logPath, trackPath, true,
      [layout](std::string_view line) { return laterTexts(line, layout); },
      layout.oldest);
}
