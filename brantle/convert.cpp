// The Kismet to wi-scan conversion run: date, header, the question for a
// track, then one centre record per network and its corner or track-point
// records.
#include "brantle.h"
#include "files.h"
#include "kismetdb.h"
#include "later_csv.h"
#include "memory.h"
#include "netxml.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

namespace {

/// Progress characters, flushed in batches at most a tenth of a second
/// apart instead of one system call each.
class progress {
public:
  ~progress() { std::cout.flush(); }
  void show(char c) {
    std::cout.put(c);
    if (++sinceCheck_ < 64)
      return;
    sinceCheck_ = 0;
    auto now = std::chrono::steady_clock::now();
    if (now - lastFlush_ >= std::chrono::milliseconds(100)) {
      std::cout.flush();
      lastFlush_ = now;
    }
  }

private:
  int sinceCheck_ = 0;
  std::chrono::steady_clock::time_point lastFlush_ =
      std::chrono::steady_clock::now();
};

} // namespace

void convertKW(char mode, runState &state) {
  // A .kismet database is checked, and its points loaded as the track,
  // before anything is written.
  std::unique_ptr<kismetdbReader> database;
  if (state.logType == 'K') {
    database = std::make_unique<kismetdbReader>(state.inFile);
    if (database->ok() && database->loadPoints() && database->hasPoints())
      state.useGps = 1; // a stripped file has no points: corners instead
    if (!database->ok()) {
      printError(state,
                 ("*ERROR = UNREADABLE KISMET DATABASE: " + database->error())
                     .c_str());
      return;
    }
  }
  const std::string logDate = database
                                  ? database->surveyDate()
                                  : getKLogDate(state.inFile, state.logType);

  // The output is checked before the question, and opened only once the
  // run is about to write its header: a run that refuses, or that is
  // interrupted at the question, leaves an existing output as it was.
  if (state.outFile.empty()) {
    printError(state, "*ERROR = NO OUTPUT FILE PROVIDED");
    return;
  }
  auto isInput = [&](const std::string &path) {
    if (sameFile(path, state.inFile))
      return true;
    // A database's side files hold the part of the survey that its writer
    // had not yet moved into the database.
    if (state.logType == 'K')
      for (const char *side : {"-wal", "-shm", "-journal"})
        if (sameFile(path, state.inFile + side))
          return true;
    return state.useGps == 1 && sameFile(path, state.gpsPath);
  };
  if (isInput(state.outFile)) {
    printError(state, "*ERROR = OUTPUT FILE IS ALSO AN INPUT FILE");
    return;
  }
  if (holdsKismetLog(state.outFile)) {
    printError(state, "*ERROR = OUTPUT FILE IS A KISMET LOG, NOT OVERWRITTEN");
    return;
  }
  if (!canWrite(state.outFile)) {
    printError(state, "*ERROR = COULD NOT WRITE OUTPUT FILE");
    return;
  }

  // A .netxml log is streamed through its parser and a .kismet database
  // read through SQLite; the older logs are scanned a character at a time
  // through a window over the file.
  const bool netxml = state.logType == 'M';
  const bool streamed = netxml || database;
  fileBuffer logBuffer(streamed ? std::string() : state.inFile);
  std::istream in(&logBuffer);

  bool hasSignalColumns = streamed;
  csvLayout layout;
  if (!streamed) {
    const std::string header = getKHeaders(in, state.logType);
    if (state.logType == 'C')
      layout = csvLayoutOf(header);
    hasSignalColumns = layout.later || header.find("Best") != std::string::npos;
  }
  if (!hasSignalColumns && state.useGps == 0) {
    bool invalidPath = false;
    std::string answer = askForGpsFile(invalidPath);
    if (invalidPath)
      state.errorPrinted = true;
    if (answer != "ERROR") {
      if (sameFile(answer, state.outFile)) {
        printError(state, "*ERROR = OUTPUT FILE IS ALSO AN INPUT FILE");
        return;
      }
      state.gpsPath = answer;
      state.useGps = 1;
      if (!loadGpsFile(state.gpsPath, state.track)) {
        state.errorPrinted = true;
        return;
      }
    }
  }

  // The refusals that the log's header decides.
  if (layout.later && !layout.missing.empty()) {
    printError(state,
               ("*ERROR = UNKNOWN LOG LAYOUT, MISSING COLUMN " + layout.missing)
                   .c_str());
    return;
  }
  if (state.logType == 'C' && !layout.later && !hasSignalColumns &&
      in.good() && in.rdbuf()->sgetc() != std::char_traits<char>::eof()) {
    getKRecord(in, state.logType, hasSignalColumns, state.track); // says why
    state.errorPrinted = true;
    return;
  }

  // A large buffer: a million records cost a few hundred writes, not
  // tens of thousands.
  std::vector<char> outBuffer(1 << 20);
  std::ofstream out;
  out.rdbuf()->pubsetbuf(outBuffer.data(),
                         static_cast<std::streamsize>(outBuffer.size()));
  out.open(state.outFile, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!out.is_open()) {
    printError(state, "*ERROR = COULD NOT WRITE OUTPUT FILE");
    return;
  }

  writeWHeaders(out, mode, logDate);
  const bool extraRecords = mode == 'X' || mode == 'T';
  progress shown;
  wiscanLines lines;
  auto convert = [&](const kismet &network) {
    if (!network.valid || !network.sanityCheck()) {
      if (extraRecords)
        shown.show('X');
      return;
    }

    // The centre record, then the corners or the track points: the same
    // network at other positions (and, at a track point, with its signal).
    lines.start(network, mode);
    const double lat = (network.minLat + network.maxLat) / 2.0;
    const double lon = (network.minLon + network.maxLon) / 2.0;
    if (lines.write(out, lat, lon, network.bestSignal, network.bestNoise)) {
      ++convertedCount;
      shown.show('o');
    } else {
      shown.show('X');
    }
    if (!extraRecords)
      return;

    if (state.useGps == 0) {
      const double corners[4][2] = {{network.minLat, network.minLon},
                                    {network.minLat, network.maxLon},
                                    {network.maxLat, network.minLon},
                                    {network.maxLat, network.maxLon}};
      for (const auto &corner : corners)
        shown.show(lines.write(out, corner[0], corner[1], network.bestSignal,
                               network.bestNoise)
                       ? '.'
                       : 'x');
    } else {
      auto writePoints = [&](const std::vector<kisgps> &points) {
        for (const kisgps &point : points)
          shown.show(
              lines.write(out, point.lat, point.lon, point.signal, point.noise)
                  ? '.'
                  : 'x');
      };
      if (database)
        writePoints(database->points()); // the log is its own track
      else
        for (std::size_t g : state.track.find(network.bssid))
          writePoints(state.track.groups[g]);
    }
  };

  if (database) {
    kismet network;
    while (database->next(network))
      convert(network);
    if (!database->ok())
      printError(state,
                 ("*ERROR = UNREADABLE KISMET DATABASE: " + database->error())
                     .c_str());
  } else if (netxml) {
    netxmlReader reader(state.inFile);
    kismet network;
    while (reader.next(network))
      convert(network);
    if (reader.damaged())
      printError(state, ("*ERROR = DAMAGED LOG, READ UP TO LINE " +
                         std::to_string(reader.damageLine()))
                            .c_str());
    if (reader.readFailed())
      printError(state, "*ERROR = INVALID INPUT FILE");
  } else if (layout.later) {
    kismet network;
    while (getKCLaterRecord(in, layout, network))
      convert(network);
  } else {
    while (in.good() && in.rdbuf()->sgetc() != std::char_traits<char>::eof())
      convert(getKRecord(in, state.logType, hasSignalColumns, state.track));
  }
  if (logBuffer.failed()) // a read error, not the end of the log
    printError(state, "*ERROR = INVALID INPUT FILE");

  out.close();
  if (out.fail())
    printError(state, "*ERROR = COULD NOT WRITE OUTPUT FILE");
}
