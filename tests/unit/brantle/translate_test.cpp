// translateKW's column texts.
#include "brantle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every field but the position is fixed, so the later tests can derive their expected texts from
// it: channel 6 gives channel bits "0040", and signal 70 with noise 45 gives "[ 25 70 45 ]".
kismet networkAt(double lat, double lon) {
  kismet k;
  k.lat = lat;
  k.lon = lon;
  k.type = "infrastructure";
  // Given in upper case; the translated bssid comes out in lower case, as the time and signal test
  // expects.
  k.bssid = "00:0A:E9:1F:2B:3C";
  k.wep = "Yes";
  k.channel = 6;
  k.firstHour = 8;
  k.firstMin = 5;
  k.firstSec = 30;
  k.bestSignal = 70;
  k.bestNoise = 45;
  k.ssid = "harbour";
  return k;
}

// The rows follow the column rule written out in printfCoordinate. 37.5 prints "37.5" under
// "%.10g" and is padded to "37.5000000". 37.123456789 keeps its ten significant digits, making
// "37.12345679". 180.0 prints "180" with no point, so it takes 9 - 3 = 6 decimals, "180.000000".
// 0.00009 prints "9e-05", so it takes 9 - 1 = 8 decimals, "0.00009000".
TEST(translateKW, CoordinateTexts) {
  struct row {
    double value;
    const char *text;
  } rows[] = {{40.123456, "40.1234560"},    {37.5, "37.5000000"},
              {122.4183333, "122.4183333"}, {37.123456789, "37.12345679"},
              {122.123456, "122.123456"},   {37.0, "37.0000000"},
              {180.0, "180.000000"},        {0.00009, "0.00009000"},
              {0.000015, "0.00001500"},     {151.2093, "151.209300"},
              {33.8688, "33.8688000"}};
  // Only the latitude column is checked; the longitude stays 1.0, and the input value is printed
  // on failure.
  for (const row &r : rows)
    EXPECT_EQ(translateKW(networkAt(r.value, 1.0)).latText, r.text) << r.value;
}

// The column as printf writes it: "%.10g" padded with zeros to ten
// characters, or fixed notation with ten digits where that form has no point
// or an exponent.
std::string printfCoordinate(double magnitude) {
  // Large enough for "%.0f" of 1e300, which writes 301 digits before the point.
  char text[512];
  std::snprintf(text, sizeof text, "%.10g", magnitude);
  std::string s = text;
  // "%.10g" switches to exponent form below 1e-4 and from ten integer digits up, and drops the
  // point for whole numbers; each of those cases goes to fixed notation.
  if (s.find('.') == std::string::npos || s.find('e') != std::string::npos) {
    std::snprintf(text, sizeof text, "%.0f", magnitude);
    int digits = 0;
    // Counts only the digits of the rounded integer part, so 45.0 gives 2 digits and 7 decimals,
    // "45.0000000", and 1e10 gives 11 digits and 1 decimal.
    for (const char *c = text; *c; ++c)
      digits += *c >= '0' && *c <= '9';
    std::snprintf(text, sizeof text, "%.*f", digits < 9 ? 9 - digits : 1,
                  magnitude);
    return text;
  }
  // A value whose "%.10g" form already has ten or more characters is returned unpadded.
  return s.size() < 10 ? s + std::string(10 - s.size(), '0') : s;
}

TEST(translateKW, CoordinateTextsMatchPrintfOverEveryRange) {
  // With a fixed seed, every run checks the same generated values.
  std::mt19937_64 random(20261211);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // These values sit on the edges of "%.10g". 9.99999999995e-5 rounds up to 1e-4 and so stays in
  // fixed form. 9999999999.5 rounds up to 1e10 and so switches to exponent form. 99.99999999995
  // rounds up to "100" and so loses its point. The list also covers the smallest subnormal and
  // both extremes.
  std::vector<double> values = {1e-4,
                                9.99999999995e-5,
                                1e10,
                                9999999999.5,
                                0.1,
                                0.30000000000000004,
                                99.99999999995,
                                1e-300,
                                1e300,
                                5e-324,
                                45.0,
                                179.9999999999};
  // Each pass adds three values: one with six decimals in 0 to 180, that value plus 0.001 computed
  // through a sum and a halving, and a fraction scaled by 2 to the power -40 through 39, stepping
  // with i.
  for (int i = 0; i < 20000; ++i) {
    const double digits6 = std::round(unit(random) * 180e6) / 1e6;
    values.push_back(digits6);                           // as logged
    values.push_back((digits6 + digits6 + 0.002) / 2.0); // a centre
    values.push_back(std::ldexp(unit(random), static_cast<int>(i % 80) - 40));
  }
  for (double v : values) {
    wiscan w = translateKW(networkAt(v, 1.0));
    // ASSERT stops at the first mismatch, and hexfloat shows the exact double that failed.
    ASSERT_EQ(w.latText, printfCoordinate(v)) << std::hexfloat << v;
  }
}

