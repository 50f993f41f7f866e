// Kismet .gps track loading.
//
// A track holds one <gps-point element per position fix, one per line:
//   <gps-point bssid="00:06:25:AA:01:01" time-sec="1046700301"
//    time-usec="123456" lat="40.712345" lon="-74.005676" alt="35.500000"
//    spd="12.250000" fix="3" signal="190" quality="34" noise="156"/>
// (one line in the file). Kismet 2.9 and later add attributes such as source
// and heading, and 3.x drops quality, so the values are taken by name. The
// .gpsxml track of newcore Kismet (2009 on) has the same points, with
// signal_dbm / noise_dbm and signal_rssi / noise_rssi instead of signal and
// noise; its 2009-05-R1 writer closed points with a stray "/>" in the middle
// of the line, which a reader by line and name passes over.
#include "brantle.h"
#include "input.h"
#include "memory.h"
#include "numbers.h"
#include "scan.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <string_view>

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

/// The BSSID of a point: the first bssid attribute, without leading blanks.
std::string_view keyOf(std::string_view value) {
  while (!value.empty() && value.front() == ' ')
    value.remove_prefix(1);
  return value;
}

/// The BSSID of the point in the text after "<gps-point".
std::string_view bssidOf(std::string_view rest) {
  std::string_view found;
  forEachAttribute(rest, [&](std::string_view name, std::string_view value) {
    if (name != "bssid")
      return true;
    found = value;
    return false;
  });
  return keyOf(found);
}

/// A point from the text after "<gps-point" up to the end of its line, and
/// its BSSID: every NAME="VALUE" attribute is looked at once, and the first
/// of each name counts. A missing value is an empty text.
kisgps pointOf(std::string_view rest, std::string_view &key) {
  enum field {
    bssid,
    timeSec,
    timeUsec,
    lat,
    lon,
    alt,
    spd,
    fix,
    signal,
    quality,
    noise,
    signalDbm,
    noiseDbm,
    signalRssi,
    noiseRssi,
    fieldCount
  };
  static const std::string_view names[fieldCount] = {
      "bssid", "time-sec",   "time-usec", "lat",         "lon",
      "alt",   "spd",        "fix",       "signal",      "quality",
      "noise", "signal_dbm", "noise_dbm", "signal_rssi", "noise_rssi"};
  std::string_view values[fieldCount];
  bool seen[fieldCount] = {};

  // The field of a name: told apart by length first, then compared.
  auto fieldOf = [&](std::string_view name) -> int {
    switch (name.size()) {
    case 3:
      for (int f : {lat, lon, alt, spd, fix})
        if (name == names[f])
          return f;
      return fieldCount;
    case 5:
      return name == names[bssid]   ? bssid
             : name == names[noise] ? noise
                                    : fieldCount;
    case 6:
      return name == names[signal] ? signal : fieldCount;
    case 7:
      return name == names[quality] ? quality : fieldCount;
    case 8:
      return name == names[timeSec] ? timeSec : fieldCount;
    case 9:
      return name == names[timeUsec]   ? timeUsec
             : name == names[noiseDbm] ? noiseDbm
                                       : fieldCount;
    case 10:
      return name == names[signalDbm]   ? signalDbm
             : name == names[noiseRssi] ? noiseRssi
                                        : fieldCount;
    case 11:
      return name == names[signalRssi] ? signalRssi : fieldCount;
    default:
      return fieldCount;
    }
  };
  forEachAttribute(rest, [&](std::string_view name, std::string_view value) {
    const int f = fieldOf(name);
    if (f < fieldCount && !seen[f]) {
      seen[f] = true;
      values[f] = value;
    }
  });

  kisgps p;
  key = keyOf(values[bssid]);
  p.timeSec = atoiValue(values[timeSec]);
  p.timeUsec = atoiValue(values[timeUsec]);
  p.lat = strtodValue(values[lat]);
  p.lon = strtodValue(values[lon]);
  p.alt = strtodValue(values[alt]);
  p.spd = strtodValue(values[spd]);
  p.fix = atoiValue(values[fix]);
  // A .gpsxml point carries signal_dbm / noise_dbm, signal_rssi /
  // noise_rssi, both pairs or neither, in place of signal and noise.
  auto firstOf = [&](field a, field b, field c) {
    return atoiValue(seen[a] ? values[a] : seen[b] ? values[b] : values[c]);
  };
  p.signal = firstOf(signal, signalDbm, signalRssi);
  p.quality = atoiValue(values[quality]);
  p.noise = firstOf(noise, noiseDbm, noiseRssi);
  return p;
}

