// The XML log of Kismet 2.x and 3.x to 2008.
//
//   <wireless-network number="1" type="infrastructure" wep="false"
//    cloaked="false" first-time="Mon Mar  3 09:05:01 2003"
//    last-time="Mon Mar  3 09:05:17 2003">
//     <SSID>linksys</SSID>
//     <BSSID>00:06:25:AA:01:01</BSSID>
//     <channel>6</channel>
//     ...
//   </wireless-network>
// (the opening tag on one line). Kismet 2.8.1 adds a carrier attribute, so
// the opening line's attributes are taken by name.
#include "brantle.h"
#include "log_kinds.h"
#include "memory.h"
#include "numbers.h"
#include "scan.h"

std::string getKXHeader(std::istream &in) {
  static const std::string marker = "<detection-run";
  std::string header = common::getThis(in, '\n');
  std::size_t searchFrom = 0;
  // At least one more line is taken, even when the first held the marker.
  while (in.good()) {
    header += common::getThis(in, '\n');
    if (header.find(marker, searchFrom) != std::string::npos)
      break;
    searchFrom =
        header.size() >= marker.size() ? header.size() - marker.size() + 1 : 0;
  }
  return header;
}

kismet getKXRecord(std::istream &in, bool /*hasSignalColumns*/,
                   const gpsGroups &track) {
  kismet rec;
  rec.valid = true;
  const std::string opening = takeLine(in);
  std::size_t quote = opening.find('"');
  std::size_t lead = opening.find_first_not_of(' ');
  if (quote == std::string::npos || lead == std::string::npos || lead > quote ||
      opening.compare(lead, quote - lead, "<wireless-network number=") != 0 ||
      !in.good() || in.rdbuf()->sgetc() == std::char_traits<char>::eof()) {
    rec.valid = false;
    return rec;
  }

  const std::string rest = opening.substr(quote + 1);
  memoryBuffer restBuffer(rest);
  std::istream attrs(&restBuffer);
  if (readNumber(attrs, rec.number, rec) && rec.number < 1)
    rec.valid = false;
  skipOne(attrs); // the closing quote
  std::string others;
  std::getline(attrs, others);

  rec.type = attributeValue(others, "type");
  if (!isNetworkType(rec.type))
    rec.valid = false;
  std::string wep = attributeValue(others, "wep");
  if (wep == "true")
    rec.wep = "Yes";
  else if (wep == "false")
    rec.wep = "No";
  else
    rec.valid = false;
  {
    std::string firstTime = attributeValue(others, "first-time");
    memoryBuffer timeBuffer(firstTime);
    std::istream times(&timeBuffer);
    std::string dayName; // the day name of the first time is not kept
    if (!readTime(times, dayName, rec.firstMonth, rec.firstDate, rec.firstHour,
                  rec.firstMin, rec.firstSec, rec.firstYear))
      rec.valid = false;
  }
  {
    std::string lastTime = attributeValue(others, "last-time");
    memoryBuffer timeBuffer(lastTime);
    std::istream times(&timeBuffer);
    if (!readTime(times, rec.lastDay, rec.lastMonth, rec.lastDate, rec.lastHour,
                  rec.lastMin, rec.lastSec, rec.lastYear))
      rec.valid = false;
  }

  bool ssidSeen = false;
  bool infoSeen = false;
  // Every record needs a BSSID and a channel that pass their checks; a line
  // passed over (a tab in front of its tag) or missing leaves them unset.
  bool bssidPassed = false;
  bool channelPassed = false;
  while (in.good() && in.rdbuf()->sgetc() != std::char_traits<char>::eof()) {
    std::string tag = common::getThis(in, '>');
    if (tag == "</wireless-network")
      break;
    if (tag == "<SSID") {
      rec.ssid = decodeReferences(common::getThis(in, '<'));
      ssidSeen = true;
    } else if (tag == "<info") {
      rec.info = decodeReferences(common::getThis(in, '<'));
      infoSeen = true;
    } else if (tag == "<BSSID") {
      rec.bssid = decodeReferences(common::getThis(in, '<'));
      bssidPassed = rec.bssid.size() == 17;
      if (!bssidPassed)
        rec.valid = false;
    } else if (tag == "<channel") {
      channelPassed = readNumber(in, rec.channel, rec) && rec.channel >= 1 &&
                      rec.channel <= 14;
      if (!channelPassed)
        rec.valid = false;
    } else if (tag == "<maxrate") {
      readNumber(in, rec.maxrate, rec);
    } else if (tag == "<LLC") {
      readNumber(in, rec.llc, rec);
    } else if (tag == "<data") {
      readNumber(in, rec.data, rec);
    } else if (tag == "<crypt") {
      readNumber(in, rec.crypt, rec);
    } else if (tag == "<weak") {
      readNumber(in, rec.weak, rec);
    } else if (tag == "<total") {
      readNumber(in, rec.total, rec);
    } else if (tag == "<min-lat") {
      readNumber(in, rec.minLat, rec);
    } else if (tag == "<min-lon") {
      readNumber(in, rec.minLon, rec);
    } else if (tag == "<min-alt") {
      readNumber(in, rec.minAlt, rec);
    } else if (tag == "<min-spd") {
      readNumber(in, rec.minSpd, rec);
    } else if (tag == "<max-lat") {
      readNumber(in, rec.maxLat, rec);
    } else if (tag == "<max-lon") {
      readNumber(in, rec.maxLon, rec);
    } else if (tag == "<max-alt") {
      readNumber(in, rec.maxAlt, rec);
    } else if (tag == "<max-spd") {
      readNumber(in, rec.maxSpd, rec);
    }
    common::skipThis(in, '\n'); // the rest of the line
  }
  common::skipThis(in, '\n'); // the rest of the closing line

  if (!bssidPassed || !channelPassed)
    rec.valid = false;
  fillUnsetMaximum(rec);
  dropStartBox(rec);
  if (!ssidSeen)
    rec.ssid = "<no ssid>";
  if (!infoSeen)
    rec.info = "None";
  supplementSignal(rec, track);
  return rec;
}

std::string xmlLogDate(const std::string &path) {
  return detectionRunDate(path);
}
