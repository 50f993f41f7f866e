// Kismet .gps track reader.
//
// A track is XML written one element per line; corvane takes the lines of
// network points and leaves the rest:
//   <gps-point bssid="00:06:25:AA:01:01" time-sec="1046700301"
//    time-usec="123456" lat="40.712345" lon="-74.005676" alt="35.500000"
//    spd="12.250000" fix="3" signal="190" quality="34" noise="156"/>
// (one line in the file). Kismet 2.9 and later add attributes such as source
// and heading in front of time-sec, and 3.x drops quality, so the values are
// found by name. The .gpsxml track of newcore Kismet (2009 on) has the same
// points with signal_dbm / noise_dbm or signal_rssi / noise_rssi; its
// 2009-05-R1 writer left a stray "/>" in the middle of a point's line, which
// a reader by line and name passes over.
#include "corvane.h"
#include "lines.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <future>
#include <istream>
#include <ostream>

namespace {

bool endsName(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '"' || c == '<' ||
         c == '>' || c == '/' || c == '=';
}

// The attributes a point is read from.
enum field {
  bssid,
  timeSec,
  lat,
  lon,
  alt,
  spd,
  fix,
  signalPlain,
  noisePlain,
  signalDbm,
  noiseDbm,
  signalRssi,
  noiseRssi,
  quality, // only 2.x tracks have it; a point without it is no less a point
  fieldCount
};

/// The field of an attribute name, told apart by its length first.
field fieldOf(std::string_view name) {
  switch (name.size()) {
  case 3:
    return name == "lat"   ? lat
           : name == "lon" ? lon
           : name == "alt" ? alt
           : name == "spd" ? spd
           : name == "fix" ? fix
                           : fieldCount;
  case 5:
    return name == "bssid" ? bssid : name == "noise" ? noisePlain : fieldCount;
  case 6:
    return name == "signal" ? signalPlain : fieldCount;
  case 7:
    return name == "quality" ? quality : fieldCount;
  case 8:
    return name == "time-sec" ? timeSec : fieldCount;
  case 9:
    return name == "noise_dbm" ? noiseDbm : fieldCount;
  case 10:
    return name == "signal_dbm"   ? signalDbm
           : name == "noise_rssi" ? noiseRssi
                                  : fieldCount;
  case 11:
    return name == "signal_rssi" ? signalRssi : fieldCount;
  default:
    return fieldCount;
  }
}

} // namespace

bool parseGpsPointLine(std::string_view line, gpsPoint &point) {
  // Every NAME="VALUE" of the line, in order; the first of each name
  // counts. A value without its closing quote was cut off (a track that
  // ends in the middle of a line): that attribute counts as absent.
  std::string_view values[fieldCount];
  std::size_t valueStarts[fieldCount] = {};
  bool seen[fieldCount] = {};
  std::size_t at = 0;
  while ((at = line.find("=\"", at)) != std::string_view::npos) {
    std::size_t nameStart = at;
    while (nameStart > 0 && !endsName(line[nameStart - 1]))
      --nameStart;
    const std::size_t valueStart = at + 2;
    const std::size_t close = line.find('"', valueStart);
    if (close == std::string_view::npos)
      break;
    const field f = fieldOf(line.substr(nameStart, at - nameStart));
    if (f != fieldCount && !seen[f]) {
      seen[f] = true;
      values[f] = line.substr(valueStart, close - valueStart);
      valueStarts[f] = valueStart;
    }
    at = close;
  }
  if (!seen[bssid])
    return false;

  // The candidate is the 17 characters after bssid=", whatever they are.
  std::string_view candidate = line.substr(valueStarts[bssid], 17);
  char upper[18] = {};
  for (std::size_t i = 0; i < candidate.size(); ++i)
    upper[i] = static_cast<char>(
        std::toupper(static_cast<unsigned char>(candidate[i])));
  if (candidate.size() < 15)
    return false;
  for (std::size_t colon : {2, 5, 8, 11, 14})
    if (upper[colon] != ':')
      return false;
  if (candidate.size() == 17 &&
      std::memcmp(upper, "GP:SD:TR:AC:KL:OG", 17) == 0)
    return false;

  // A .gpsxml point (newcore Kismet) has signal_dbm / noise_dbm or
  // signal_rssi / noise_rssi in place of signal and noise.
  auto firstOf = [&](field a, field b, field c) {
    return seen[a] ? a : seen[b] ? b : c;
  };
  const field signalField = firstOf(signalPlain, signalDbm, signalRssi);
  const field noiseField = firstOf(noisePlain, noiseDbm, noiseRssi);
  for (field needed :
       {timeSec, lat, lon, alt, spd, fix, signalField, noiseField})
    if (!seen[needed])
      return false;

  std::memcpy(point.bssid, upper, sizeof upper);
  point.timeSec = atolRule(values[timeSec]);
  point.lat = strtodRule(values[lat]);
  point.lon = strtodRule(values[lon]);
  point.alt = strtodRule(values[alt]);
  point.spd = strtodRule(values[spd]);
  point.fix = atoiRule(values[fix]);
  point.signal = atoiRule(values[signalField]);
  point.noise = atoiRule(values[noiseField]);
  point.quality = seen[quality] ? atoiRule(values[quality]) : 0;
  return true;
}