/// Hands every line of \p in to \p visit, with its '\n' where it has one,
/// reading a block at a time: a track is never held in memory whole.
template <typename Visit> void forEachLine(std::istream &in, Visit visit) {
  std::vector<char> block(1 << 20);
  std::string carry; // a line that runs over the end of a block
  for (;;) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const std::string_view chunk(block.data(),
                                 static_cast<std::size_t>(in.gcount()));
    if (chunk.empty())
      break;
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = chunk.find('\n', start);
      if (end == std::string_view::npos) {
        carry.append(chunk.substr(start));
        break;
      }
      const std::string_view line = chunk.substr(start, end + 1 - start);
      if (carry.empty()) {
        visit(line);
      } else {
        carry.append(line);
        visit(std::string_view(carry));
        carry.clear();
      }
      start = end + 1;
    }
  }
  if (!carry.empty())
    visit(std::string_view(carry));
}

} // namespace

namespace {

/// Calls \p visit(rest) for the text after the "<gps-point" word that
/// starts a line, where the first word of the line is that word.
template <typename Visit> void forEachPointLine(std::istream &in, Visit visit) {
  forEachLine(in, [&](std::string_view line) {
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && isSpace(line[i]))
        ++i;
      const std::size_t wordStart = i;
      while (i < line.size() && !isSpace(line[i]))
        ++i;
      if (line.substr(wordStart, i - wordStart) != "<gps-point")
        continue;
      visit(line.substr(i));
      return;
    }
  });
}

} // namespace

bool loadGpsStream(std::istream &in, gpsGroups &track) {
  track.clear(); // the placeholder group

  // First pass: the groups in the order in which their BSSIDs first appear,
  // and the points of each, so that every group is allocated once at its
  // size. A point is one "<gps-point" line.
  const auto start = in.tellg();
  std::vector<std::size_t> counts(1, 1);
  forEachPointLine(in, [&](std::string_view rest) {
    const std::size_t g = track.groupOf(bssidOf(rest));
    if (g >= counts.size())
      counts.resize(g + 1);
    ++counts[g];
  });
  if (in.bad())
    return false; // a read error, not the end of the track
  for (std::size_t g = 0; g < track.groups.size(); ++g)
    track.groups[g].reserve(counts[g]);
  in.clear();
  in.seekg(start);

  // Second pass: the points.
  forEachPointLine(in, [&](std::string_view rest) {
    std::string_view key;
    const kisgps point = pointOf(rest, key);
    track.groups[track.groupOf(key)].push_back(point);
  });
  return !in.bad();
}

void loadGpsText(const std::string &text, gpsGroups &track) {
  memoryBuffer buffer(text);
  std::istream in(&buffer);
  loadGpsStream(in, track); // memory cannot fail to be read
}

bool loadGpsFile(const std::string &gpsPath, gpsGroups &track) {
  inputFile file(gpsPath);
  std::cout << "> loading gps data from [" << gpsPath << "] ...   ";
  std::cout.flush();
  if (!file.is_open() || !loadGpsStream(file, track)) {
    std::cout << '\n'
              << "*ERROR = INVALID GPS FILE PROVIDED" << '\n'
              << std::endl;
    return false;
  }
  std::cout << "successful." << std::endl;
  return true;
}
