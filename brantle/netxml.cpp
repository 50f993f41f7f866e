// Kismet newcore .netxml logs, and the netxml of airodump-ng.
//
//   <detection-run kismet-version="2013.03.R0" start-time="Mon Mar  3 ...">
//     <wireless-network number="2" type="infrastructure"
//      first-time="Mon Mar  3 14:05:01 2003" last-time="...">
//       <SSID ...>                       one per advertised SSID, or none
//         <max-rate>11.000000</max-rate>
//         <encryption>None</encryption>  one per cipher: WEP, WPA+PSK, ...
//         <essid cloaked="false">linksys</essid>
//         <info>AP;NYC-12</info>
//       </SSID>
//       <BSSID>00:06:25:AA:01:01</BSSID>
//       <channel>6</channel>
//       <packets> <LLC>3</LLC> <data>0</data> <crypt>0</crypt>
//                 <total>3</total> ... </packets>
//       <snr-info> ... <max_signal_dbm>-51</max_signal_dbm>
//                  <max_noise_dbm>-100</max_noise_dbm>
//                  <max_signal_rssi>0</max_signal_rssi> ... </snr-info>
//       <gps-info> <min-lat> <min-lon> <min-alt> <min-spd>
//                  <max-lat> <max-lon> <max-alt> <max-spd> ... </gps-info>
//       <wireless-client ...> a station, with its own SSID, snr-info and
//                             gps-info </wireless-client>
//     </wireless-network>
// (one element a line, indented with blanks by Kismet, with tabs by
// airodump-ng). Only the first SSID block of a network counts, and nothing
// inside a wireless-client reaches the network.
#include "netxml.h"
#include "numbers.h"
#include "scan.h"

#include <expat.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Kismet's start values for the signal it has not yet seen: a maximum of
// -256 dBm and a minimum of 1024 for RSSI. 0 means no reading too.
bool isReading(std::int32_t value) {
  return value != 0 && value != -256 && value != 1024;
}

// The elements a record is read from; every other name is `other`.
enum class element : std::uint8_t {
  other,
  wirelessNetwork,
  wirelessClient,
  ssid,
  essid,
  encryption,
  maxRate,
  info,
  bssid,
  channel,
  freqMhz,
  packets,
  llc,
  data,
  crypt,
  total,
  snrInfo,
  maxSignalDbm,
  maxNoiseDbm,
  maxSignalRssi,
  maxNoiseRssi,
  gpsInfo,
  boxFirst, // the eight values of <gps-info>, in the order of a record's box
  boxLast = boxFirst + 7,
};

/// The element of value \p i of the box.
constexpr element box(int i) {
  return static_cast<element>(static_cast<int>(element::boxFirst) + i);
}

struct elementName {
  std::string_view name;
  element id;
};
const elementName elementNames[] = {
    {"wireless-network", element::wirelessNetwork},
    {"wireless-client", element::wirelessClient},
    {"SSID", element::ssid},
    {"essid", element::essid},
    {"encryption", element::encryption},
    {"max-rate", element::maxRate},
    {"info", element::info},
    {"BSSID", element::bssid},
    {"channel", element::channel},
    {"freqmhz", element::freqMhz},
    {"packets", element::packets},
    {"LLC", element::llc},
    {"data", element::data},
    {"crypt", element::crypt},
    {"total", element::total},
    {"snr-info", element::snrInfo},
    {"max_signal_dbm", element::maxSignalDbm},
    {"max_noise_dbm", element::maxNoiseDbm},
    {"max_signal_rssi", element::maxSignalRssi},
    {"max_noise_rssi", element::maxNoiseRssi},
    {"gps-info", element::gpsInfo},
    {"min-lat", box(0)},
    {"min-lon", box(1)},
    {"min-alt", box(2)},
    {"min-spd", box(3)},
    {"max-lat", box(4)},
    {"max-lon", box(5)},
    {"max-alt", box(6)},
    {"max-spd", box(7)},
};

