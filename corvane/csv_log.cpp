// Kismet 2.x CSV logs, whose lines corvane cuts at ';' by position, and the
// line-by-line reading that the later CSV layouts share:
//   1;infrastructure;linksys;00:06:25:AA:01:01;None;06;11.0;No;3;0;0;0;3;
//   Mon Mar  3 09:05:01 2003;Mon Mar  3 09:05:17 2003;45;205;153;40.712345;
//   -74.005676;35.500000;12.250000;40.716000;-74.000999;37.500000;22.000000;
//   ;;;;;;
// 30 or 32 ';'-ended columns a network, under a header line that begins
// with N.
#include "corvane.h"
#include "lines.h"

std::array<std::string_view, 30> cutColumns(std::string_view line) {
  std::array<std::string_view, 30> columns;
  std::size_t start = 0;
  for (std::string_view &column : columns) {
    std::size_t end = line.find(';', start);
    if (end == std::string_view::npos) {
      column = line.substr(start);
      start = 0; // too few columns: the line is read again from its start
    } else {
      column = line.substr(start, end - start);
      start = end + 1;
    }
  }
  return columns;
}

networkTexts csvTexts(std::string_view line) {
  const std::array<std::string_view, 30> col = cutColumns(line);
  networkTexts t;
  t.type = col[1];
  t.ssid = col[2];
  t.bssid = col[3];
  t.info = col[4];
  t.channel = col[5];
  t.wep = col[7];
  t.firstTime = col[13];
  t.lastTime = col[14];
  t.quality = col[15];
  t.signal = col[16];
  t.noise = col[17];
  t.minLat = col[18];
  t.minLon = col[19];
  t.maxLat = col[22];
  t.maxLon = col[23];
  fillUnsetMaximum(t);
  return t;
}

void fillUnsetMaximum(networkTexts &t) {
  if (strtodRule(t.maxLat) == 0.0 && strtodRule(t.minLat) != 0.0)
    t.maxLat = t.minLat;
  if (strtodRule(t.maxLon) == 0.0 && strtodRule(t.minLon) != 0.0)
    t.maxLon = t.minLon;
}

namespace {

/// A log without signal columns: the signal, noise and quality of the
/// network's strongest track point, the first of several as strong.
void takeStrongestPoint(ns1Record &record, const ns1Points &points) {
  record.maxSignal = record.minNoise = record.maxSnr = 0;
  for (std::size_t i = 0; i < points.size(); ++i)
    if (i == 0 || points[i].signal > record.maxSignal) {
      record.maxSignal = points[i].signal;
      record.minNoise = points[i].noise;
      record.maxSnr = points[i].quality;
    }
}

} // namespace

bool isDataLine(std::string_view line) {
  if (line.empty() || line[0] == 'N')
    return false;
  return line.find_first_not_of(" \t\r") != std::string_view::npos;
}

csvLinesSource::csvLinesSource(const std::string &logPath,
                               const std::string &trackPath, bool skipHeader,
                               textReader texts, bool signalsFromTrack)
    : trackedSource(logPath, trackPath), skipHeader_(skipHeader),
      texts_(std::move(texts)), signalsFromTrack_(signalsFromTrack) {}

bool csvLinesSource::countRecords(std::int32_t &count) {
  lineReader lines(log_);
  std::string_view line;
  if (skipHeader_)
    lines.next(line); // the header, whatever its first name
  while (lines.next(line))
    if (isDataLine(line))
      ++count;
  return !log_.bad(); // a read error is no end of the log
}

void csvLinesSource::forEach(const visitor &visit) {
  lineReader lines(log_);
  std::string_view line;
  if (skipHeader_)
    lines.next(line);
  while (lines.next(line)) {
    if (!isDataLine(line))
      continue;
    const networkTexts texts = texts_(line);
    ns1Record record = ns1RecordOf(texts);
    const ns1Points points = pointsOf(texts.bssid);
    if (signalsFromTrack_)
      takeStrongestPoint(record, points);
    if (!visit(record, points))
      return;
  }
  readFailed_ = log_.bad();
}

std::string csvLinesSource::failure() const {
  return readFailed_ ? "Error: cannot read " + logPath_ : "";
}

std::unique_ptr<ns1Source> openCsvSource(const std::string &logPath,
                                         const std::string &trackPath,
                                         std::string &refusal) {
  // The header line tells a 2.x log from the later layouts, whose columns
  // are found by name.
  inputFile log(logPath);
  std::string header;
  std::getline(log, header);
  const laterLayout layout = laterLayoutOf(header);
  if (!layout.later && !layout.oldest)
    return std::make_unique<csvLinesSource>(logPath, trackPath, false,
                                            csvTexts);
  if (!layout.missing.empty()) {
    refusal = "Error: " + logPath + " lacks the CSV column " + layout.missing;
    return nullptr;
  }
  return openLaterCsvSource(logPath, trackPath, layout);
}
