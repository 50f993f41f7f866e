// WiGLE CSV: the texts of each writer, and a log read into networks.
#include "wiglecsv.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// The first three rows are one instant, written zero-padded, unpadded and month-first. The epoch
// row shows the text is read as UTC. The leap-day row shows 29 February is accepted. Month names,
// a date alone, month 13 and trailing text are refused. The seconds are compared only where
// parsing succeeds.
TEST(wiglecsvTime, ReadsEveryWritersForm) {
  struct {
    const char *text;
    bool ok;
    std::int64_t seconds;
  } cases[] = {
      {"2024-06-15 14:00:03", true, 1718460003},
      {"2024-6-15 14:0:3", true, 1718460003},    // ESP32, unpadded
      {"06/15/2024 14:00:03", true, 1718460003}, // early Bruce
      {"1970-01-01 00:00:00", true, 0},
      {"2024-02-29 23:59:59", true, 1709251199},
      {"2019-Mar-04 12:41:26", false, 0}, // a pre-release Kismet
      {"2024-06-15", false, 0},
      {"2024-13-01 00:00:00", false, 0},
      {"2024-06-15 14:00:03Z", false, 0},
      {"", false, 0},
  };
  for (const auto &c : cases) {
    std::int64_t seconds = -1;
    EXPECT_EQ(wiglecsvTime(c.text, seconds), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(seconds, c.seconds) << c.text;
    }
  }
}

// The rows show WPA, WPA2, WEP, RSN and WAPI markers counting as privacy whether joined by '-' or
// '_'. Plain [ESS], [OPEN], [UNDEFINED] and an empty mode do not count. [WPS] counts only when
// wpsMeansPrivacy is set. adhoc starts true, so rows expecting false show the call clears it, and
// only [IBSS] sets it.
TEST(wiglecsvPrivacy, NamesEncryptionInAnyWritersSpelling) {
  struct {
    const char *authMode;
    bool wpsMeansPrivacy, privacy, adhoc;
  } cases[] = {
      {"[WPA2-PSK-CCMP][ESS]", false, true, false},
      {"[WPA-PSK-CCMP+TKIP] [WPA2-PSK-CCMP+TKIP][ESS]", false, true, false},
      {"[WPA2_PSK]", false, true, false},
      {"[WPA_WPA2_PSK]", false, true, false},
      {"[WEP][ESS]", false, true, false},
      {"[RSN-SAE-CCMP][ESS]", false, true, false},
      {"[WAPI_PSK]", false, true, false},
      {"[WPA--CCMP][ESS]", false, true, false},
      {"[ESS]", false, false, false},
      {"[OPEN]", false, false, false},
      {"[UNDEFINED]", false, false, false},
      {"", false, false, false},
      {"[WPS][ESS]", false, false, false},
      {"[WPS][ESS]", true, true, false}, // Kismet 2025.09's live log
      {"[IBSS]", false, false, true},
      {"[WEP][IBSS]", false, true, true},
  };
  for (const auto &c : cases) {
    bool adhoc = true;
    EXPECT_EQ(wiglecsvPrivacy(c.authMode, c.wpsMeansPrivacy, adhoc), c.privacy)
        << c.authMode;
    EXPECT_EQ(adhoc, c.adhoc) << c.authMode;
  }
}

// A frequency that names a channel sets both outputs: 2484 gives 14, and 5975 gives (5975 - 5950)
// / 5 = 5 at 6 GHz. Values in kHz are scaled down, and a channel field holding 2437 is read as a
// frequency. A channel alone keeps an unknown band unless its number is 6 GHz only. A frequency
// that names no channel fails the call even with channel 6, and every failure resets the outputs
// to 0 and unknown.
TEST(wiglecsvChannel, FromFrequencyThenChannel) {
  struct {
    const char *channel, *frequency;
    bool known;
    std::int32_t number;
    channelBand band;
  } cases[] = {
      {"6", "", true, 6, channelBand::unknown},
      {"6", "2437", true, 6, channelBand::ghz24},
      {"", "2484", true, 14, channelBand::ghz24},
      {"36", "5180", true, 36, channelBand::ghz5},
      {"", "5975", true, 5, channelBand::ghz6},
      {"", "2437000", true, 6, channelBand::ghz24},    // kHz
      {"2437", "", true, 6, channelBand::ghz24},       // a frequency as channel
      {"2402000", "", false, 0, channelBand::unknown}, // a BTLE packet's kHz
      {"233", "", true, 233, channelBand::ghz6},       // (MHz - 5000) / 5
      {"149", "", true, 149, channelBand::unknown},
      {"0", "", false, 0, channelBand::unknown},
      {"", "", false, 0, channelBand::unknown},
      {"6", "2400", false, 0, channelBand::unknown}, // no channel's
      {"", "9223372036854775807", false, 0, channelBand::unknown},
      {"", "1e300", false, 0, channelBand::unknown},
  };
  for (const auto &c : cases) {
    std::int32_t number = -1;
    channelBand band = channelBand::ghz5;
    EXPECT_EQ(wiglecsvChannel(c.channel, c.frequency, number, band), c.known)
        << c.channel << " " << c.frequency;
    EXPECT_EQ(number, c.number) << c.channel << " " << c.frequency;
    EXPECT_EQ(band, c.band) << c.channel << " " << c.frequency;
  }
}

