// What brantle may read and overwrite: the checks made before a run writes.
#include "classes.h"
#include "files.h"
#include "memory.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Writes in binary mode so that zero bytes and '\r' reach the file unchanged. The temporary stream
// is closed before the path is returned.
std::string fileWith(const std::string &name, const std::string &bytes) {
  const std::string path = scratchFile(name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Reads every byte back, so the caller can see whether a check changed a file.
std::string contentOf(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One content row. kismetLog is the expected result of holdsKismetLog, and refusedText says
// whether unsupportedText should return a message.
struct contentCase {
  const char *name;
  std::string bytes;
  bool kismetLog;
  bool refusedText;
};

// The rows show that a log's marker is recognised only at the very start, since the same text
// after a leading newline is not taken. UTF-16 with or without a byte order mark is refused. A log
// whose lines end in lone carriage returns is both recognised and refused, while "\n\r" and "\r\n"
// endings are not refused. Rows with zero bytes use the string(pointer, length) form, which keeps
// bytes past the first '\0'.
const contentCase contentCases[] = {
    {"Database", std::string("SQLite format 3\0\x10\x00", 18), true, false},
    {"CsvLog", "Network;NetType;ESSID;BSSID;\n1;infrastructure;a;\n", true,
     false},
    {"NetworkLog", "Network 1: \"a\" BSSID: \"00:06:25:AA:01:01\"\n", true,
     false},
    {"XmlLog",
     "<?xml version=\"1.0\"?>\n<!DOCTYPE detection-run SYSTEM "
     "\"x.dtd\">\n<detection-run kismet-version=\"2.8.0\">\n",
     true, false},
    {"Track", "<?xml version=\"1.0\"?>\n<gps-run gps-version=\"1\">\n", true,
     false},
    {"WigleCsv",
     "WigleWifi-1.4,appRelease=2.70\nMAC,SSID,AuthMode,FirstSeen\n", true,
     false},
    {"WigleCsvOnSecondLine", "\nWigleWifi-1.4,appRelease=2.70\n", false,
     false},
    {"WiScanText",
     "# $Creator: Network Stumbler Version 0.3.30\r\n# $Format: wi-scan\r\n",
     false, false},
    {"NetworkOfSecondLine", "\nNetwork 1: \"a\"\n", false, false},
    {"Ns1", std::string("NetS\x08\0\0\0\x01\0\0\0", 12), false, false},
    {"Utf16WithByteOrderMark", std::string("\xFF\xFEN\0e\0t\0\n\0", 10),
     false, true},
    {"Utf16BigEndianWithoutMark", std::string("\0N\0e\0t\0\n", 8), false,
     true},
    {"Utf16WithoutMark", std::string("N\0e\0t\0\r\0\n\0", 10), false, true},
    {"CarriageReturnsAlone", "Network;NetType;\r1;infrastructure;\r", true,
     true},
    {"LineFeedThenCarriageReturn", "a\n\rb\n\r", false, false},
    {"CarriageReturnThenLineFeed", "a\r\nb\r\n", false, false},
    {"OneLetter", "a", false, false},
};

void PrintTo(const contentCase &c, std::ostream *os) { *os << c.name; }

class contentTable : public testing::TestWithParam<contentCase> {};

// Both checks run on every file. A refusal must quote the path in square brackets.
TEST_P(contentTable, TellsKismetLogsAndUnreadableText) {
  const contentCase &c = GetParam();
  const std::string path = fileWith(c.name, c.bytes);
  EXPECT_EQ(holdsKismetLog(path), c.kismetLog);
  const std::string refusal = unsupportedText(path);
  EXPECT_EQ(!refusal.empty(), c.refusedText) << refusal;
  if (!refusal.empty()) { // the message names the file
    EXPECT_NE(refusal.find("[" + path + "]"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(files, contentTable, testing::ValuesIn(contentCases),
                         [](const auto &info) { return info.param.name; });

// canWrite is true for an existing file and leaves its bytes intact. It is also true for a new
// path in an existing folder without creating the file. It is false for a directory and for a path
// whose folder does not exist.
TEST(canWrite, KeepsAnExistingFileAndLeavesNoNewOne) {
  const std::string kept = fileWith("kept.txt", "every byte\n");
  EXPECT_TRUE(canWrite(kept));
  EXPECT_EQ(contentOf(kept), "every byte\n");

  const std::string fresh = scratchFile("fresh.txt");
  EXPECT_TRUE(canWrite(fresh));
  EXPECT_FALSE(std::filesystem::exists(fresh));

  EXPECT_FALSE(canWrite(scratchFolder()));
  EXPECT_FALSE(canWrite(scratchFile("no-folder/out.txt")));
}

// Only regular files count here: a directory and a character device both give 0 even though
// reading them would not fail at once.
TEST(fileCheck, TakesRegularFilesOnly) {
  EXPECT_EQ(common::fileCheck(fileWith("word.csv", "a")), 1);
  EXPECT_EQ(common::fileCheck(scratchFolder()), 0);
  EXPECT_EQ(common::fileCheck("/dev/zero"), 0); // it would never end
}

// failed() separates a read error from a normal end. Reading a whole file to its end leaves
// failed() false.
TEST(fileBuffer, TellsAReadErrorFromTheEnd) {
  fileBuffer whole(fileWith("whole.csv", "abc"));
  std::istream wholeIn(&whole);
  std::string text;
  // With '\0' as the delimiter, getline reads the whole text, because the file holds no zero byte.
  std::getline(wholeIn, text, '\0');
  EXPECT_EQ(text, "abc");
  EXPECT_FALSE(whole.failed());

  // Reading a process's own memory at offset 0 fails with EIO.
  fileBuffer failing("/proc/self/mem");
  std::istream failingIn(&failing);
  std::getline(failingIn, text, '\0');
  EXPECT_TRUE(failing.failed());
}

} // namespace
