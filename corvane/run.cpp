// corvane's command line and run: the log's kind, the checks of the files,
// the track and the count of records, then the NS1 header and one record
// per access point.
#include "corvane.h"
#include "replaced_file.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <string_view>
#include <system_error>
#include <vector>

const char *const corvaneVersion = "kvel-threadmere-corvane-02.28.03.am.12.13";

namespace {

/// Same file: the same device and inode when both exist, otherwise the same
/// path once both are made absolute and normalised.
bool sameFile(const std::string &a, const std::string &b) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) {
    bool same = fs::equivalent(a, b, ec);
    if (!ec)
      return same;
  }
  return fs::absolute(a, ec).lexically_normal() ==
         fs::absolute(b, ec).lexically_normal();
}

/// Opens \p path for reading. Only a regular file is opened: a folder has
/// no lines, a FIFO without a writer would block the run, a pipe cannot be
/// read twice and a device such as /dev/zero never ends.
bool openForReading(std::ifstream &in, const std::string &path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    return false;
  in.open(path, std::ios::in | std::ios::binary);
  return in.is_open();
}

/// An existing file that holds a survey log or track: an SQLite database,
/// a Kismet CSV or .network log or a WiGLE CSV by its first line, an XML log
/// or track by its root element, gzip'd or not. Such a file is never
/// overwritten.
bool holdsKismetLog(const std::string &path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    return false;
  const std::string head = firstBytes(path, 4096);
  const std::string_view text(head);
  const std::string_view firstLine = text.substr(0, text.find('\n'));
  auto startsWith = [](std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
  };
  return startsWith(text, std::string_view("SQLite format 3\0", 16)) ||
         startsWith(firstLine, "Network;NetType;") ||
         startsWith(firstLine, "Network 1: ") ||
         startsWith(firstLine, "WigleWifi-") ||
         text.find("<gps-run") != std::string_view::npos ||
         text.find("<detection-run") != std::string_view::npos;
}

/// Whether \p path can be written, found out without truncating an existing
/// file and without leaving a new one behind.
bool canWrite(const std::string &path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const bool existed = fs::exists(path, ec);
  if (existed && fs::is_directory(path, ec))
    return false;
  bool opened;
  {
    std::ofstream probe(path, std::ios::out | std::ios::app | std::ios::binary);
    opened = probe.is_open();
  }
  if (opened && !existed)
    fs::remove(path, ec);
  return opened;
}

/// The message for a text input that is not as Kismet writes it, empty for
/// one that is: UTF-16 text (a byte-order mark, or every second byte 0 in
/// its first line), or lines ended by a carriage return alone.
std::string unsupportedText(const std::string &path) {
  const std::string head = firstBytes(path, std::size_t(1) << 16);
  const std::string_view text(head);
  const std::string_view firstLine = text.substr(0, text.find('\n'));
  bool oddZero = firstLine.size() >= 2, evenZero = firstLine.size() >= 2;
  for (std::size_t i = 0; i < firstLine.size(); ++i)
    ((i % 2) ? oddZero : evenZero) &= firstLine[i] == '\0';
  if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF" ||
      oddZero || evenZero)
    return "Error: " + path + " is UTF-16 text; save it as ASCII or UTF-8";
  // Kismet ends lines with LF, LF CR or CR LF.
  if (text.find('\r') != std::string_view::npos &&
      text.find('\n') == std::string_view::npos)
    return "Error: " + path +
           " ends its lines with CR alone; save it with LF line ends";
  return {};
}

/// Creates the new NS1 file with a large buffer: most records are smaller
/// than the default one, and each record is one write into it.
bool openNs1(replacedFile &file, std::ofstream &ns1, std::vector<char> &buffer,
             const std::string &path) {
  buffer.resize(1 << 20);
  ns1.rdbuf()->pubsetbuf(buffer.data(),
                         static_cast<std::streamsize>(buffer.size()));
  return file.open(path, ns1, std::ios::binary);
}

/// Ends a run whose records stop early on purpose: the header announces
/// exactly the \p written complete records, then \p message is printed and
/// the file takes the output's place. Status 1.
int stopAfter(replacedFile &file, std::ofstream &ns1, std::int32_t written,
              const std::string &message, const std::string &ns1Path,
              std::ostream &console) {
  console << message << '\n';
  console.flush();
  ns1.seekp(8);
  std::string count;
  for (int shift = 0; shift < 32; shift += 8)
    count.push_back(static_cast<char>(
        (static_cast<std::uint32_t>(written) >> shift) & 0xFF));
  ns1.write(count.data(), 4);
  if (!file.commit(ns1))
    console << "Error: cannot write " << ns1Path << '\n';
  console.flush();
  return 1;
}

