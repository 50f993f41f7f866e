// brantle's command line: banner, help, arguments, the GPS option, the log
// type, the input test, the run mode and the count line.
#include "brantle.h"
#include "files.h"
#include "input.h"
#include "log_kinds.h"

#include <iostream>
#include <new>

std::int32_t convertedCount = 0;

namespace {

const char *const brantleVersion = "kvel-threadmere-brantle.02.27.03.pm.13.48";
const char *const usageLine =
    "USAGE: ./brantle -FLAG INFILE [-g=GPSFILE] OUTFILE";

bool isHelpSwitch(const std::string &arg) {
  return arg == "-h" || arg == "--help" || arg == "/help" || arg == "/?";
}

/// -n=VERSION: the NetStumbler version whose export to write.
bool isVersionOption(const std::string &arg) {
  return arg.size() >= 3 && arg[0] == '-' && (arg[1] == 'n' || arg[1] == 'N') &&
         arg[2] == '=';
}

/// Takes the -n= options (the last decides) into \p state; the message
/// that refuses them, empty where the run may go on.
std::string versionRefusal(const std::vector<std::string> &args,
                           const std::string &flag, runState &state) {
  const std::string *version = nullptr;
  for (std::size_t i = 1; i < args.size(); ++i)
    if (isVersionOption(args[i]))
      version = &args[i];
  if (!version)
    return {};
  const std::string name = version->substr(3);
  if (name == "0.3.30")
    return {};
  if (name != "0.4.0")
    return "*ERROR = UNKNOWN NETSTUMBLER VERSION " + name +
           ", THE VERSIONS KNOWN ARE 0.3.30 AND 0.4.0";
  if (flag == "-kwX")
    return "*ERROR = THE NETSTUMBLER 0.4.0 LAYOUT EXISTS FOR -kwT AND -kwS "
           "ONLY";
  state.netstumbler040 = true;
  return {};
}

bool isGpsOption(const std::string &arg) {
  return arg.size() >= 3 && arg[0] == '-' && (arg[1] == 'g' || arg[1] == 'G') &&
         arg[2] == '=';
}

/// The message for a track that cannot be used, empty for one that can.
std::string trackRefusal(const std::string &path) {
  return common::fileCheck(path) == 0 ? "*ERROR = INVALID GPS FILE PROVIDED"
                                      : unsupportedText(path);
}

} // namespace

void displayHelp() {
  std::ostream &out = std::cout;
  out << usageLine << std::endl;
  out << "Converts logs created by Kismet and Netstumbler based on the "
         "specified flag,\n  from INFILE to OUTFILE, optionally using "
         "supplimental GPSFILE."
      << '\n'
      << std::endl;
  out << "-FLAGS:\t\tdefines the input type and output type as follows:"
      << std::endl;
  out << "\t\t  - the first alpha character signifies the input log type,"
      << std::endl;
  out << "\t\t    either [k]ismet or [w]i-scan" << std::endl;
  out << "\t\t  - the second alpha character signifies the output type,"
      << std::endl;
  out << "\t\t    also either [k] or [w], the supported log types" << std::endl;
  out << "\t\t  - the third alpha character further defines the output"
      << std::endl;
  out << "\t\t    file type, and is specified in uppercase, as either"
      << std::endl;
  out << "\t\t    [X]wi-scan, [T]ext, [S]ummary for wi-scan output (or)"
      << std::endl;
  out << "\t\t    [C]sv, [X]ml, [N]etwork for kismet output" << std::endl;
  out << "\t\t  EXAMPLE: -kwT  converts kismet log to wi-scan text" << '\n'
      << std::endl;
  out << "INFILE:\t\tinput file to be converted from" << '\n' << std::endl;
  out << "OUTFILE:\t\toutput file to be converted to" << '\n' << std::endl;
  out << "GPSFILE:\t\tkismet .gps input file serves two purposes:" << std::endl;
  out << "\t\t 1) suppliments missing Signal / Noise values in logs"
      << std::endl;
  out << "\t\t 2) extra data for output files such as wi-scan.txt" << '\n'
      << std::endl;
  out << "-n=VERSION:\tthe NetStumbler version whose export -kwT and -kwS "
         "write:"
      << std::endl;
  out << "\t\t  0.3.30 (the default): 11 columns, as NetStumbler 0.3.30"
      << std::endl;
  out << "\t\t  0.4.0: the 13 columns that today's readers of NetStumbler"
      << std::endl;
  out << "\t\t    text files want (survey tools, GPSBabel, NetStumbler::"
      << std::endl;
  out << "\t\t    Stumbler), with the data rate and the channel number"
      << std::endl;
  out << "\t\t  EXAMPLE: -kwS survey.netxml -n=0.4.0 survey.txt" << '\n'
      << std::endl;
}