TEST(translateKW, HemispheresFromTheSign) {
  wiscan w = translateKW(networkAt(-33.8688, 151.2093));
  EXPECT_EQ(w.latDir, 'S');
  EXPECT_EQ(w.latText, "33.8688000");
  EXPECT_EQ(w.lonDir, 'E');
  EXPECT_EQ(w.lonText, "151.209300");
  wiscan zero = translateKW(networkAt(0.0, -74.0));
  EXPECT_EQ(zero.latDir, 'N');
  EXPECT_EQ(zero.lonDir, 'W');
  EXPECT_FALSE(zero.sanityCheck());
}

// Only the exact type "infrastructure" gives "BBS", so "Infrastructure" counts as ad-hoc. The rows
// show the last flag digit coming from the type (1, a or 2), and the digit before it is 1 only
// where wep is exactly "Yes".
TEST(translateKW, TypeAndFlagsTable) {
  struct row {
    const char *type, *wep, *wType, *flags;
  } rows[] = {{"infrastructure", "Yes", "BBS", "0011"},
              {"infrastructure", "No", "BBS", "0001"},
              {"probe", "Yes", "ad-hoc", "001a"},
              {"probe", "No", "ad-hoc", "000a"},
              {"data", "Yes", "ad-hoc", "0012"},
              {"ad-hoc", "", "ad-hoc", "0002"},
              {"Infrastructure", "yes", "ad-hoc", "0002"}};
  for (const row &r : rows) {
    kismet k = networkAt(1, 1);
    k.type = r.type;
    k.wep = r.wep;
    wiscan w = translateKW(k);
    EXPECT_EQ(w.type, r.wType) << r.type << r.wep;
    EXPECT_EQ(w.flagsText, r.flags) << r.type << r.wep;
  }
}

// Channels 1 to 14 map to 1 shifted left by the channel, as four hex digits: 6 gives 0x40
// ("0040"). Channel 0, channel 15 and negative channels give "0000".
TEST(translateKW, ChannelBitsTable) {
  const char *bits[] = {"0000", "0002", "0004", "0008", "0010", "0020",
                        "0040", "0080", "0100", "0200", "0400", "0800",
                        "1000", "2000", "4000", "0000"};
  for (int channel = 0; channel <= 15; ++channel) {
    kismet k = networkAt(1, 1);
    k.channel = channel;
    EXPECT_EQ(translateKW(k).channelBits, bits[channel]) << channel;
  }
  kismet negative = networkAt(1, 1);
  negative.channel = -1;
  EXPECT_EQ(translateKW(negative).channelBits, "0000");
}

// The signal text is the signal minus the noise, then the signal, then the noise: 70 - 45 = 25,
// and -60 - (-95) = 35. The hour is printed as a number without a sign guard, so -5 gives
// "-5:00:59".
TEST(translateKW, TimeSignalAndBssidTexts) {
  kismet k = networkAt(1, 1);
  wiscan w = translateKW(k);
  EXPECT_EQ(w.timeText, "08:05:30");
  EXPECT_EQ(w.sigText, "[ 25 70 45 ]");
  EXPECT_EQ(w.bssid, "00:0a:e9:1f:2b:3c");
  EXPECT_EQ(w.beaconInterval, 100);
  k.firstHour = 14;
  k.firstMin = 0;
  k.firstSec = 59;
  k.bestSignal = 0;
  k.bestNoise = 0;
  w = translateKW(k);
  EXPECT_EQ(w.timeText, "14:00:59");
  EXPECT_EQ(w.sigText, "[ 0 0 0 ]");
  k.firstHour = -5;
  k.bestSignal = -60;
  k.bestNoise = -95;
  w = translateKW(k);
  EXPECT_EQ(w.timeText, "-5:00:59");
  EXPECT_EQ(w.sigText, "[ 35 -60 -95 ]");
}

// All three writers share the first seven tab-separated columns. WX stops there and ends with
// "\n". WT and WS add the comment, flags, channel bits and interval columns, and only WT ends with
// "\r\n". A longitude of -74.123456 becomes "W 74.1234560".
TEST(writers, WorkedExampleInTheThreeVariants) {
  wiscan w = translateKW(networkAt(40.123456, -74.123456));
  wiscan copy = w;
  const std::string common = "N 40.1234560\tW 74.1234560\t( harbour )\tBBS\t "
                             "( 00:0a:e9:1f:2b:3c )\t08:05:30 (GMT)\t"
                             "[ 25 70 45 ]";
  const std::string ext = "\t# (  )\t0011\t0040\t100";
  std::ostringstream x, t, s;
  writeWXRecord(x, copy);
  writeWTRecord(t, w);
  writeWSRecord(s, w);
  EXPECT_EQ(x.str(), common + "\n");
  EXPECT_EQ(t.str(), common + ext + "\r\n");
  EXPECT_EQ(s.str(), common + ext + "\n");
}

