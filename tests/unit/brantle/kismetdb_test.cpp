// .kismet databases made here with SQLite: access points, their points, the
// versions' layouts and the files that are no Kismet database.
#include "brantle.h"
#include "kismetdb.h"
#include "kismetdb_fixture.h"
#include "scratch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fx = kismetdbFixture;

// Short name for a path in the scratch folder.
std::string scratch(const std::string &name) { return scratchFile(name); }

// Reads the whole file through rdbuf so the output can be compared in one piece.
std::string fileText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Builds argv with the program name first. The c_str pointers stay valid because args lives until
// the function returns. stdout is captured and thrown away so the run's console output does not
// mix with the test log, and only the exit status is returned.
int run(std::vector<std::string> args) {
  std::vector<const char *> argv = {"brantle"};
  for (const std::string &a : args)
    argv.push_back(a.c_str());
  testing::internal::CaptureStdout();
  const int status = runBrantle(static_cast<int>(argv.size()), argv.data());
  testing::internal::GetCapturedStdout();
  return status;
}

const long long june15 = 1718460000; // 2024-06-15 14:00:00 UTC

// Device a has a box from 40.0/-105.3 to 40.2/-105.1. Its first line is the box centre,
// 40.1/-105.2, with signal -50 and noise -95, giving 45 = -50 - (-95). Each of its seconds then
// gives one point, the strongest in that second. At june15 that is -55, beating -60 and the late
// -58. The no-fix point at june15+2 is dropped. A point line has noise 0, so its first figure
// equals the signal. Device b is passed first but is written after a, and both BSSIDs are written
// in lower case.
TEST(kismetdb, MovingAccessPointsGiveBoxCentresAndAPointASecond) {
  const std::string db = scratch("moving.kismet"), out = scratch("moving.txt");
  const std::string a = "00:0A:E9:00:00:01", b = "00:0A:E9:00:00:02";
  fx::device first{a,
                   june15,
                   june15 + 10,
                   -50,
                   {40.0, -105.3, 40.2, -105.1},
                   fx::deviceJson("moving", false, "Open", "6")};
  fx::device hidden{
      b,
      june15 + 5,
      june15 + 6,
      -70,
      {41.0, -104.0, 41.0, -104.0},
      fx::deviceJson("", true, "Open", "11", 1, -95, false, "secret")};
  // The packets are given out of time order, and the last one for a comes after a point at +1.
  // This shows that the strongest reading per second is chosen regardless of the order the packets
  // arrive in.
  ASSERT_TRUE(fx::make(
      db, 9, {hidden, first},
      {{a, june15, 40.0, -105.3, -60, fx::beaconHex(a, false)},
       {a, june15, 40.05, -105.25, -55, ""}, // the stronger of its second
       {a, june15 + 1, 40.2, -105.1, -50, ""},
       {a, june15 + 2, 0.0, 0.0, -40, ""}, // no fix
       {b, june15 + 5, 41.0, -104.0, -70, fx::beaconHex(b, true)},
       // Late, and weaker than the point its second already has.
       {a, june15, 40.1, -105.2, -58, ""}}));
  // The run must succeed before the written file is compared.
  ASSERT_EQ(run({"-kwX", db, out}), 0);
  EXPECT_EQ(fileText(out),
            "# $Creator: Network Stumbler Version 0.3.30\n"
            "# $Format: wi-scan\n"
            "# Latitude\tLongitude\t( SSID )\tType\t( BSSID )\tTime (GMT)\t"
            "[ SNR Sig Noise ]\n"
            "# $DateGMT: 2024-06-15\n"
            "N 40.1000000\tW 105.200000\t( moving )\tBBS\t ( 00:0a:e9:00:00:01 "
            ")\t14:00:00 (GMT)\t[ 45 -50 -95 ]\n"
            "N 40.0500000\tW 105.250000\t( moving )\tBBS\t ( 00:0a:e9:00:00:01 "
            ")\t14:00:00 (GMT)\t[ -55 -55 0 ]\n"
            "N 40.2000000\tW 105.100000\t( moving )\tBBS\t ( 00:0a:e9:00:00:01 "
            ")\t14:00:00 (GMT)\t[ -50 -50 0 ]\n"
            "N 41.0000000\tW 104.000000\t( secret )\tBBS\t ( 00:0a:e9:00:00:02 "
            ")\t14:00:05 (GMT)\t[ 25 -70 -95 ]\n"
            "N 41.0000000\tW 104.000000\t( secret )\tBBS\t ( 00:0a:e9:00:00:02 "
            ")\t14:00:05 (GMT)\t[ -70 -70 0 ]\n");
  // The hidden access point's beacons set the privacy bit: WEP.
  ASSERT_EQ(run({"-kwS", db, out}), 0);
  // The second run writes a wider row for each line. Only the part for the hidden access point is
  // checked, by searching for it.
  EXPECT_NE(fileText(out).find("( secret )\tBBS\t ( 00:0a:e9:00:00:02 )\t"
                               "14:00:05 (GMT)\t[ 25 -70 -95 ]\t# (  )\t0011"),
            std::string::npos);
}