bool endsWith(const std::string &text, std::string_view end) {
  return text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

/// The kinds of log, told by the ending of the log's name (a ".gz" after
/// it left out); the first row that matches decides, and the last matches
/// any name. A WiGLE CSV is told by its first line, whatever its name.
struct logKind {
  std::string_view ending;
  /// A log that holds its own track: given alone (or twice, as log and
  /// track), never with another track file.
  bool ownTrack;
  /// A text log, gzip'd or not; a database is read by SQLite in place.
  bool text;
  std::unique_ptr<ns1Source> (*open)(const std::string &logPath,
                                     const std::string &trackPath,
                                     std::string &refusal);
};
const logKind kinds[] = {
    {".wiglecsv", true, true, openWiglecsvSource},
    {".kismet", true, false, openKismetdbSource},
    {".netxml", false, true, openNetxmlSource},
    {"", false, true, openCsvSource}, // 2.x or a later layout, by its header
};

const logKind &kindOf(const std::string &logPath) {
  if (startsAsWiglecsv(logPath))
    return kinds[0];
  const std::string name = withoutGzEnding(logPath);
  for (const logKind &kind : kinds)
    if (endsWith(name, kind.ending))
      return kind;
  return kinds[std::size(kinds) - 1];
}

int runChecked(int argc, const char *const *argv) {
  std::ostream &console = std::cout;
  const logKind *kind = argc >= 2 ? &kindOf(argv[1]) : nullptr;
  const bool argumentsFit =
      kind && (argc == 4 || (kind->ownTrack && argc == 3));
  if (!argumentsFit) {
    console << corvaneVersion << '\n'
            << bannerLine() << '\n'
            << "Usage: " << (argc > 0 ? argv[0] : "corvane")
            << " <kismet .csv filename> <kismet .gps filename> <ns1 filename>"
            << '\n';
    console.flush();
    return 1;
  }
  const std::string logPath = argv[1];
  const std::string trackPath = argc == 4 ? argv[2] : "";
  const std::string ns1Path = argv[argc - 1];
  auto fail = [&](const std::string &message) {
    console << message << '\n';
    console.flush();
    return 1;
  };

  auto readable = [](const std::string &path) {
    std::ifstream probe;
    return openForReading(probe, path);
  };
  if (!readable(logPath))
    return fail("Error: cannot read " + logPath);
  if (!kind->text && isGzipFile(logPath))
    return fail("Error: " + logPath +
                " is gzip-compressed; decompress it first (gunzip), since "
                "a .kismet database is read in place");
  if (kind->ownTrack) {
    if (!trackPath.empty() && !sameFile(trackPath, logPath))
      return fail("Error: " + logPath +
                  " holds its own track: give no other track file");
  } else if (!readable(trackPath)) {
    return fail("Error: cannot read " + trackPath);
  }
  // A database's side files hold what its writer had not yet moved into it.
  std::vector<std::string> inputs = {logPath};
  if (kind->ownTrack)
    for (const char *side : {"-wal", "-shm", "-journal"})
      inputs.push_back(logPath + side);
  else
    inputs.push_back(trackPath);
  for (const std::string &input : inputs)
    if (sameFile(ns1Path, input))
      return fail("Error: " + ns1Path + " is also an input file");
  if (holdsKismetLog(ns1Path))
    return fail("Error: " + ns1Path + " holds a Kismet log; not overwritten");
  for (const std::string *path : {&logPath, &trackPath})
    if (kind->text && !path->empty())
      if (const std::string refusal = unsupportedText(*path); !refusal.empty())
        return fail(refusal);
  std::string refusal;
  const std::unique_ptr<ns1Source> source =
      kind->open(logPath, kind->ownTrack ? "" : trackPath, refusal);
  if (!source)
    return fail(refusal);
  // The NS1 file is truncated only once the inputs have been read.
  if (!canWrite(ns1Path))
    return fail("Error: cannot write " + ns1Path);

  console << "Reading GPS file .. "
          << "Status: ";
  console.flush();
  if (const std::string failure = source->load(console); !failure.empty())
    return fail(failure);
  console << " NMEA!" << '\n';
  console.flush();

  std::vector<char> ns1Buffer;
  std::ofstream ns1;
  replacedFile file;
  if (!openNs1(file, ns1, ns1Buffer, ns1Path))
    return fail("Error: cannot write " + ns1Path);
  const std::int32_t apCount = source->count();
  console << "Found " << apCount << " APs .." << '\n';
  console.flush();
  writeNs1Header(ns1, apCount);
  console << "Writing NS1 .. "
          << "Status: ";
  console.flush();

  std::int32_t written = 0;
  bool whole = true;
  source->forEach([&](const ns1Record &record, const ns1Points &points) {
    if (written >= apCount) // a record that came while the log was read
      return false;
    // An SSID or name too long for its length byte stops the run.
    whole = writeNs1Record(ns1, record, points);
    if (!whole)
      return false;
    if (written % 35 == 0) {
      console << 'o';
      console.flush();
    }
    ++written;
    return true;
  });
  if (!whole)
    return stopAfter(file, ns1, written, "Whore.", ns1Path, console);
  if (const std::string failure = source->failure(); !failure.empty()) {
    // A damaged log written up to the damage is a finished result; a read
    // error leaves the output as it was.
    if (source->damaged())
      return stopAfter(file, ns1, written, "\n" + failure, ns1Path, console);
    file.discard(ns1);
    return fail("\n" + failure);
  }
  console << " NMEA!" << '\n';
  console.flush();
  if (!file.commit(ns1))
    return fail("Error: cannot write " + ns1Path);
  return 0;
}

} // namespace

int runCorvane(int argc, const char *const *argv) {
  // Nothing ends the program by an exception: a survey too large for the
  // memory at hand is reported like any other failure.
  try {
    return runChecked(argc, argv);
  } catch (const std::bad_alloc &) {
    std::cout << "\nError: out of memory" << std::endl;
  } catch (const std::exception &failure) {
    std::cout << "\nError: " << failure.what() << std::endl;
  }
  return 1;
}