// The second argument picks which escapes are undone. With 6, each octal digit is written as its
// decimal character code: \514851 is codes 51, 48 and 51, the digits 3, 0 and 3, octal 303, the
// byte 0xC3. With 0, the text is returned untouched.
TEST(wiglecsvName, UndoesEachKismetReleasesEscapes) {
  // The same name as each release wrote it; the app writes bytes.
  EXPECT_EQ(wiglecsvName("B\\514851\\505252ckerei", 6), "B\xc3\xa4"
                                                        "ckerei");
  EXPECT_EQ(wiglecsvName("porch \\042wave\\042 \\o/", 6),
            "porch \"wave\" \\o/");
  EXPECT_EQ(wiglecsvName("porch \\042wave\\042 \\\\o/", 7),
            "porch \"wave\" \\o/");
  EXPECT_EQ(wiglecsvName("porch \\\\042wave\\\\042 \\\\o/", 8),
            "porch \"wave\" \\o/");
  EXPECT_EQ(wiglecsvName("B\\303\\244ckerei", 8), "B\xc3\xa4"
                                                  "ckerei");
  EXPECT_EQ(wiglecsvName("a\\054b", 8), "a,b");
  // A literal backslash before digits stays: 'S' is no byte the CSV
  // writer escapes.
  EXPECT_EQ(wiglecsvName("x\\\\123", 8), "x\\123");
  EXPECT_EQ(wiglecsvName("a\\054b \\\\o", 0), "a\\054b \\\\o");
}

// The rows mix line ends, a blank line, a quoted name holding doubled quotes and a newline, and an
// LTE row that adds no network. MACs are grouped regardless of case and reported in upper case.
// The 0,0 row has no fix, so it is no point and its -50 is not the signal. Its earlier time still
// moves seen[0] back to the first second seen.
TEST(readWiglecsv, GroupsRowsByMacInOrderOfFirstRow) {
  std::istringstream in(
      "WigleWifi-1.6,appRelease=2.92,\"brand=Moog, LLC\",star=Sol\n"
      "MAC,SSID,AuthMode,FirstSeen,Channel,Frequency,RSSI,CurrentLatitude,"
      "CurrentLongitude,AltitudeMeters,AccuracyMeters,RCOIs,MfgrId,Type\r\n"
      "aa:bb:cc:00:00:02,,[ESS],2024-06-15 14:00:09,1,,-80,40.2,-105.2,1,1,,,"
      "WIFI\n"
      "\n"
      "aa:bb:cc:00:00:01,\"a, \"\"b\"\"\nc\",[WPA2-PSK-CCMP][ESS],"
      "2024-06-15 14:00:03,6,2437,-61,40.1,-105.1,1600,5,,,WIFI\r\n"
      "310260_1_2,T-Mobile,LTE;310260,2024-06-15 14:00:04,5230,5230,-97,40.1,"
      "-105.1,0,0,,,LTE\n"
      "AA:BB:CC:00:00:02,late,[ESS],2024-06-15 14:00:01,1,,-50,0,0,1,1,,,WIFI\n"
      "aa:bb:cc:00:00:01,x,[ESS],2024-06-15 14:00:05,6,2437,-70,40.3,-105.0,"
      "1600,5,,,WIFI\n");
  const wiglecsvContent log = readWiglecsv(in);
  EXPECT_TRUE(log.missing.empty());
  EXPECT_EQ(log.damageLine, 0u);
  ASSERT_EQ(log.networks.size(), 2u);
  const wiglecsvNetwork &first = log.networks[0];
  EXPECT_EQ(first.bssid, "AA:BB:CC:00:00:02");
  EXPECT_EQ(first.ssid, "late"); // the first name any row gives
  EXPECT_EQ(first.signal, -80);  // the strongest with a fix
  EXPECT_EQ(log.pointCount(0), 1u);
  EXPECT_EQ(first.seen[0], 1718460001);
  EXPECT_EQ(first.seen[1], 1718460009);
  const wiglecsvNetwork &second = log.networks[1];
  EXPECT_EQ(second.ssid, "a, \"b\"\nc");
  EXPECT_TRUE(second.encrypted);
  EXPECT_EQ(second.channel, 6);
  EXPECT_EQ(second.signal, -61);
  ASSERT_EQ(log.pointCount(1), 2u);
  EXPECT_DOUBLE_EQ(second.minLat, 40.1);
  EXPECT_DOUBLE_EQ(second.maxLat, 40.3);
  EXPECT_DOUBLE_EQ(second.minLon, -105.1);
  EXPECT_DOUBLE_EQ(second.maxLon, -105.0);
  std::vector<kisgps> points;
  log.points(1, points);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_DOUBLE_EQ(points[0].lat, 40.1);
  EXPECT_DOUBLE_EQ(points[1].alt, 1600.0);
  EXPECT_EQ(points[1].signal, -70);
}