element elementOf(const XML_Char *name) {
  const std::string_view text(name);
  for (const elementName &e : elementNames)
    if (e.name.size() == text.size() && e.name == text)
      return e.id;
  return element::other;
}

// The signal and noise readings of <snr-info>, in the order of their
// elements.
enum class snr {
  signalDbm,
  noiseDbm,
  signalRssi,
  noiseRssi,
  count,
};

} // namespace

struct netxmlReader::state {
  XML_Parser parser = nullptr;
  std::deque<kismet> *ready = nullptr;

  // The elements from the root down to the element being read.
  std::vector<element> path;
  std::size_t networkDepth = 0; // path size inside <wireless-network>; 0 off
  std::size_t clientDepth = 0;  // the same for a <wireless-client>
  std::string text;             // character data of the current element

  // The network being read.
  kismet rec;
  int ssidBlocks = 0;
  bool ssidNamed = false; // an essid with a name and not cloaked
  bool cloaked = false;
  bool encrypted = false;
  bool infoSeen = false;
  bool bssidPassed = false;
  bool channelPassed = false;
  double freqMhz = 0.0;          // the frequency most packets were heard on
  std::int64_t freqPackets = -1; // and their count
  std::array<std::int32_t, static_cast<int>(snr::count)> snrValues{};
  std::array<bool, static_cast<int>(snr::count)> snrSeen{};

  void startNetwork(const XML_Char **attributes);
  void endNetwork();
  void leaf(element name, element parent);
};

namespace {

std::string attributeOf(const XML_Char **attributes, const char *name) {
  for (const XML_Char **a = attributes; a && *a; a += 2)
    if (std::strcmp(a[0], name) == 0)
      return netxmlBytes(a[1]);
  return {};
}

void XMLCALL onStart(void *data, const XML_Char *name,
                     const XML_Char **attributes) {
  auto &s = *static_cast<netxmlReader::state *>(data);
  const element e = elementOf(name);
  s.path.push_back(e);
  s.text.clear();
  if (s.clientDepth != 0)
    return;
  if (s.networkDepth == 0) {
    if (e == element::wirelessNetwork) {
      s.networkDepth = s.path.size();
      s.startNetwork(attributes);
    }
    return;
  }
  if (e == element::wirelessClient) {
    s.clientDepth = s.path.size();
  } else if (e == element::ssid && s.path.size() == s.networkDepth + 1) {
    ++s.ssidBlocks;
  } else if (e == element::essid && s.ssidBlocks == 1) {
    s.cloaked = attributeOf(attributes, "cloaked") == "true";
  }
}

void XMLCALL onEnd(void *data, const XML_Char * /*name*/) {
  auto &s = *static_cast<netxmlReader::state *>(data);
  const std::size_t depth = s.path.size();
  if (s.clientDepth != 0) {
    if (depth == s.clientDepth)
      s.clientDepth = 0;
  } else if (s.networkDepth != 0) {
    if (depth == s.networkDepth) {
      s.endNetwork();
      s.networkDepth = 0;
    } else if (s.path[depth - 1] != element::other) {
      s.leaf(s.path[depth - 1], s.path[depth - 2]);
    }
  }
  s.path.pop_back();
  s.text.clear();
}

// Character data counts only for an element a record is read from; the
// text is cleared at every tag.
void XMLCALL onText(void *data, const XML_Char *text, int length) {
  auto &s = *static_cast<netxmlReader::state *>(data);
  if (s.networkDepth != 0 && s.clientDepth == 0 &&
      s.path.back() != element::other)
    s.text.append(text, static_cast<std::size_t>(length));
}

} // namespace

