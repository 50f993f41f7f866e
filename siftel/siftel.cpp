#include "siftel.h"
#include "replaced_file.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <string_view>
#include <system_error>
#include <vector>

const char *const siftelVersion = "kvel-threadmere-siftel.02.25.03.pm.08.36";

namespace {

// The Windows build reads and writes its files in text mode, so that CR LF
// line ends are translated there; every other build keeps the bytes as they
// are.
#if defined(SURVEY_PLATFORM_WINDOWS)
constexpr std::ios::openmode fileMode = std::ios::openmode{};
#else
constexpr std::ios::openmode fileMode = std::ios::binary;
#endif

constexpr std::string_view zeroLatitude = "N 0.0000000";
constexpr std::string_view zeroCoordinate = "0.0000000";

/// Console progress letters, written in batches: at the latest a tenth of a
/// second after the first letter of a batch, or when the batch is large.
class progressLetters {
public:
  explicit progressLetters(std::ostream &console) : console_(console) {}
  ~progressLetters() { flush(); }

  void add(char letter) {
    pending_.push_back(letter);
    if (pending_.size() % 256 == 0)
      flushIfDue();
  }
  void flushIfDue() {
    if (pending_.empty())
      return;
    auto now = std::chrono::steady_clock::now();
    if (pending_.size() >= (1u << 16) || now - lastFlush_ >= maxDelay)
      flush();
  }
  void flush() {
    console_.write(pending_.data(),
                   static_cast<std::streamsize>(pending_.size()));
    console_.flush();
    pending_.clear();
    lastFlush_ = std::chrono::steady_clock::now();
  }

private:
  static constexpr std::chrono::milliseconds maxDelay{100};
  std::ostream &console_;
  std::string pending_;
  std::chrono::steady_clock::time_point lastFlush_ =
      std::chrono::steady_clock::now();
};

void writeLine(std::ostream &out, std::string_view line) {
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
  out.put('\n');
}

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
  fs::path pa = fs::absolute(a, ec).lexically_normal();
  fs::path pb = fs::absolute(b, ec).lexically_normal();
  return pa == pb;
}

/// Only a regular file is read: a folder has no lines, a FIFO without a
/// writer would block the run and a device such as /dev/zero never ends.
bool isRegularFile(const std::string &path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

/// The message for an input that is not plain text with LF (or CR LF)
/// line ends, empty for one that is: UTF-16 text (a byte-order mark, or
/// every second byte 0 in its first line), or lines ended by a carriage
/// return alone. Either would be split as one wrong line.
std::string unsupportedText(const std::string &path) {
  std::string head(std::size_t(1) << 16, '\0');
  {
    std::ifstream in(path, std::ios::in | std::ios::binary);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(in.is_open() ? static_cast<std::size_t>(in.gcount()) : 0);
  }
  const std::string_view text(head);
  const std::string_view firstLine = text.substr(0, text.find('\n'));
  bool oddZero = firstLine.size() >= 2, evenZero = firstLine.size() >= 2;
  for (std::size_t i = 0; i < firstLine.size(); ++i)
    ((i % 2) ? oddZero : evenZero) &= firstLine[i] == '\0';
  if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF" ||
      oddZero || evenZero)
    return "Error: " + path + " is UTF-16 text; save it as ASCII or UTF-8";
  if (text.find('\r') != std::string_view::npos &&
      text.find('\n') == std::string_view::npos)
    return "Error: " + path +
           " ends its lines with CR alone; save it with LF line ends";
  return {};
}

/// Opens \p first and \p second on new files beside \p firstPath and
/// \p secondPath; the outputs themselves are not touched until both new
/// files take their places. On failure \p fail reports the path whose new
/// file could not be made, and nothing is left.
template <class Fail>
bool openBoth(const std::string &firstPath, replacedFile &firstFile,
              std::ofstream &first, const std::string &secondPath,
              replacedFile &secondFile, std::ofstream &second, Fail fail) {
  if (!firstFile.open(firstPath, first, fileMode)) {
    fail("Error: cannot write " + firstPath);
    return false;
  }
  if (!secondFile.open(secondPath, second, fileMode)) {
    firstFile.discard(first);
    fail("Error: cannot write " + secondPath);
    return false;
  }
  return true;
}

} // namespace

