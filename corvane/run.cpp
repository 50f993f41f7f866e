// corvane's command line and run: the track, a counting pass over the CSV
// log, then the NS1 header and one record per data line.
#include "corvane.h"
#include "lines.h"

#include <filesystem>
#include <fstream>
#include <future>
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

/// Up to \p size bytes from the start of \p path.
std::string firstBytes(const std::string &path, std::size_t size) {
  std::string bytes(size, '\0');
  std::ifstream in(path, std::ios::in | std::ios::binary);
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  bytes.resize(in.is_open() ? static_cast<std::size_t>(in.gcount()) : 0);
  return bytes;
}

/// An existing file that holds a Kismet log or track: an SQLite database,
/// a CSV or .network log by its first line, an XML log or track by its root
/// element. Such a file is never overwritten.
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

/// Creates the NS1 file with a large buffer: most records are smaller than
/// the default one, and each record is one write into it.
bool openNs1(std::ofstream &ns1, std::vector<char> &buffer,
             const std::string &path) {
  buffer.resize(1 << 20);
  ns1.rdbuf()->pubsetbuf(buffer.data(),
                         static_cast<std::streamsize>(buffer.size()));
  ns1.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
  return ns1.is_open();
}

/// Ends a run whose records stop early: the header announces exactly the
/// \p written complete records, then \p message is printed. Status 1.
int stopAfter(std::ofstream &ns1, std::int32_t written,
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
  ns1.close();
  if (ns1.fail())
    console << "Error: cannot write " << ns1Path << '\n';
  console.flush();
  return 1;
}

bool endsWith(const std::string &text, std::string_view end) {
  return text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

/// A run on a .kismet database, which holds its own track: the points are
/// its access points' packets.
int runDatabase(const std::string &logPath, const std::string *trackPath,
                const std::string &ns1Path, std::ostream &console) {
  auto fail = [&](const std::string &message) {
    console << message << '\n';
    console.flush();
    return 1;
  };
  std::ifstream log;
  if (!openForReading(log, logPath))
    return fail("Error: cannot read " + logPath);
  log.close();
  if (trackPath && !sameFile(*trackPath, logPath))
    return fail("Error: " + logPath +
                " holds its own track: give no other track file");
  // The side files of a database hold what its writer had not yet moved
  // into it.
  for (const char *side : {"", "-wal", "-shm", "-journal"})
    if (sameFile(ns1Path, logPath + side))
      return fail("Error: " + ns1Path + " is also an input file");
  if (holdsKismetLog(ns1Path))
    return fail("Error: " + ns1Path + " holds a Kismet log; not overwritten");
  kismetdbLog database(logPath);
  const std::string unreadable =
      "Error: " + logPath + " is not a readable Kismet database: ";
  if (!database.error().empty())
    return fail(unreadable + database.error());

  // Everything is read before the NS1 file is made.
  console << "Reading GPS file .. "
          << "Status: ";
  console.flush();
  const bool loaded = database.loadPoints(console);
  const std::int32_t apCount = loaded ? database.count() : 0;
  if (!database.error().empty())
    return fail("\n" + unreadable + database.error());
  console << " NMEA!" << '\n';

  std::vector<char> ns1Buffer;
  std::ofstream ns1;
  if (!openNs1(ns1, ns1Buffer, ns1Path))
    return fail("Error: cannot write " + ns1Path);
  console << "Found " << apCount << " APs .." << '\n';
  writeNs1Header(ns1, apCount);
  console << "Writing NS1 .. "
          << "Status: ";
  console.flush();
  std::int32_t written = 0;
  bool whole = true;
  const bool read = database.forEach([&](const kismetdbNetwork &network) {
    if (written >= apCount) // a row that came while the file was read
      return false;
    whole =
        writeNs1Record(ns1, network.columns(), network.points, network.seen);
    if (!whole)
      return false;
    if (written % 35 == 0) {
      console << 'o';
      console.flush();
    }
    ++written;
    return true;
  });
  if (!read)
    return stopAfter(ns1, written, "\n" + unreadable + database.error(),
                     ns1Path, console);
  if (!whole)
    return stopAfter(ns1, written, "Whore.", ns1Path, console);
  console << " NMEA!" << '\n';
  console.flush();
  ns1.close();
  if (ns1.fail())
    return fail("Error: cannot write " + ns1Path);
  return 0;
}

} // namespace