// A version 4 database with one device and no packets. loadPoints succeeds, but hasPoints stays
// false, so the record comes from the device row alone. The box corners come back unchanged.
TEST(kismetdb, ReadsEveryVersionsLayoutAndKeepsKismetsWordWithoutPackets) {
  const std::string db = scratch("v4.kismet");
  ASSERT_TRUE(
      fx::make(db, 4,
               {{"00:0A:E9:00:00:03",
                 june15,
                 june15 + 1,
                 -60,
                 {40.12345, -105.54321, 40.22345, -105.44321},
                 fx::deviceJson("checksum-keyed", false,
                                "WPA2 WPA2-PSK AES-CCMP", "3", 3, -90, true)}},
               {}));
  kismetdbReader reader(db);
  ASSERT_TRUE(reader.ok()) << reader.error();
  ASSERT_TRUE(reader.loadPoints());
  EXPECT_FALSE(reader.hasPoints());
  kismet rec;
  ASSERT_TRUE(reader.next(rec));
  EXPECT_NEAR(rec.minLat, 40.12345, 1e-9);
  EXPECT_NEAR(rec.minLon, -105.54321, 1e-9);
  EXPECT_NEAR(rec.maxLat, 40.22345, 1e-9);
  EXPECT_NEAR(rec.maxLon, -105.44321, 1e-9);
  EXPECT_EQ(rec.ssid, "checksum-keyed");
  EXPECT_EQ(rec.type, "ad-hoc"); // typeset bit 1: IBSS
  EXPECT_EQ(rec.wep, "Yes");     // no beacon: Kismet's crypt word
  EXPECT_EQ(rec.channel, 3);
  EXPECT_EQ(rec.bestSignal, -60);
  EXPECT_EQ(rec.bestNoise, -90);
  // The quality is the signal minus the noise: -60 - (-90) = 30.
  EXPECT_EQ(rec.bestQuality, 30);
  EXPECT_EQ(rec.firstYear, 2024);
  EXPECT_EQ(rec.firstMonth, "Jun");
  EXPECT_EQ(rec.firstDay, "Sat");
  // The end of the records returns false while ok() stays true, so running out of records is told
  // apart from an error.
  EXPECT_FALSE(reader.next(rec));
  EXPECT_TRUE(reader.ok());
}

// Two inputs fail when opened. One is a text file with a .kismet name. The other is a database
// made without the strongest_signal column. The reader reports SQLite's own message for each. The
// full run exits with 1 and leaves no output file.
TEST(kismetdb, RefusesWhatIsNoKismetDatabaseAndWritesNothing) {
  const std::string noDatabase = scratch("text.kismet");
  std::ofstream(noDatabase) << "Network;NetType;ESSID;BSSID;\n";
  const std::string noColumn = scratch("column.kismet");
  ASSERT_TRUE(fx::make(noColumn, 9, {}, {}, true, "strongest_signal"));
  const struct {
    std::string path, message;
  } cases[] = {{noDatabase, "file is not a database"},
               {noColumn, "no such column: strongest_signal"}};
  for (const auto &c : cases) {
    kismetdbReader reader(c.path);
    EXPECT_FALSE(reader.ok());
    EXPECT_EQ(reader.error(), c.message);
    const std::string out = scratch("refused.txt");
    // Any output left from an earlier case is removed, so the exists check reflects this run
    // alone.
    std::filesystem::remove(out);
    EXPECT_EQ(run({"-kwS", c.path, out}), 1);
    EXPECT_FALSE(std::filesystem::exists(out)) << c.path;
  }
}