void printError(runState &state, const char *text) {
  std::cout << '\n' << text << '\n' << std::endl;
  state.errorPrinted = true;
}

std::string getGPSFile() {
  bool invalidPath = false;
  return askForGpsFile(invalidPath);
}

std::string askForGpsFile(bool &invalidPath) {
  invalidPath = false;
  std::string result = "ERROR";
  std::cout << "\n"
            << "WARNING: The log you are using does not contain Signal/Noise "
               "information!"
            << std::endl;
  std::cout << " Would you like to specify a .gps file with this information? "
               "(y/n)"
            << std::endl;
  std::cout << "   - (y) will prompt for gps path and file" << std::endl;
  std::cout << "   - (n) will fill values with 0 in output log"
            << "\n"
            << std::endl;
  char answer = 'n'; // no answer at all counts as a no
  if (!(std::cin >> answer))
    answer = 'n';
  if (answer == 'y' || answer == 'Y') {
    std::cout << "Please provide the .gps file with its full path: ";
    std::cout.flush();
    std::string path;
    std::cin >> path;
    const std::string refusal = trackRefusal(path);
    if (!refusal.empty()) {
      invalidPath = true;
      std::cout << '\n' << refusal << '\n' << std::endl;
    } else {
      result = path;
    }
  } else {
    std::cout << "- no gps file provided, attempting to run without"
              << std::endl;
  }
  return result;
}

namespace {

/// The count line that ends every run past the usage text.
void printCount(std::ostream &out) {
  out << "\n\n"
      << "*******     ----- " << convertedCount
      << " NETWORKS SUCCESSFULLY CONVERTED -----     *******" << '\n'
      << std::endl;
}

int runChecked(int argc, const char *const *argv) {
  convertedCount = 0;
  std::ostream &out = std::cout;
  out << brantleVersion << "\n" << bannerLine() << "\n-----" << std::endl;

  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && isHelpSwitch(args[0])) {
    displayHelp();
    return 0;
  }
  if (args.size() <= 2) {
    out << '\n' << "*ERROR: NOT ENOUGH ARGUMENTS PROVIDED" << std::endl;
    out << " please read included documentation" << '\n' << std::endl;
    out << usageLine << '\n' << std::endl;
    return 1;
  }

  runState state;
  const std::string flag = args[0];
  std::size_t inAt = args.size();
  for (std::size_t i = 1; i < args.size(); ++i)
    if (args[i].empty() || args[i][0] != '-') {
      inAt = i;
      state.inFile = args[i];
      break;
    }
  for (std::size_t i = inAt + 1; i < args.size(); ++i)
    if (args[i].empty() || args[i][0] != '-') {
      state.outFile = args[i];
      break;
    }

  // A version that cannot be written is refused before anything is read.
  if (const std::string refusal = versionRefusal(args, flag, state);
      !refusal.empty()) {
    printError(state, refusal.c_str());
    printCount(out);
    return 1;
  }