void netxmlReader::state::startNetwork(const XML_Char **attributes) {
  rec = kismet();
  rec.valid = true;
  ssidBlocks = 0;
  ssidNamed = cloaked = encrypted = infoSeen = false;
  bssidPassed = channelPassed = false;
  freqMhz = 0.0;
  freqPackets = -1;
  snrValues.fill(0);
  snrSeen.fill(false);

  if (!fieldNumber(attributeOf(attributes, "number"), rec.number) ||
      rec.number < 1)
    rec.valid = false;
  rec.type = attributeOf(attributes, "type");
  if (!isNetworkType(rec.type)) // turbocell and unknown fail
    rec.valid = false;
  if (!fieldTime(attributeOf(attributes, "first-time"), rec.firstDay,
                 rec.firstMonth, rec.firstDate, rec.firstHour, rec.firstMin,
                 rec.firstSec, rec.firstYear) ||
      !fieldTime(attributeOf(attributes, "last-time"), rec.lastDay,
                 rec.lastMonth, rec.lastDate, rec.lastHour, rec.lastMin,
                 rec.lastSec, rec.lastYear))
    rec.valid = false;
}

void netxmlReader::state::leaf(element name, element parent) {
  const std::size_t depth = path.size();
  const bool inNetwork = depth == networkDepth + 1;
  const bool inGroup = depth == networkDepth + 2; // SSID, packets, snr, gps
  auto number = [&](auto &value) {
    if (!fieldNumber(text, value))
      rec.valid = false;
  };
  if (inGroup && parent == element::ssid && ssidBlocks == 1) {
    if (name == element::essid) {
      rec.ssid = netxmlBytes(text);
      ssidNamed = !rec.ssid.empty();
    } else if (name == element::encryption) {
      encrypted = encrypted || text != "None";
    } else if (name == element::maxRate) {
      number(rec.maxrate);
    } else if (name == element::info) {
      rec.info = netxmlBytes(text);
      infoSeen = true;
    }
  } else if (inNetwork) {
    if (name == element::bssid) {
      rec.bssid = netxmlBytes(text);
      bssidPassed = rec.bssid.size() == 17;
    } else if (name == element::channel) {
      channelPassed = fieldNumber(text, rec.channel);
    } else if (name == element::freqMhz) {
      // "MHz packets", one element a frequency: the band is that of the
      // frequency with the most packets, the first of several.
      const std::size_t start = text.find_first_not_of(" \t\r\n");
      const std::size_t blank =
          start == std::string::npos ? start : text.find_first_of(" \t", start);
      const double mhz = strtodValue(text);
      const std::int64_t packets =
          blank == std::string::npos ? 0 : atolValue(text.substr(blank));
      if (mhz > 0.0 && packets > freqPackets) {
        freqMhz = mhz;
        freqPackets = packets;
      }
    }
  } else if (inGroup && parent == element::packets) {
    if (name == element::llc)
      number(rec.llc);
    else if (name == element::data)
      number(rec.data);
    else if (name == element::crypt)
      number(rec.crypt);
    else if (name == element::total)
      number(rec.total);
  } else if (inGroup && parent == element::snrInfo) {
    const int first = static_cast<int>(element::maxSignalDbm);
    const int i = static_cast<int>(name) - first;
    if (i >= 0 && i < static_cast<int>(snr::count)) {
      number(snrValues[i]);
      snrSeen[i] = true;
    }
  } else if (inGroup && parent == element::gpsInfo) {
    double *box[] = {&rec.minLat, &rec.minLon, &rec.minAlt, &rec.minSpd,
                     &rec.maxLat, &rec.maxLon, &rec.maxAlt, &rec.maxSpd};
    const int i = static_cast<int>(name) - static_cast<int>(element::boxFirst);
    if (i >= 0 && i < 8)
      number(*box[i]);
  }
}