// Columns are found by name, so a header without Frequency or MfgrId still reads. The first row
// has two fields more than its header, and those extra fields are joined back into the SSID with
// their commas.
TEST(readWiglecsv, ExtraFieldsBelongToTheName) {
  std::istringstream in(
      "WigleWifi-1.4,appRelease=v1.0.0,model=x,brand=Bruce\n"
      "MAC,SSID,AuthMode,FirstSeen,Channel,RSSI,CurrentLatitude,"
      "CurrentLongitude,AltitudeMeters,AccuracyMeters,Type\n"
      "00:11:22:33:44:55,Tom, Jerry, Co,[WPA2_PSK],2025-5-6 11:4:51,13,-74,"
      "51.5,-0.12,24,2.5,WIFI\n"
      "00:11:22:33:44:56,short,[ESS],2025-5-6 11:4:52,1,-70,51.6,-0.13\n");
  const wiglecsvContent log = readWiglecsv(in);
  ASSERT_EQ(log.networks.size(), 2u);
  EXPECT_EQ(log.networks[0].ssid, "Tom, Jerry, Co");
  EXPECT_EQ(log.networks[0].channel, 13);
  EXPECT_DOUBLE_EQ(log.networks[0].minLat, 51.5);
  // A row of fewer fields, ended by its line end, is read for those.
  EXPECT_DOUBLE_EQ(log.networks[1].minLat, 51.6);
}

// Latitude and Longitude are accepted where CurrentLatitude is missing, but Lat and Lon are not,
// and the first absent required column is named. damageLine is the 1-based line of a cut or
// unclosed row, and 0 means none.
TEST(readWiglecsv, HeadersAndTheirEnds) {
  {
    std::istringstream in("WigleWifi-1.4\nMAC,SSID,Lat,Lon\n");
    EXPECT_EQ(readWiglecsv(in).missing, "CurrentLatitude");
  }
  {
    std::istringstream in("WigleWifi-1.4\nSSID,Latitude,Longitude\n");
    EXPECT_EQ(readWiglecsv(in).missing, "MAC");
  }
  {
    // Cut inside its last row: the rows before it stand.
    std::istringstream in("WigleWifi-1.4\nMAC,SSID,Latitude,Longitude,Type\n"
                          "00:11:22:33:44:55,a,40,-105,WIFI\n"
                          "00:11:22:33:44:56,b,40");
    const wiglecsvContent log = readWiglecsv(in);
    EXPECT_EQ(log.damageLine, 4u);
    EXPECT_EQ(log.networks.size(), 1u);
  }
  {
    // A quoted name that the end of the file leaves open.
    std::istringstream in("WigleWifi-1.4\nMAC,SSID,Latitude,Longitude\n"
                          "00:11:22:33:44:55,\"a\n,40,-105\n");
    const wiglecsvContent log = readWiglecsv(in);
    EXPECT_EQ(log.damageLine, 3u);
    EXPECT_TRUE(log.networks.empty());
  }
  {
    // A last row without its line end but whole is a row.
    std::istringstream in("WigleWifi-1.4\nMAC,SSID,Latitude,Longitude\n"
                          "00:11:22:33:44:55,a,40,-105");
    const wiglecsvContent log = readWiglecsv(in);
    EXPECT_EQ(log.damageLine, 0u);
    EXPECT_EQ(log.networks.size(), 1u);
  }
}

} // namespace