// setKismetTime splits epoch seconds into UTC calendar fields. june15+3661 is 1 h 1 min 1 s later,
// so 15:01:01. -1 is the last second before the epoch, which shows that negative times are
// handled.
TEST(kismetdb, TimesAreUtcCalendarFields) {
  const struct {
    long long seconds;
    const char *day, *month;
    int date, hour, min, sec, year;
  } cases[] = {{0, "Thu", "Jan", 1, 0, 0, 0, 1970},
               {951782400, "Tue", "Feb", 29, 0, 0, 0, 2000},
               {june15 + 3661, "Sat", "Jun", 15, 15, 1, 1, 2024},
               {-1, "Wed", "Dec", 31, 23, 59, 59, 1969}};
  for (const auto &c : cases) {
    std::string day, month;
    std::int32_t date, hour, min, sec, year;
    setKismetTime(c.seconds, day, month, date, hour, min, sec, year);
    EXPECT_EQ(day, c.day) << c.seconds;
    EXPECT_EQ(month, c.month) << c.seconds;
    EXPECT_EQ(date, c.date) << c.seconds;
    // The time of day is compared as total seconds, so hour, minute and second are checked
    // together.
    EXPECT_EQ(hour * 3600 + min * 60 + sec, c.hour * 3600 + c.min * 60 + c.sec);
    EXPECT_EQ(year, c.year);
  }
}

// Each row is read with the db_version that selects its escape rules. For example, "\303\244" in
// octal is 195 and 164, the bytes 0xC3 0xA4. In the version 6 form, '3','0','3' are written as
// 51,48,51. In the last rows, "\400" is kept because 0400 = 256 does not fit a byte, "\58" because
// 8 is no octal digit, and a trailing or cut-short backslash because no full escape follows.
TEST(kismetName, UndoesEachReleasesEscapes) {
  const struct {
    const char *text;
    int dbVersion;
    const char *name;
  } cases[] = {
      // 2019-01 and 2021-08: a byte above 127 as a backslash and three
      // octal digits.
      {"B\\303\\244ckerei", 4, "B\xC3\xA4" "ckerei"},
      {"B\\303\\244ckerei", 7, "B\xC3\xA4" "ckerei"},
      // 2019-09: each octal digit as its decimal character code.
      {"B\\514851\\505252ckerei", 6, "B\xC3\xA4" "ckerei"},
      // 2019-01 and 2019-09 leave a backslash alone, 2021-08 doubles it,
      // 2023-07 also puts one in front of a quote.
      {"porch \"wave\" \\o/", 4, "porch \"wave\" \\o/"},
      {"porch \"wave\" \\o/", 6, "porch \"wave\" \\o/"},
      {"porch \"wave\" \\\\o/", 7, "porch \"wave\" \\o/"},
      {"porch \\\"wave\\\" \\\\o/", 8, "porch \"wave\" \\o/"},
      // 2023-07 writes UTF-8 as it is: no octal escapes.
      {"B\xC3\xA4" "ckerei \\303", 8, "B\xC3\xA4" "ckerei \\303"},
      // A backslash that is no escape stays.
      {"a\\400\\58\\", 4, "a\\400\\58\\"},
      {"\\51485", 6, "\\51485"},
  };
  // The failure message names both the text and the version, since one text can read differently
  // under each version.
  for (const auto &c : cases)
    EXPECT_EQ(kismetName(c.text, c.dbVersion), c.name)
        << c.text << " (db_version " << c.dbVersion << ")";
}

} // namespace