  if (flag.size() >= 2 && flag[1] == 'k') {
    // A repeated option replaces the one before; the last one decides.
    for (std::size_t i = 1; i < args.size(); ++i) {
      if (!isGpsOption(args[i]))
        continue;
      state.useGps = 1;
      state.gpsPath = args[i].substr(3);
      const std::string refusal = trackRefusal(state.gpsPath);
      if (!refusal.empty()) {
        state.useGps = 0;
        printError(state, refusal.c_str());
      }
    }
    const logKind *kind = logKindOfPath(state.inFile);
    state.logType = kind ? kind->logType : 0;
    if (state.logType == 0)
      printError(
          state,
          "*ERROR = INVALID INPUT EXTENSION, COULD NOT DETERMINE LOG TYPE");
    if (state.logType == 'K' && state.useGps == 1) {
      // The database holds the positions and signals of its own packets;
      // a second track could only disagree with it.
      printError(state, "*ERROR = A KISMET DATABASE HOLDS ITS OWN GPS TRACK, "
                        "GIVE IT WITHOUT -g=");
      state.useGps = 0;
      state.logType = 0;
    }
    if (state.logType == 'W' && state.useGps == 1) {
      // Each row of a WiGLE CSV is a position and signal of its network.
      printError(state, "*ERROR = A WIGLE CSV HOLDS ITS OWN GPS TRACK, "
                        "GIVE IT WITHOUT -g=");
      state.useGps = 0;
      state.logType = 0;
    }
    if (state.logType == 'K' && isGzipFile(state.inFile)) {
      // SQLite reads a database in place, from the file itself.
      printError(state, "*ERROR = GZIP-COMPRESSED KISMET DATABASE, "
                        "DECOMPRESS IT FIRST (gunzip)");
      state.logType = 0;
    }
  }

  // A track that cannot be read ends the run: a conversion without it would
  // be taken for the whole one.
  const bool trackRead =
      state.useGps == 0 || loadGpsFile(state.gpsPath, state.track);
  if (!trackRead)
    state.errorPrinted = true;

  // A database is no text; every other log is read as Kismet wrote it.
  const bool textLog = state.logType != 0 && state.logType != 'K';
  if (!trackRead) {
    // the track's message stands
  } else if (common::fileCheck(state.inFile) == 0) {
    printError(state, "*ERROR = INVALID INPUT FILE");
  } else if (const std::string refusal =
                 textLog ? unsupportedText(state.inFile) : std::string();
             !refusal.empty()) {
    printError(state, refusal.c_str());
  } else {
    struct runMode {
      const char *flag;
      const char *message;
      char mode; // 0 for the conversions that are not available
    };
    static const runMode modes[] = {
        {"-kwX", "> converting kismet log to wi-scan extended ...", 'X'},
        {"-kwT", "> converting kismet log to wi-scan text ...", 'T'},
        {"-kwS", "> converting kismet log to wi-scan summary ...", 'S'},
        {"-wkC", "> converting wi-scan log to kismet CSV ...", 0},
        {"-wkX", "> converting wi-scan log to kismet XML ...", 0},
        {"-wkN", "> converting wi-scan log to kismet network ...", 0},
    };
    const runMode *chosen = nullptr;
    for (const runMode &m : modes)
      if (flag == m.flag) {
        chosen = &m;
        break;
      }
    if (!chosen) {
      out << '\n' << "*ERROR = NO VALID RUNMODE SPECIFIED" << std::endl;
      out << " please read included documentation" << '\n' << std::endl;
      state.errorPrinted = true;
    } else {
      out << chosen->message << std::endl;
      if (chosen->mode == 0) {
        out << '\n'
            << "This conversion is not yet available." << '\n'
            << std::endl;
        state.errorPrinted = true;
      } else if (state.logType != 0) {
        convertKW(chosen->mode, state);
      }
    }
  }

  printCount(out);
  return state.errorPrinted ? 1 : 0;
}

} // namespace

int runBrantle(int argc, const char *const *argv) {
  // Nothing ends the program by an exception: a survey too large for the
  // memory at hand is reported like any other failure.
  try {
    return runChecked(argc, argv);
  } catch (const std::bad_alloc &) {
    std::cout << '\n' << "*ERROR = OUT OF MEMORY" << '\n' << std::endl;
  } catch (const std::exception &failure) {
    std::cout << '\n' << "*ERROR = " << failure.what() << '\n' << std::endl;
  }
  return 1;
}
