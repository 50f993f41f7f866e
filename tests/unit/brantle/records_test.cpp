// The records, their validity tests, the signal supplement and the track
// loader's grouping.
#include "brantle.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <cmath>

namespace {

// Sets only the four box bounds. Every other field keeps its default.
kismet placed(double minLat, double maxLat, double minLon, double maxLon) {
  kismet k;
  k.minLat = minLat;
  k.maxLat = maxLat;
  k.minLon = minLon;
  k.maxLon = maxLon;
  return k;
}

TEST(kismet, DefaultIsInvalidAndUnplaced) {
  kismet k;
  EXPECT_FALSE(k.valid);
  EXPECT_FALSE(k.sanityCheck());
  EXPECT_EQ(k.number, 0);
  EXPECT_TRUE(k.ssid.empty());
}

// sanityCheck is true only when all four bounds are non-zero, whatever their sign. -0.0 compares
// equal to 0, so it fails too.
TEST(kismet, SanityCheckNeedsFourNonZeroBounds) {
  EXPECT_TRUE(placed(40.1, 40.2, -74.1, -74.0).sanityCheck());
  EXPECT_TRUE(placed(-33.9, -33.8, 151.2, 151.3).sanityCheck());
  EXPECT_FALSE(placed(0.0, 40.2, -74.1, -74.0).sanityCheck());
  EXPECT_FALSE(placed(40.1, 40.2, -74.1, -0.0).sanityCheck());
  EXPECT_FALSE(placed(0, 0, 0, 0).sanityCheck());
}

// Both the copy constructor and assignment must carry every field, including text and float fields
// away from the box.
TEST(kismet, CopiesAgreeInEveryField) {
  kismet k = placed(1, 2, 3, 4);
  k.valid = true;
  k.ssid = "harbour";
  k.bssid = "00:0A:E9:1F:2B:3C";
  k.extraText6 = "x";
  k.maxrate = 11.0f;
  kismet copy(k);
  kismet assigned;
  assigned = k;
  for (const kismet *r : {&copy, &assigned}) {
    EXPECT_EQ(r->ssid, "harbour");
    EXPECT_EQ(r->bssid, k.bssid);
    EXPECT_EQ(r->extraText6, "x");
    EXPECT_EQ(r->maxLon, 4);
    EXPECT_TRUE(r->valid);
  }
}

// A zero latitude or zero longitude fails the check. A NaN latitude passes, because only zero is
// rejected.
TEST(wiscan, SanityCheckRejectsAZeroCoordinate) {
  wiscan w;
  w.latitude = 0.0;
  w.longitude = 12.5;
  EXPECT_FALSE(w.sanityCheck());
  w.latitude = 51.5;
  w.longitude = 0.0;
  EXPECT_FALSE(w.sanityCheck());
  w.longitude = 0.1;
  EXPECT_TRUE(w.sanityCheck());
  w.latitude = std::nan("");
  EXPECT_TRUE(w.sanityCheck());
  // flagBits holds the eight single bits 1 to 128, then 65280 (0xFF00), which covers bits 8 to 15.
  const std::int32_t bits[] = {1, 2, 4, 8, 16, 32, 64, 128, 65280};
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(w.flagBits[i], bits[i]);
}

kisgps point(int signal, int quality, int noise) {
  kisgps p;
  p.signal = signal;
  p.quality = quality;
  p.noise = noise;
  return p;
}

// Each openGroup call for the same BSSID opens a new group. supplementSignal takes the first point
// of the last matching group, which gives 80/41/44 rather than 70/40/45 from the earlier group.
TEST(supplementSignal, TakesTheFirstPointOfTheLastMatchingGroup) {
  gpsGroups track;
  track.clear();
  track.groups[track.openGroup("00:0A:E9:1F:2B:3C")] = {point(70, 40, 45),
                                                        point(1, 1, 1)};
  track.groups[track.openGroup("00:0A:E9:1F:2B:3D")] = {point(60, 30, 50)};
  track.groups[track.openGroup("00:0A:E9:1F:2B:3C")] = {point(80, 41, 44)};
  kismet k;
  k.bssid = "00:0A:E9:1F:2B:3C";
  supplementSignal(k, track);
  EXPECT_EQ(k.bestSignal, 80);
  EXPECT_EQ(k.bestQuality, 41);
  EXPECT_EQ(k.bestNoise, 44);
}

// Keys are matched case-sensitively, so an unmatched BSSID keeps its values. With an empty
// gpsGroups, all three values become 0.
TEST(supplementSignal, LeavesUnmatchedAndZeroesWithoutTrack) {
  gpsGroups track;
  track.clear();
  track.addPoint("00:0a:e9:1f:2b:3c", point(70, 40, 45));
  track.addPoint("11:11:11:11:11:11", point(1, 1, 1));
  kismet k;
  k.bssid = "00:0A:E9:1F:2B:3C"; // differs in case from every key
  k.bestSignal = 5;
  k.bestQuality = 6;
  k.bestNoise = 7;
  supplementSignal(k, track);
  EXPECT_EQ(k.bestSignal, 5);
  EXPECT_EQ(k.bestQuality, 6);
  EXPECT_EQ(k.bestNoise, 7);
  supplementSignal(k, gpsGroups{});
  EXPECT_EQ(k.bestSignal, 0);
  EXPECT_EQ(k.bestQuality, 0);
  EXPECT_EQ(k.bestNoise, 0);
}

// Keys of every kind the index keeps (empty, short, 17 characters that are
// no BSSID, longer, BSSIDs in upper case and their lower-case twins, which
// are other keys), and enough of them that the table grows several times.
TEST(gpsGroups, FindsEveryKeyAfterTheIndexGrows) {
  gpsGroups track;
  track.clear();
  std::vector<std::string> keys;
  // i % 5 chooses the kind of key. 0 gives the number itself, 1 gives "00:0A:E9:1F:" plus a
  // five-digit number, which is 17 characters but no BSSID, and 2 gives a long text. 3 and 4 give
  // a BSSID pair.
  for (int i = 0; i < 5000; ++i) {
    char bssid[18];
    // i - i % 5 + 3 is the index of the row with i % 5 == 3 in the same block of five. So row 4
    // formats the same two bytes as row 3, in lower case. For example, i = 8 and i = 9 both use 8,
    // giving "00:0A:E9:00:08:FF" and "00:0a:e9:00:08:ff".
    std::snprintf(bssid, sizeof bssid,
                  i % 5 == 3 ? "00:0A:E9:%02X:%02X:FF"
                             : "00:0a:e9:%02x:%02x:ff",
                  (i - i % 5 + 3) / 256, (i - i % 5 + 3) % 256);
    keys.push_back(i % 5 == 0   ? std::to_string(i)
                   : i % 5 == 1 ? "00:0A:E9:1F:" + std::to_string(10000 + i)
                   : i % 5 == 2 ? "a BSSID column far longer than 17 " +
                                      std::to_string(i)
                                : std::string(bssid));
  }
  // Each key is added twice, so a second addition must join the existing group rather than open a
  // new one.
  for (int round = 0; round < 2; ++round)
    for (const std::string &key : keys)
      track.addPoint(key, point(round, 0, 0));
  // Group 0 is the one that find("") returns. Each key then has its own group, in order of first
  // addition.
  ASSERT_EQ(track.groups.size(), keys.size() + 1);
  EXPECT_EQ(track.find(""), std::vector<std::size_t>{0});
  for (std::size_t k = 0; k < keys.size(); ++k) {
    // Key k is in group k+1 and holds one point from each round.
    ASSERT_EQ(track.find(keys[k]), std::vector<std::size_t>{k + 1}) << keys[k];
    EXPECT_EQ(track.groups[k + 1].size(), 2u);
  }
  // Near misses must not match: a long text that was never added, a 16-character prefix, and a
  // BSSID in mixed case that matches neither of its twins.
  EXPECT_TRUE(track.find("a BSSID column far longer than 17 x").empty());
  EXPECT_TRUE(track.find("00:0A:E9:1F:1000").empty());
  EXPECT_TRUE(track.find("00:0A:E9:00:03:fF").empty());
}

// One point line with fixed values. Only the BSSID and the signal vary.
std::string gpsLine(const std::string &bssid, int signal) {
  return "    <gps-point bssid=\"" + bssid +
         "\" time-sec=\"1046700301\" time-usec=\"1\" lat=\"40.5\" "
         "lon=\"-74.5\" alt=\"1\" spd=\"2\" fix=\"3\" signal=\"" +
         std::to_string(signal) + "\" quality=\"4\" noise=\"150\"/>\n";
}

// Points are grouped by exact BSSID text, so the lower-case twin forms its own group. The point
// with an empty BSSID joins group 0 after the placeholder point.
TEST(loadGpsText, GroupsPointsByBssidInOrderOfFirstAppearance) {
  gpsGroups track;
  loadGpsText(
      "<gps-run>\n" + gpsLine("AA:AA:AA:AA:AA:AA", 1) +
          gpsLine("BB:BB:BB:BB:BB:BB", 2) + gpsLine("AA:AA:AA:AA:AA:AA", 3) +
          gpsLine("aa:aa:aa:aa:aa:aa", 4) + gpsLine("", 5) + "</gps-run>\n",
      track);
  ASSERT_EQ(track.groups.size(), 4u);
  ASSERT_EQ(track.groups[0].size(), 2u); // placeholder, then the empty BSSID
  EXPECT_EQ(track.groups[0][1].signal, 5);
  ASSERT_EQ(track.groups[1].size(), 2u);
  EXPECT_EQ(track.groups[1][0].signal, 1);
  EXPECT_EQ(track.groups[1][1].signal, 3);
  EXPECT_EQ(track.key(2), "BB:BB:BB:BB:BB:BB");
  EXPECT_EQ(track.key(3), "aa:aa:aa:aa:aa:aa");
  EXPECT_EQ(track.groups[1][0].lat, 40.5);
  EXPECT_EQ(track.groups[1][0].noise, 150);
}

// With no points, only group 0 exists, holding its single placeholder point under an empty key.
TEST(loadGpsText, WithoutPointsHoldsThePlaceholderAlone) {
  gpsGroups track;
  loadGpsText("<gps-run>\n</gps-run>\n", track);
  ASSERT_EQ(track.groups.size(), 1u);
  EXPECT_EQ(track.groups[0].size(), 1u);
  EXPECT_TRUE(track.key(0).empty());
}

// The last line has no closing "/>" and is cut inside a value. Its point is still added to the
// group of its BSSID.
TEST(loadGpsText, LastLineWithoutClosingBracketStillLoadsEveryPoint) {
  gpsGroups track;
  std::string text = gpsLine("AA:AA:AA:AA:AA:AA", 1) +
                     "    <gps-point bssid=\"AA:AA:AA:AA:AA:AA\" signal=\"2";
  loadGpsText(text, track);
  ASSERT_EQ(track.groups.size(), 2u);
  ASSERT_EQ(track.groups[1].size(), 2u);
  // The cut value "2 is no reading: the point is kept, its signal is 0.
  EXPECT_EQ(track.groups[1][1].signal, 0);
}

// Attributes are found by name, so unknown ones such as source and heading are passed over, and
// order does not matter. A leading space before 1.5 is accepted, and "12abc" reads as 12.
TEST(loadGpsText, ReadsAttributesByName) {
  gpsGroups track;
  loadGpsText("<gps-point bssid=\"AA:AA:AA:AA:AA:AA\" source=\"x\" "
              "heading=\"90\" time-sec=\"7\" lat=\" 1.5\" lon=\"12abc\" "
              "alt=\"3\" spd=\"4\" fix=\"2\" signal=\"-60\" noise=\"-95\"/>\n",
              track);
  ASSERT_EQ(track.groups.size(), 2u);
  const kisgps &p = track.groups[1][0];
  EXPECT_EQ(p.timeSec, 7);
  EXPECT_EQ(p.lat, 1.5);
  EXPECT_EQ(p.lon, 12.0);
  EXPECT_EQ(p.signal, -60);
  EXPECT_EQ(p.quality, 0); // 3.x writes no quality
  EXPECT_EQ(p.noise, -95);
}

} // namespace
