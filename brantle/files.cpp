#include "files.h"
#include "input.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

bool isRegularFile(const std::string &path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

bool sameFile(const std::string &a, const std::string &b) {
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) {
    bool same = fs::equivalent(a, b, ec);
    if (!ec)
      return same;
  }
  return fs::absolute(a, ec).lexically_normal() ==
         fs::absolute(b, ec).lexically_normal();
}

bool holdsKismetLog(const std::string &path) {
  if (!isRegularFile(path))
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

bool canWrite(const std::string &path) {
  std::error_code ec;
  const bool existed = fs::exists(path, ec);
  if (existed && fs::is_directory(path, ec))
    return false;
  // Appending creates a missing file and leaves an existing one whole; a
  // file made only to find this out is removed again.
  bool opened;
  {
    std::ofstream probe(path, std::ios::out | std::ios::app | std::ios::binary);
    opened = probe.is_open();
  }
  if (opened && !existed)
    fs::remove(path, ec);
  return opened;
}

std::string unsupportedText(const std::string &path) {
  const std::string head = firstBytes(path, std::size_t(1) << 16);
  const std::string_view text(head);
  const std::string_view firstLine = text.substr(0, text.find('\n'));
  bool oddZero = firstLine.size() >= 2, evenZero = firstLine.size() >= 2;
  for (std::size_t i = 0; i < firstLine.size(); ++i)
    ((i % 2) ? oddZero : evenZero) &= firstLine[i] == '\0';
  if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF" ||
      oddZero || evenZero)
    return "*ERROR = UNSUPPORTED TEXT ENCODING (UTF-16) IN [" + path + "]";
  // Kismet ends lines with LF, LF CR or CR LF; a text with carriage returns
  // and no line feed at all was saved with the old Mac line ends.
  if (text.find('\r') != std::string_view::npos &&
      text.find('\n') == std::string_view::npos)
    return "*ERROR = UNSUPPORTED LINE ENDS (CR ONLY) IN [" + path + "]";
  return {};
}