namespace {

int runChecked(int argc, const char *const *argv) {
  std::ostream &console = std::cout;
  // A .kismet database is its own track: LOG NS1, or LOG LOG NS1.
  if ((argc == 3 || argc == 4) && endsWith(argv[1], ".kismet")) {
    const std::string track = argc == 4 ? argv[2] : "";
    return runDatabase(argv[1], argc == 4 ? &track : nullptr, argv[argc - 1],
                       console);
  }
  if (argc != 4) {
    console << corvaneVersion << '\n'
            << bannerLine() << '\n'
            << "Usage: " << (argc > 0 ? argv[0] : "corvane")
            << " <kismet .csv filename> <kismet .gps filename> <ns1 filename>"
            << '\n';
    console.flush();
    return 1;
  }
  const std::string csvPath = argv[1];
  const std::string gpsPath = argv[2];
  const std::string ns1Path = argv[3];
  auto fail = [&](const std::string &message) {
    console << message << '\n';
    console.flush();
    return 1;
  };

  std::ifstream csv, track;
  if (!openForReading(csv, csvPath))
    return fail("Error: cannot read " + csvPath);
  if (!openForReading(track, gpsPath))
    return fail("Error: cannot read " + gpsPath);
  if (sameFile(ns1Path, csvPath) || sameFile(ns1Path, gpsPath))
    return fail("Error: " + ns1Path + " is also an input file");
  if (holdsKismetLog(ns1Path))
    return fail("Error: " + ns1Path + " holds a Kismet log; not overwritten");
  for (const std::string *path : {&csvPath, &gpsPath})
    if (const std::string refusal = unsupportedText(*path); !refusal.empty())
      return fail(refusal);
  // A log named .netxml is Kismet's newcore XML; any other is a CSV log,
  // whose header line tells a 2.x log from the later layouts, whose columns
  // are found by name.
  const bool netxml = endsWith(csvPath, ".netxml");
  laterLayout layout;
  if (!netxml) {
    std::string header;
    std::getline(csv, header);
    csv.clear();
    csv.seekg(0);
    layout = laterLayoutOf(header);
    if (layout.later && !layout.missing.empty())
      return fail("Error: " + csvPath + " lacks the CSV column " +
                  layout.missing);
  }
  // The NS1 file is truncated only once the inputs have been read.
  if (!canWrite(ns1Path))
    return fail("Error: cannot write " + ns1Path);

  // Counting pass: the header announces exactly the records that follow. A
  // damaged netxml counts the networks that closed before the damage. It
  // runs beside the track's reading, the other long part of a run; the log
  // is read again from its start for the records.
  struct counted {
    std::int32_t apCount = 0;
    unsigned long damageLine = 0;
    bool readFailed = false;
  };
  auto countRecords = [&csv, netxml, later = layout.later]() {
    counted result;
    if (netxml) {
      const netxmlResult read = readNetxml(csv, [&](const netxmlNetwork &) {
        ++result.apCount;
        return true;
      });
      result.damageLine = read.damageLine;
      result.readFailed = read.readFailed;
    } else {
      lineReader lines(csv);
      std::string_view line;
      if (later)
        lines.next(line); // the header, whatever its first name
      while (lines.next(line))
        if (isDataLine(line))
          ++result.apCount;
      result.readFailed = csv.bad();
    }
    return result;
  };
  std::future<counted> counting = std::async(std::launch::async, countRecords);

  console << "Reading GPS file .. "
          << "Status: ";
  console.flush();
  std::vector<gpsPoint> gpsPoints;
  loadGpsPoints(track, gpsPoints, console);
  const bool trackRead = !track.bad(); // a read error is no end of the track
  track.close();
  const counted count = counting.get();
  if (!trackRead)
    return fail("\nError: cannot read " + gpsPath);
  console << " NMEA!" << '\n';
  console.flush();
  const gpsIndex index(gpsPoints);

  if (count.readFailed)
    return fail("Error: cannot read " + csvPath);
  const std::int32_t apCount = count.apCount;
  const unsigned long damageLine = count.damageLine;
  console << "Found " << apCount << " APs .." << '\n';
  console.flush();

  std::vector<char> ns1Buffer;
  std::ofstream ns1;
  if (!openNs1(ns1, ns1Buffer, ns1Path))
    return fail("Error: cannot write " + ns1Path);

  csv.clear();
  csv.seekg(0);
  writeNs1Header(ns1, apCount);
  console << "Writing NS1 .. "
          << "Status: ";
  console.flush();

  std::int32_t written = 0;
  // One record; false, with nothing written, for an SSID or name too long
  // for its length byte.
  auto record = [&](const std::array<std::string_view, 30> &columns) {
    if (!writeNs1Record(ns1, columns, gpsPoints, index))
      return false;
    if (written % 35 == 0) {
      console << 'o';
      console.flush();
    }
    ++written;
    return true;
  };
  bool whole = true;
  bool readFailed = false;
  if (netxml) {
    const netxmlResult read =
        readNetxml(csv, [&](const netxmlNetwork &network) {
          return record(network.columns());
        });
    whole = !read.stopped;
    readFailed = read.readFailed;
  } else {
    lineReader lines(csv);
    std::string_view line;
    if (layout.later)
      lines.next(line);
    while (whole && lines.next(line))
      if (isDataLine(line))
        whole = record(layout.later ? laterColumns(line, layout)
                                    : cutColumns(line));
    readFailed = csv.bad();
  }
  if (readFailed)
    return stopAfter(ns1, written, "\nError: cannot read " + csvPath, ns1Path,
                     console);
  if (!whole)
    return stopAfter(ns1, written, "Whore.", ns1Path, console);
  if (damageLine != 0) {
    // Every network that closed before the damage is written.
    console << '\n'
            << "Error: " << csvPath << " is damaged at line " << damageLine
            << '\n';
    console.flush();
    ns1.close();
    if (ns1.fail())
      console << "Error: cannot write " << ns1Path << '\n';
    console.flush();
    return 1;
  }
  console << " NMEA!" << '\n';
  console.flush();
  ns1.close();
  if (ns1.fail())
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