void netxmlReader::state::endNetwork() {
  // A <channel> of 1000 or more is a frequency in MHz. A channel of 0 is
  // one that Kismet never learned (airodump-ng writes 0 for every 5 GHz
  // channel): no channel to show.
  double mhz = freqMhz;
  if (rec.channel >= 1000) {
    mhz = rec.channel;
    rec.channel = channelOfMhz(mhz);
  }
  rec.band = bandOfMhz(mhz);
  if (rec.channel < 1)
    channelPassed = false;
  if (!bssidPassed || !channelPassed)
    rec.valid = false;
  if (!ssidNamed || cloaked)
    rec.ssid = "<no ssid>"; // no SSID block (a probe), cloaked or empty
  if (!infoSeen)
    rec.info = "None";
  rec.wep = encrypted ? "Yes" : "No";

  // The strongest signal and noise in dBm where the card gave them, else
  // its RSSI values; quality is their distance when both are readings.
  auto value = [&](snr which) {
    const int i = static_cast<int>(which);
    return snrSeen[i] && isReading(snrValues[i]) ? snrValues[i] : 0;
  };
  const bool dbm = value(snr::signalDbm) != 0;
  rec.bestSignal = dbm ? value(snr::signalDbm) : value(snr::signalRssi);
  rec.bestNoise =
      dbm || rec.bestSignal == 0 ? value(snr::noiseDbm) : value(snr::noiseRssi);
  rec.bestQuality = rec.bestSignal != 0 && rec.bestNoise != 0
                        ? rec.bestSignal - rec.bestNoise
                        : 0;

  // A box whose minimum lies beyond its maximum was never fixed.
  if (rec.minLat > rec.maxLat || rec.minLon > rec.maxLon)
    rec.minLat = rec.minLon = rec.maxLat = rec.maxLon = 0.0;
  ready->push_back(std::move(rec));
}

netxmlReader::netxmlReader(const std::string &path)
    : path_(path), in_(path), state_(std::make_unique<state>()) {
  state_->ready = &ready_;
  state_->parser = XML_ParserCreate(nullptr);
  XML_SetUserData(state_->parser, state_.get());
  XML_SetElementHandler(state_->parser, onStart, onEnd);
  XML_SetCharacterDataHandler(state_->parser, onText);
  if (!in_.is_open() || !state_->parser) {
    finished_ = damaged_ = true;
    damageLine_ = 1;
  }
}

netxmlReader::~netxmlReader() {
  if (state_->parser)
    XML_ParserFree(state_->parser);
}

bool netxmlReader::next(kismet &rec) {
  std::vector<char> block;
  while (ready_.empty() && !finished_) {
    block.resize(1 << 16);
    in_.read(block.data(), static_cast<std::streamsize>(block.size()));
    const int got = static_cast<int>(in_.gcount());
    if (in_.bad()) { // a read error is no end of the log
      finished_ = readFailed_ = true;
      break;
    }
    const bool last = got == 0;
    if (XML_Parse(state_->parser, block.data(), got, last) ==
        XML_STATUS_ERROR) {
      finished_ = damaged_ = true;
      damageLine_ = XML_GetCurrentLineNumber(state_->parser);
    } else if (last) {
      finished_ = true;
    }
  }
  if (ready_.empty())
    return false;
  rec = std::move(ready_.front());
  ready_.pop_front();
  return true;
}

std::string netxmlReader::surveyDate() { return netxmlLogDate(path_); }

std::string netxmlReader::failure() const {
  if (damaged_)
    return "*ERROR = DAMAGED LOG, READ UP TO LINE " +
           std::to_string(damageLine_);
  return readFailed_ ? "*ERROR = INVALID INPUT FILE" : "";
}

std::string netxmlLogDate(const std::string &path) {
  return detectionRunDate(path);
}

std::unique_ptr<logReader> openNetxmlLog(const std::string &path,
                                         const logKind & /*kind*/,
                                         const gpsGroups & /*track*/,
                                         std::string & /*refusal*/) {
  return std::make_unique<netxmlReader>(path);
}

std::string netxmlBytes(const std::string &utf8) {
  std::string bytes;
  bytes.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // Two-byte sequences C2 80 to C3 BF are the characters 0x80 to 0xFF.
    if ((lead == 0xC2 || lead == 0xC3) && i + 1 < utf8.size()) {
      const auto next = static_cast<unsigned char>(utf8[i + 1]);
      bytes.push_back(static_cast<char>(((lead & 0x03) << 6) | (next & 0x3F)));
      ++i;
    } else {
      bytes.push_back(utf8[i]);
    }
  }
  return bytes;
}