// For an unknown mode, the date argument never reaches the output.
TEST(writeWHeaders, UnknownModeWritesTheCreatorLineAlone) {
  std::ostringstream out;
  writeWHeaders(out, 'Q', "2003-02-22");
  EXPECT_EQ(out.str(), "# $Creator: Network Stumbler Version 0.3.30\n");
}

} // namespace

TEST(translateKW, ChannelColumnsOfEveryBand) {
  // Channelbits is a 2.4 GHz mask; LastChannel (the 0.4.0 column) the
  // number of a 2.4 or 5 GHz channel, 0 on 6 GHz and where unknown.
  struct row {
    std::int32_t channel;
    channelBand band;
    const char *bits;
    std::int32_t last;
  } rows[] = {{1, channelBand::unknown, "0002", 1},
              {13, channelBand::unknown, "2000", 13},
              {14, channelBand::ghz24, "4000", 14},
              {36, channelBand::unknown, "0000", 36},
              {12, channelBand::ghz5, "0000", 12},
              {1, channelBand::ghz6, "0000", 0},
              {37, channelBand::ghz6, "0000", 0},
              {36, channelBand::ghz24, "0000", 0},
              {300, channelBand::unknown, "0000", 0}};
  // The rows show that channel bits are set only for 2.4 GHz or unknown bands with channels 1 to
  // 14. A 5 GHz band keeps its number as the last channel, even 12, while a 6 GHz band, or 36
  // labelled 2.4 GHz, gives 0. Channel 300 gives 0 in every band.
  for (const row &r : rows) {
    kismet k = networkAt(40.0, -74.0);
    k.channel = r.channel;
    k.band = r.band;
    const wiscan w = translateKW(k);
    EXPECT_EQ(w.channelBits, r.bits) << r.channel;
    EXPECT_EQ(w.lastChannel, r.last) << r.channel;
  }
}

// A nonzero frequency in kHz sets the band, while the number always comes from the leading digits
// of the text: 5955000 keeps 191 and marks it 6 GHz. Without a frequency, a "W6e" suffix or a
// number such as 227 gives 6 GHz. Every row overwrites both outputs from their starting -1 and
// ghz24.
TEST(kismetdbChannel, FrequencyFirstThenTheChannelText) {
  struct row {
    const char *text;
    double khz;
    std::int32_t channel;
    channelBand band;
  } rows[] = {{"6", 2437000, 6, channelBand::ghz24},
              {"40", 5200000, 40, channelBand::ghz5},
              {"191", 5955000, 191, channelBand::ghz6},
              {"191", 0, 191, channelBand::unknown}, // 5 GHz by its number
              {"227", 0, 227, channelBand::ghz6},
              {"37W6e", 0, 37, channelBand::ghz6},
              {"6HT40+", 0, 6, channelBand::unknown},
              {"", 0, 0, channelBand::unknown}};
  for (const row &r : rows) {
    std::int32_t channel = -1;
    channelBand band = channelBand::ghz24;
    kismetdbChannel(r.text, r.khz, channel, band);
    EXPECT_EQ(channel, r.channel) << r.text;
    EXPECT_EQ(band, r.band) << r.text;
  }
}

// In this layout, negative dBm readings are shifted by 149: -76 gives 73, -100 gives 49, and their
// difference is 24. The type is written "BSS", the channel bits take eight hex digits, a maximum
// rate of 54.0 appears as 540, and the last channel and "\r\n" end the record.
TEST(useW4Layout, NetStumbler040Columns) {
  kismet k = networkAt(40.0, -74.0);
  k.maxrate = 54.0f;
  k.bestSignal = -76;
  k.bestNoise = -100;
  wiscan w = translateKW(k);
  useW4Layout(w);
  std::ostringstream out;
  writeW4Record(out, w);
  EXPECT_EQ(out.str(), "N 40.0000000\tW 74.0000000\t( harbour )\tBSS\t( "
                       "00:0a:e9:1f:2b:3c )\t08:05:30 (GMT)\t[ 24 73 49 ]\t# "
                       "(  )\t0011\t00000040\t100\t540\t6\r\n");
  // 2.x card values are no dBm: they stay.
  k.bestSignal = 70;
  k.bestNoise = 45;
  w = translateKW(k);
  useW4Layout(w);
  EXPECT_EQ(w.sigText, "[ 25 70 45 ]");
}
