// .kismet databases made here with SQLite: the access points as columns,
// their packets as points, and the files that are no Kismet database.
#include "corvane.h"
#include "kismetdb_fixture.h"
#include "scratch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fx = kismetdbFixture;

std::string scratch(const std::string &name) { return scratchFile(name); }

const long long june15 = 1718460000; // 2024-06-15 14:00:00 UTC

TEST(kismetdbLog, PointsOneASecondAndColumnsOfEachVersion) {
  for (int version : {4, 9}) {
    const std::string db = scratch("moving.kismet");
    const std::string a = "00:0A:E9:00:00:01";
    ASSERT_TRUE(fx::make(
        db, version,
        {{a,
          june15,
          june15 + 10,
          -50,
          {40.0, -105.3, 40.2, -105.1},
          fx::deviceJson("", true, "Open", "6", 1, -95, version == 4,
                         "revealed")},
         {"00:0A:E9:00:00:09", june15, june15, -1, {}, "{}", "Wi-Fi Client"}},
        {{a, june15 + 1, 40.2, -105.1, -50, ""},
         {a, june15, 40.0, -105.3, -60, fx::beaconHex(a, true)},
         {a, june15, 40.05, -105.25, -55, ""},
         {a, june15 + 2, 0.0, 0.0, -40, ""},
         {"00:0A:E9:00:00:09", june15, 40.0, -105.0, -30, ""}}));
    kismetdbLog log(db);
    ASSERT_EQ(log.error(), "");
    std::ostringstream console;
    ASSERT_TRUE(log.loadPoints(console));
    EXPECT_EQ(console.str(), "o"); // one for every thousand points kept
    EXPECT_EQ(log.count(), 1);

    int seen = 0;
    ASSERT_TRUE(log.forEach([&](const kismetdbNetwork &n) {
      ++seen;
      const ns1Record r = n.record();
      EXPECT_EQ(r.flags, 0x11u); // the beacon's privacy bit over "Open"
      EXPECT_EQ(r.ssid, "revealed");
      EXPECT_EQ(r.bssid, a);
      EXPECT_EQ(r.channel.last, 6u);
      EXPECT_EQ(r.maxSnr, 45);
      EXPECT_EQ(r.maxSignal, -50);
      EXPECT_EQ(r.minNoise, -95);
      EXPECT_NEAR(n.minLat, 40.0, 1e-9);
      EXPECT_NEAR(n.maxLon, -105.1, 1e-9);
      EXPECT_EQ(n.seen[0], june15);
      EXPECT_EQ(n.seen[1], june15 + 10);
      // Its packets one a second, in time order, the strongest of each
      // second; the one without a fix is no point.
      EXPECT_EQ(n.points.size(), 2u) << version;
      if (n.points.size() == 2) {
        EXPECT_EQ(n.points[0].timeSec, june15);
        EXPECT_EQ(n.points[0].signal, -55);
        EXPECT_NEAR(n.points[0].lat, 40.05, 1e-9);
        EXPECT_EQ(n.points[1].timeSec, june15 + 1);
        EXPECT_EQ(n.points[1].signal, -50);
      }
      return true;
    }));
    EXPECT_EQ(seen, 1);
  }
}

TEST(kismetdbLog, RefusesWhatIsNoKismetDatabaseAndWritesNothing) {
  const std::string noDatabase = scratch("text.kismet");
  std::ofstream(noDatabase) << "<?xml version=\"1.0\"?>\n";
  const std::string noColumn = scratch("column.kismet");
  ASSERT_TRUE(fx::make(noColumn, 9, {}, {}, true, "device"));
  const std::string noDevices = scratch("tables.kismet");
  { std::ofstream(noDevices).flush(); }
  const struct {
    std::string path, message;
  } cases[] = {{noDatabase, "file is not a database"},
               {noColumn, "no such column: device"},
               {noDevices, "no such table: devices"}};
  for (const auto &c : cases) {
    EXPECT_EQ(kismetdbLog(c.path).error(), c.message);
    const std::string out = scratch("refused.ns1");
    std::filesystem::remove(out);
    const char *argv[] = {"corvane", c.path.c_str(), out.c_str()};
    testing::internal::CaptureStdout();
    EXPECT_EQ(runCorvane(3, argv), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: " + c.path +
                  " is not a readable Kismet database: " + c.message + "\n");
    EXPECT_FALSE(std::filesystem::exists(out)) << c.path;
  }
}

TEST(kismetName, UndoesEachReleasesEscapes) {
  const struct {
    const char *text;
    int dbVersion;
    const char *name;
  } cases[] = {
      // 2019-01 and 2021-08: a byte above 127 as a backslash and three
      // octal digits.
      {"B\\303\\244ckerei", 4,
       "B\xC3\xA4"
       "ckerei"},
      {"B\\303\\244ckerei", 7,
       "B\xC3\xA4"
       "ckerei"},
      // 2019-09: each octal digit as its decimal character code.
      {"B\\514851\\505252ckerei", 6,
       "B\xC3\xA4"
       "ckerei"},
      // 2019-01 and 2019-09 leave a backslash alone, 2021-08 doubles it,
      // 2023-07 also puts one in front of a quote.
      {"porch \"wave\" \\o/", 4, "porch \"wave\" \\o/"},
      {"porch \"wave\" \\o/", 6, "porch \"wave\" \\o/"},
      {"porch \"wave\" \\\\o/", 7, "porch \"wave\" \\o/"},
      {"porch \\\"wave\\\" \\\\o/", 8, "porch \"wave\" \\o/"},
      // 2023-07 writes UTF-8 as it is: no octal escapes.
      {"B\xC3\xA4"
       "ckerei \\303",
       8,
       "B\xC3\xA4"
       "ckerei \\303"},
      // A backslash that is no escape stays.
      {"a\\400\\58\\", 4, "a\\400\\58\\"},
      {"\\51485", 6, "\\51485"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(kismetName(c.text, c.dbVersion), c.name)
        << c.text << " (db_version " << c.dbVersion << ")";
}

} // namespace