void loadGpsPoints(std::istream &in, std::vector<gpsPoint> &gpsPoints,
                   std::ostream &console) {
  lineReader lines(in);
  std::string_view line;
  // The mark comes before each read, the read that meets the end of the
  // file included.
  for (std::size_t readsBefore = 0;; ++readsBefore) {
    if (readsBefore % 1000 == 0) {
      console << 'o';
      console.flush();
    }
    if (!lines.next(line))
      break;
    gpsPoint point;
    if (!line.empty() && parseGpsPointLine(line, point))
      gpsPoints.push_back(point);
  }
}

gpsIndex::gpsIndex(const std::vector<gpsPoint> &points) : points_(points) {
  for (std::uint32_t i = 0; i < points.size(); ++i) {
    const char *b = points[i].bssid;
    byBssid_[std::string_view(b, strnlen(b, sizeof points[i].bssid))].push_back(
        i);
  }
}

const std::vector<std::uint32_t> &
gpsIndex::matching(std::string_view bssid) const {
  static const std::vector<std::uint32_t> none;
  if (bssid.empty())
    return none;
  // A 17-character column without NUL bytes matches exactly the points that
  // carry it, since a point's BSSID is at most 17 characters long.
  if (bssid.size() == 17 && bssid.find('\0') == std::string_view::npos) {
    auto found = byBssid_.find(bssid);
    return found == byBssid_.end() ? none : found->second;
  }
  scanned_.clear();
  for (std::uint32_t i = 0; i < points_.size(); ++i)
    if (std::strncmp(points_[i].bssid, bssid.data(), bssid.size()) == 0)
      scanned_.push_back(i);
  return scanned_;
}

trackedSource::trackedSource(const std::string &logPath,
                             const std::string &trackPath)
    : logPath_(logPath), trackPath_(trackPath), log_(logPath) {}

std::string trackedSource::load(std::ostream &console) {
  // The header announces exactly the records that follow, so the log's
  // records are counted first: beside the track's reading, the other long
  // part of a run. The log is read again from its start for the records.
  std::int32_t counted = 0;
  std::future<bool> counting = std::async(
      std::launch::async, [this, &counted] { return countRecords(counted); });
  inputFile track(trackPath_);
  loadGpsPoints(track, points_, console);
  const bool trackRead = !track.bad(); // a read error is no end of the track
  const bool logRead = counting.get();
  if (!trackRead)
    return "\nError: cannot read " + trackPath_;
  if (!logRead)
    return "\nError: cannot read " + logPath_;
  index_ = std::make_unique<gpsIndex>(points_);
  count_ = counted;
  log_.clear();
  log_.seekg(0);
  return {};
}