siftCounts siftLines(std::istream &in, std::ostream &allGps,
                     std::ostream &noGps, std::ostream &console) {
  siftCounts counts;
  progressLetters letters(console);

  auto handle = [&](std::string_view line) {
    if (line.find(zeroLatitude) == std::string_view::npos) {
      writeLine(allGps, line);
      ++counts.withGps;
      letters.add('G');
    }
    if (line.find(zeroCoordinate) != std::string_view::npos) {
      writeLine(noGps, line);
      ++counts.withoutGps;
      letters.add('b');
    }
  };

  std::vector<char> chunk(1 << 16);
  std::string partial; // the start of a line that runs past a chunk
  bool pendingLine = false;
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    std::size_t got = static_cast<std::size_t>(in.gcount());
    if (in.bad()) { // a read error is no end of the input
      counts.readFailed = true;
      letters.flush();
      return counts;
    }
    if (got == 0)
      break;
    std::string_view data(chunk.data(), got);
    while (!data.empty()) {
      std::size_t end = data.find('\n');
      if (end == std::string_view::npos) {
        partial.append(data);
        pendingLine = true;
        break;
      }
      if (pendingLine) {
        partial.append(data.substr(0, end));
        handle(partial);
        partial.clear();
        pendingLine = false;
      } else {
        handle(data.substr(0, end));
      }
      data.remove_prefix(end + 1);
    }
    letters.flushIfDue();
  }
  if (pendingLine)
    handle(partial); // a last line without its line feed
  letters.flush();
  return counts;
}

namespace {

int runChecked(int argc, const char *const *argv) {
  std::ostream &out = std::cout;
  if (argc != 4) {
    out << siftelVersion << '\n'
        << bannerLine() << '\n'
        << "Usage: " << (argc > 0 ? argv[0] : "siftel")
        << " INFILE ALLGPSFILE NOGPSFILE\n";
    out.flush();
    return 1;
  }
  const std::string inPath = argv[1];
  const std::string allPath = argv[2];
  const std::string noPath = argv[3];

  auto fail = [&](const std::string &message) {
    out << message << '\n';
    out.flush();
    return 1;
  };

  std::ifstream in;
  if (isRegularFile(inPath))
    in.open(inPath, std::ios::in | fileMode);
  if (!in.is_open())
    return fail("Error: cannot read " + inPath);
  if (const std::string refusal = unsupportedText(inPath); !refusal.empty())
    return fail(refusal);
  for (const std::string *path : {&allPath, &noPath})
    if (sameFile(*path, inPath))
      return fail("Error: " + *path + " is also an input file");
  if (sameFile(noPath, allPath))
    return fail("Error: " + noPath + " is named twice");

  // Both outputs are written beside their names and replace them together
  // at the end: a run that fails leaves both as they were.
  std::ofstream allGps;
  std::ofstream noGps;
  replacedFile allFile;
  replacedFile noFile;
  if (!openBoth(allPath, allFile, allGps, noPath, noFile, noGps, fail))
    return 1;

  out << "Processing, please wait.";
  out.flush();
  siftCounts counts = siftLines(in, allGps, noGps, out);
  if (counts.readFailed) {
    allFile.discard(allGps);
    noFile.discard(noGps);
    return fail("\nError: cannot read " + inPath);
  }

  out << '\n'
      << siftelVersion << '\n'
      << bannerLine() << '\n'
      << "Number of APs without GPS Coords = " << counts.withoutGps
      << " saved to: " << noPath << '\n'
      << "Number of APs with GPS Coords    = " << counts.withGps
      << " saved to: " << allPath << '\n';

  in.close();
  // Both files are whole before either takes its output's place.
  allGps.close();
  noGps.close();
  int status = 0;
  if (allGps.fail()) {
    out << "Error: cannot write " << allPath << '\n';
    status = 1;
  }
  if (noGps.fail()) {
    out << "Error: cannot write " << noPath << '\n';
    status = 1;
  }
  if (status == 0 && !allFile.commit(allGps)) {
    out << "Error: cannot write " << allPath << '\n';
    status = 1;
  }
  if (status == 0 && !noFile.commit(noGps)) {
    out << "Error: cannot write " << noPath << '\n';
    status = 1;
  }
  if (status != 0) {
    allFile.discard(allGps);
    noFile.discard(noGps);
  }
  out.flush();
  return status;
}

} // namespace

int runSiftel(int argc, const char *const *argv) {
  // Nothing ends the program by an exception.
  try {
    return runChecked(argc, argv);
  } catch (const std::bad_alloc &) {
    std::cout << "\nError: out of memory" << std::endl;
  } catch (const std::exception &failure) {
    std::cout << "\nError: " << failure.what() << std::endl;
  }
  return 1;
}
