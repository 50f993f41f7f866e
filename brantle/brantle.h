// brantle's program unit: the command line, the Kismet readers, the
// translation to wi-scan, the wi-scan writers and the conversion run.
#ifndef BRANTLE_BRANTLE_H
#define BRANTLE_BRANTLE_H

#include "classes.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

/// Networks whose centre record was written in this run.
extern std::int32_t convertedCount;

/// The banner line of this build, with its platform word.
std::string bannerLine();

// ---------------------------------------------------------------------------
// Command line
// ---------------------------------------------------------------------------

/// The help text.
void displayHelp();

/// Asks on standard input for a .gps track; the path of a usable file, or
/// "ERROR".
std::string getGPSFile();

/// getGPSFile, telling also whether an answered path was refused.
std::string askForGpsFile(bool &invalidPath);

/// The whole program. Returns the exit status.
int runBrantle(int argc, const char *const *argv);

// ---------------------------------------------------------------------------
// GPS track
// ---------------------------------------------------------------------------

/// Loads the track at \p gpsPath into \p track (a placeholder group first)
/// and prints the "> loading gps data from [...]" line; false, with the
/// track's message, when the file could not be read.
bool loadGpsFile(const std::string &gpsPath, gpsGroups &track);

/// Loads a track from a seekable stream, which is read twice; the same,
/// without the console line. False on a read error.
bool loadGpsStream(std::istream &in, gpsGroups &track);

/// Loads a track held in memory.
void loadGpsText(const std::string &text, gpsGroups &track);

// ---------------------------------------------------------------------------
// Kismet logs
// ---------------------------------------------------------------------------

/// The survey date, year-month-day, from the first time in the log.
std::string getKLogDate(std::string path, char logType);

/// Consumes the log's header and returns its text.
std::string getKHeaders(std::istream &in, char logType);
std::string getKCHeader(std::istream &in);
std::string getKXHeader(std::istream &in);

/// The next network of the log, read by the reader of \p logType.
kismet getKRecord(std::istream &in, char logType, bool hasSignalColumns,
                  const gpsGroups &track);
kismet getKCRecord(std::istream &in, bool hasSignalColumns,
                   const gpsGroups &track);
kismet getKXRecord(std::istream &in, bool hasSignalColumns,
                   const gpsGroups &track);
kismet getKNRecord(std::istream &in, bool hasSignalColumns,
                   const gpsGroups &track);

// ---------------------------------------------------------------------------
// wi-scan
// ---------------------------------------------------------------------------

/// The wi-scan record of a Kismet record placed at its lat and lon.
wiscan translateKW(kismet record);

/// The other direction is not available; returns a default record.
kismet translateWK(wiscan record);

void writeWHeaders(std::ostream &out, char mode, std::string logDate);

/// Places a wi-scan record at \p lat, \p lon, as translateKW places it.
void setWPosition(wiscan &record, double lat, double lon);

/// Gives a wi-scan record \p signal and \p noise, as translateKW does.
void setWSignal(wiscan &record, std::int32_t signal, std::int32_t noise);

/// The header of NetStumbler 0.4.0's export of the variant \p mode ('T' or
/// 'S'): 13 columns, every line ended by CR LF.
void writeW4Headers(std::ostream &out, char mode, const std::string &logDate);

/// Makes \p record a line of NetStumbler 0.4.0's 13 columns: type BSS, no
/// blank before the BSSID, dBm values plus 149, 8-digit channel bits, the
/// data rate and the channel as a number.
void useW4Layout(wiscan &record);

/// One network line of NetStumbler 0.4.0's export, ended by CR LF.
void writeW4Record(std::ostream &out, const wiscan &record);

/// One network line of each variant: 'X' plain, 'T' text with extensions
/// and CR LF, 'S' summary with extensions.
void writeWXRecord(std::ostream &out, const wiscan &record);
void writeWTRecord(std::ostream &out, const wiscan &record);
void writeWSRecord(std::ostream &out, const wiscan &record);

// ---------------------------------------------------------------------------
// Conversion run
// ---------------------------------------------------------------------------

/// What a Kismet-to-wi-scan run works on; the command line fills it.
struct runState {
  std::string inFile;
  std::string outFile;
  std::string gpsPath;
  int useGps = 0;
  // 'C', 'X' or 'N' for a CSV, XML or .network log, 'M' for a .netxml log,
  // 'K' for a .kismet database; 0 when none could be chosen.
  char logType = 0;
  // The NetStumbler version whose export -kwT and -kwS write: 0.3.30's
  // 11 columns, or 0.4.0's 13 that today's readers want.
  bool netstumbler040 = false;
  gpsGroups track;
  bool errorPrinted = false;
};

/// Prints a message of its own between newlines, as every "*ERROR = "
/// message stands, and notes it for the exit status.
void printError(runState &state, const char *text);

/// Converts the Kismet log of \p state into the wi-scan variant \p mode
/// ('X', 'T' or 'S').
void convertKW(char mode, runState &state);

#endif
