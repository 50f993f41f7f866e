// The Kismet to wi-scan conversion run: date, header, the question for a
// track, then one centre record per network and its corner or track-point
// records.
#include "brantle.h"
#include "files.h"
#include "log_kinds.h"
#include "replaced_file.h"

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

/// The record writer of a run mode.
using recordWriter = void (*)(std::ostream &, const wiscan &);

recordWriter writerOf(char mode) {
  return mode == 'X'   ? writeWXRecord
         : mode == 'T' ? writeWTRecord
                       : writeWSRecord;
}

} // namespace

void convertKW(char mode, runState &state) {
  const logKind *kind = logKindOf(state.logType);
  if (!kind)
    return;
  std::string refusal;
  std::unique_ptr<logReader> log =
      kind->open(state.inFile, *kind, state.track, refusal);
  if (!log) {
    printError(state, refusal.c_str());
    return;
  }
  if (log->hasOwnTrack())
    state.useGps = 1; // a database stripped of packets: corners instead
  const std::string logDate = log->surveyDate();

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
    return state.useGps == 1 && !log->hasOwnTrack() &&
           sameFile(path, state.gpsPath);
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

  if (!log->hasSignal() && state.useGps == 0) {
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
  refusal = log->refusal();
  if (!refusal.empty()) {
    printError(state, refusal.c_str());
    return;
  }

  // A large buffer: a million records cost a few hundred writes, not
  // tens of thousands.
  std::vector<char> outBuffer(1 << 20);
  std::ofstream out;
  out.rdbuf()->pubsetbuf(outBuffer.data(),
                         static_cast<std::streamsize>(outBuffer.size()));
  replacedFile output;
  if (!output.open(state.outFile, out, std::ios::binary)) {
    printError(state, "*ERROR = COULD NOT WRITE OUTPUT FILE");
    return;
  }

  const bool layout040 = state.netstumbler040;
  if (layout040)
    writeW4Headers(out, mode, logDate);
  else
    writeWHeaders(out, mode, logDate);
  const recordWriter write = layout040 ? writeW4Record : writerOf(mode);
  const bool extraRecords = mode == 'X' || mode == 'T';
  progress shown;
  kismet network;
  while (log->next(network)) {
    if (!network.valid || !network.sanityCheck()) {
      if (extraRecords)
        shown.show('X');
      continue;
    }

    // The centre record, then the corners or the track points: the same
    // network at other positions (and, at a track point, with its signal).
    // Its columns are made once; a record changes only these.
    network.lat = (network.minLat + network.maxLat) / 2.0;
    network.lon = (network.minLon + network.maxLon) / 2.0;
    wiscan record = translateKW(network);
    if (layout040)
      useW4Layout(record);
    if (record.valid && record.sanityCheck()) {
      write(out, record);
      ++convertedCount;
      shown.show('o');
    } else {
      shown.show('X');
    }
    if (!extraRecords)
      continue;

    auto writeAt = [&](double lat, double lon) {
      setWPosition(record, lat, lon);
      const bool sane = record.valid && record.sanityCheck();
      if (sane)
        write(out, record);
      shown.show(sane ? '.' : 'x');
    };
    if (state.useGps == 0) {
      const double corners[4][2] = {{network.minLat, network.minLon},
                                    {network.minLat, network.maxLon},
                                    {network.maxLat, network.minLon},
                                    {network.maxLat, network.maxLon}};
      for (const auto &corner : corners)
        writeAt(corner[0], corner[1]);
    } else {
      auto writePoints = [&](const std::vector<kisgps> &points) {
        for (const kisgps &point : points) {
          setWSignal(record, point.signal, point.noise);
          writeAt(point.lat, point.lon);
        }
      };
      if (log->hasOwnTrack())
        writePoints(log->ownPoints());
      else
        for (std::size_t g : state.track.find(network.bssid))
          writePoints(state.track.groups[g]);
    }
  }
  // A damaged log converted up to the damage is a finished result; a read
  // error leaves the output as it was.
  if (const std::string failure = log->failure(); !failure.empty()) {
    printError(state, failure.c_str());
    if (!log->damaged()) {
      output.discard(out);
      return;
    }
  }
  if (!output.commit(out))
    printError(state, "*ERROR = COULD NOT WRITE OUTPUT FILE");
}
