// Byte layout of the NS1 file and the conversions its fields go through.
#include "corvane.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>

namespace {

// Little-endian bytes of v, low byte first. The cast to unsigned makes the shifts of negative
// values well defined.
std::string bytesOf(std::int64_t v) {
  std::string s;
  for (int i = 0; i < 8; ++i)
    s.push_back(
        static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF));
  return s;
}

// Reads the little-endian 32-bit word at offset at. s.at throws when the record is shorter than at
// + 4, so a short record fails the test instead of reading past the end.
std::uint32_t u32At(const std::string &s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(s.at(at + i));
  return v;
}

/// A CSV line of 32 columns with the given values in the given columns.
std::string csvLine(std::initializer_list<std::pair<int, std::string>> set) {
  // Index 0 is unused, so column numbers are 1-based as at the call sites: 2 type, 3 ESSID, 4
  // BSSID, 5 name, 6 channel, 8 WEP text. Unset columns stay empty.
  std::string cols[33];
  cols[1] = "1";
  cols[2] = "infrastructure";
  cols[3] = "net";
  cols[4] = "00:06:25:AA:01:01";
  cols[5] = "None";
  cols[6] = "6";
  cols[8] = "No";
  cols[14] = cols[15] = "Sat Feb 22 12:34:56 2003";
  for (const auto &[column, value] : set)
    cols[column] = value;
  std::string line;
  for (int c = 1; c <= 32; ++c)
    line += cols[c] + ";";
  return line;
}

// Writes one record for line and expects the write to succeed; the index is built over the same
// points that are passed to the writer.
std::string recordOf(const std::string &line,
                     const std::vector<gpsPoint> &points = {}) {
  std::ostringstream out;
  gpsIndex index(points);
  EXPECT_TRUE(writeNs1Record(out, line, points, index));
  return out.str();
}

// Copies at most 17 bytes of bssid, the length of six colon-separated octets, so a longer text is
// cut there.
gpsPoint pointOf(const char *bssid, std::int64_t timeSec) {
  gpsPoint p;
  std::memcpy(p.bssid, bssid,
              std::strlen(bssid) < 17 ? std::strlen(bssid) : 17);
  p.timeSec = timeSec;
  return p;
}

TEST(writeNs1Header, IsSignatureVersionAndCount) {
  std::ostringstream out;
  writeNs1Header(out, 3);
  // Four signature bytes, a 32-bit word, then the record count 3 as a little-endian 32-bit word.
  // That makes 12 bytes with embedded zeros, hence the explicit length.
  EXPECT_EQ(out.str(), std::string("NetS\x08\0\0\0\x03\0\0\0", 12));
}

TEST(secondsToFileTime, EpochAndOneSecondBefore) {
  EXPECT_EQ(bytesOf(secondsToFileTime(0)),
            std::string("\x00\x80\x3E\xD5\xDE\xB1\x9D\x01", 8));
  // One second is 10,000,000 units of the result, and a negative second count goes below the value
  // for 0 instead of failing.
  EXPECT_EQ(secondsToFileTime(-1), secondsToFileTime(0) - 10000000);
  // Past 2038 nothing wraps.
  EXPECT_EQ(secondsToFileTime(4102444800LL),
            4102444800LL * 10000000 + 116444736000000000LL);
}

TEST(kismetTimeToFileTime, ReadsUtcTimes) {
  EXPECT_EQ(bytesOf(kismetTimeToFileTime("Sat Feb 22 12:34:56 2003")),
            std::string("\x00\x58\x2B\xCE\x6E\xDA\xC2\x01", 8));
  // Kismet pads a one-digit day with a blank.
  EXPECT_EQ(kismetTimeToFileTime("Mon Mar  3 09:05:01 2003"),
            kismetTimeToFileTime("Mon Mar 3 09:05:01 2003"));
  EXPECT_EQ(kismetTimeToFileTime("Mon Mar 3 09:05:01 2003"),
            secondsToFileTime(1046682301));
}

TEST(kismetTimeToFileTime, UnreadableTimesCountAsMinusOne) {
  // Unreadable texts map to the time one second before zero, not to an error: here an empty text,
  // a time without a year and an unknown month.
  const std::int64_t unreadable = secondsToFileTime(-1);
  EXPECT_EQ(kismetTimeToFileTime(""), unreadable);
  EXPECT_EQ(kismetTimeToFileTime("Sat Feb 22 12:34:56"), unreadable);
  EXPECT_EQ(kismetTimeToFileTime("Sat Xyz 22 12:34:56 2003"), unreadable);
  // A short time of day reads its missing parts as 0.
  EXPECT_EQ(kismetTimeToFileTime("Sat Feb 22 12 2003"),
            secondsToFileTime(1045915200));
}

class newYorkTime : public testing::Test {
protected:
  // Switches the process zone to New York for one test; tzset makes the C library reread TZ at
  // once.
  void SetUp() override {
    const char *tz = std::getenv("TZ");
    // An unset TZ is saved as an empty string.
    saved_ = tz ? tz : "";
    setenv("TZ", "America/New_York", 1);
    tzset();
  }
  // Restores the saved zone so later tests read times as they did before this one.
  void TearDown() override {
    setenv("TZ", saved_.c_str(), 1);
    tzset();
  }
  std::string saved_;
};

TEST_F(newYorkTime, SummerAndWinterTimesFollowTheZone) {
  // 12:00 EDT is 16:00 UTC, 09:05:01 EST is 14:05:01 UTC.
  EXPECT_EQ(kismetTimeToFileTime("Sun Jul 13 12:00:00 2003"),
            secondsToFileTime(1058112000));
  // Here the reading is 1046700301 - 1046682301 = 18000 seconds, five hours, later than the same
  // text read in the earlier test.
  EXPECT_EQ(kismetTimeToFileTime("Mon Mar  3 09:05:01 2003"),
            secondsToFileTime(1046700301));
}

TEST(writeNs1Record, LengthIsEightyPlusTextsPlusEntries) {
  // Two of the three points share the record's BSSID, so D is 2 and the 01:02 point gets no entry.
  std::vector<gpsPoint> points = {pointOf("00:06:25:AA:01:01", 10),
                                  pointOf("00:06:25:AA:01:02", 11),
                                  pointOf("00:06:25:AA:01:01", 12)};
  std::string rec = recordOf(csvLine({{3, "abcde"}, {5, "AP-1"}}), points);
  // S, N and D are the ESSID length, the name length and the number of 80-byte position entries.
  const std::size_t S = 5, N = 4, D = 2;
  ASSERT_EQ(rec.size(), 80 + S + N + 80 * D);
  // The ESSID is preceded by its length in one byte.
  EXPECT_EQ(rec[0], 5);
  EXPECT_EQ(rec.substr(1, 5), "abcde");
  // The BSSID follows as six raw octets.
  EXPECT_EQ(rec.substr(1 + S, 6), std::string("\x00\x06\x25\xAA\x01\x01", 6));
  EXPECT_EQ(u32At(rec, 23 + S), 100u);
  // The entry count is the word just before the entries, which start at 63 + S.
  EXPECT_EQ(u32At(rec, 59 + S), D);
  // The entries in track order, each with location source 1.
  EXPECT_EQ(rec.substr(63 + S, 8), bytesOf(secondsToFileTime(10)));
  // The second entry starts 80 bytes later and carries the third point's time, 12.
  EXPECT_EQ(rec.substr(63 + S + 80, 8), bytesOf(secondsToFileTime(12)));
  EXPECT_EQ(u32At(rec, 63 + S + 16), 1u);
  // After the entries comes the name, also with a one-byte length.
  EXPECT_EQ(rec[63 + S + 80 * D], 4);
  EXPECT_EQ(rec.substr(64 + S + 80 * D, 4), "AP-1");
  // This is the second word after the name, the high half of the channel mask, which is 0 for
  // channel 6.
  EXPECT_EQ(u32At(rec, 68 + S + 80 * D + N), 0u);
}

// Flags sit at offset 19 with an empty ESSID. They are 1 for infrastructure, 2 for ad-hoc and 8
// for probe, plus 16 when the WEP text is "Yes". A data network gets 0 either way, and "None" adds
// nothing.
TEST(writeNs1Record, CapabilityFlagsTable) {
  struct row {
    const char *wep, *type;
    std::uint32_t flags;
  } rows[] = {{"No", "infrastructure", 1}, {"No", "ad-hoc", 2},
              {"No", "probe", 8},          {"Yes", "infrastructure", 17},
              {"Yes", "ad-hoc", 18},       {"Yes", "probe", 24},
              {"No", "data", 0},           {"Yes", "data", 0},
              {"None", "probe", 8}};
  for (const row &r : rows) {
    std::string rec = recordOf(csvLine({{3, ""}, {8, r.wep}, {2, r.type}}));
    EXPECT_EQ(u32At(rec, 19), r.flags) << r.wep << " " << r.type;
  }
}

TEST(writeNs1Record, ChannelWordsOfA2xLog) {
  // A 2.x log has no frequency: 1 to 14 are 2.4 GHz channels with a bit,
  // 15 to 196 are 5 GHz channels with a number only, anything else is
  // unknown. The words after the mask: its high half, LastChannel, IP.
  struct row {
    const char *channel;
    std::uint32_t bits, last;
  } rows[] = {{"1", 2, 1},       {"6", 64, 6},     {"06", 64, 6},
              {"11", 2048, 11},  {"12", 4096, 12}, {"13", 8192, 13},
              {"14", 16384, 14}, {"0", 0, 0},      {"-3", 0, 0},
              {"15", 0, 15},     {"36", 0, 36},    {"196", 0, 196},
              {"197", 0, 0},     {"x", 0, 0}};
  // For channels 1 to 14 the mask is 1 << channel, so 6 gives 64, and a leading zero still reads
  // as 6. 0, negatives, 197 and up, and non-numbers give neither a bit nor a last channel.
  for (const row &r : rows) {
    std::string rec = recordOf(csvLine({{3, ""}, {6, r.channel}}));
    // An empty ESSID and name and no points leave the bare 80 bytes.
    ASSERT_EQ(rec.size(), 80u);
    EXPECT_EQ(u32At(rec, 64), r.bits) << r.channel; // S = N = D = 0
    EXPECT_EQ(u32At(rec, 68), 0u) << r.channel;
    EXPECT_EQ(u32At(rec, 72), r.last) << r.channel;
    EXPECT_EQ(u32At(rec, 76), 0u) << r.channel;
  }
}

TEST(channels, BandsOfTheLaterLogs) {
  // .kismet: the frequency in kHz decides where it is known; without it a
  // "W6e" channel (2023 on) or 197 to 423 (2019 to 2022) is 6 GHz.
  struct row {
    const char *channel;
    double khz;
    std::uint32_t bits, last;
  } rows[] = {{"6", 2437000, 64, 6},  {"14", 2484000, 16384, 14},
              {"36", 5180000, 0, 36}, {"184", 4920000, 0, 184},
              {"1", 5955000, 0, 0},   {"37", 6135000, 0, 0},
              {"37W6e", 0, 0, 0},     {"233", 0, 0, 0},
              {"36", 0, 0, 36},       {"6HT40+", 0, 64, 6},
              {"0", 0, 0, 0},         {"", 0, 0, 0}};
  for (const row &r : rows) {
    // With a frequency, the band of the kHz value decides. 2437000 keeps channel 6's bit, 5180000
    // and 4920000 give the number only, and 5955000 or 6135000 give nothing. At 0 kHz a suffix
    // such as HT40+ is ignored.
    const ns1Channel c = kismetdbChannel(r.channel, r.khz);
    EXPECT_EQ(c.bits, r.bits) << r.channel << " " << r.khz;
    EXPECT_EQ(c.last, r.last) << r.channel << " " << r.khz;
  }
  // 5955 MHz maps to channel 1 here, although channel "1" at that frequency got neither bit nor
  // number above; 900 lies in no band and gives 0.
  EXPECT_EQ(channelOfMhz(2412), 1);
  EXPECT_EQ(channelOfMhz(2484), 14);
  EXPECT_EQ(channelOfMhz(5180), 36);
  EXPECT_EQ(channelOfMhz(4920), 184);
  EXPECT_EQ(channelOfMhz(5955), 1);
  EXPECT_EQ(channelOfMhz(900), 0);
}

TEST(writeNs1Record, NameNoneIsEmptyButOtherSpellingsAreNames) {
  // Only the exact text None leaves the name empty, a zero length byte at 63. "none" is written as
  // a 4-byte name and " None" as 5 bytes with its blank.
  EXPECT_EQ(recordOf(csvLine({{3, ""}, {5, "None"}}))[63], 0);
  EXPECT_EQ(recordOf(csvLine({{3, ""}, {5, "none"}})).substr(63, 5),
            "\x04none");
  EXPECT_EQ(recordOf(csvLine({{3, ""}, {5, " None"}}))[63], 5);
}

TEST(writeNs1Record, TextsOfMoreThan255BytesWriteNothing) {
  std::ostringstream out;
  std::vector<gpsPoint> none;
  gpsIndex index(none);
  // 255 still fits the one-byte length; the cast is needed because char may be signed.
  EXPECT_EQ(recordOf(csvLine({{3, std::string(255, 's')}}))[0],
            static_cast<char>(255));
  // 256 bytes in either the ESSID or the name makes the write fail, and out stays empty, so
  // nothing of a rejected record is written.
  EXPECT_FALSE(
      writeNs1Record(out, csvLine({{3, std::string(256, 's')}}), none, index));
  EXPECT_FALSE(
      writeNs1Record(out, csvLine({{5, std::string(256, 'n')}}), none, index));
  EXPECT_EQ(out.str(), "");
}

TEST(writeNs1Record, BssidOctetsOfShortOrOddColumns) {
  // Hex digits are read in either case.
  EXPECT_EQ(recordOf(csvLine({{3, ""}, {4, "00:0a:E9:1F:2B:3C"}})).substr(1, 6),
            std::string("\x00\x0A\xE9\x1F\x2B\x3C", 6));
  // A short column gives its octets as far as they go, the lone E as 0x0E, and zeros for the rest.
  EXPECT_EQ(recordOf(csvLine({{3, ""}, {4, "AB:CD:E"}})).substr(1, 6),
            std::string("\xAB\xCD\x0E\0\0\0", 6));
  // An unreadable octet becomes 0 without shifting the others.
  EXPECT_EQ(recordOf(csvLine({{3, ""}, {4, "zz:01:02:03:04:05"}})).substr(1, 6),
            std::string("\0\x01\x02\x03\x04\x05", 6));
}

TEST(gpsIndex, MatchesByTheStrncmpRule) {
  std::vector<gpsPoint> points = {pointOf("00:06:25:AA:01:01", 1),
                                  pointOf("00:06:25:AA:01:02", 2),
                                  pointOf("00:06:25:AA:01:01", 3)};
  gpsIndex index(points);
  using v = std::vector<std::uint32_t>;
  // matching returns point indices in track order, and the comparison is case sensitive.
  EXPECT_EQ(index.matching("00:06:25:AA:01:01"), (v{0, 2}));
  EXPECT_EQ(index.matching("00:06:25:aa:01:01"), v{});
  // A query that is a prefix of stored BSSIDs matches every one of them. One longer than the
  // stored text matches none, and an empty query matches nothing.
  EXPECT_EQ(index.matching("00:06:25:AA:01"), (v{0, 1, 2})); // a prefix
  EXPECT_EQ(index.matching("00:06:25:AA:01:01x"), v{});
  EXPECT_EQ(index.matching(""), v{});
}

TEST(cutColumns, ShortLinesRepeatTheirColumns) {
  // With three columns, column 3 repeats column 0 and column 29 is column 29 mod 3 = 2, so every
  // requested column has a value.
  auto cols = cutColumns("1;probe;abc");
  EXPECT_EQ(cols[0], "1");
  EXPECT_EQ(cols[2], "abc");
  EXPECT_EQ(cols[3], "1");
  EXPECT_EQ(cols[4], "probe");
  EXPECT_EQ(cols[29], "abc");
  auto one = cutColumns("lonely");
  // A single column fills every position.
  EXPECT_EQ(one[29], "lonely");
}

TEST(isDataLine, SkipsEmptyBlankAndNLines) {
  // Empty lines, the header line and whitespace with a carriage return are skipped, while the same
  // header word in lower case counts as data.
  EXPECT_FALSE(isDataLine(""));
  EXPECT_FALSE(isDataLine("Network;NetType"));
  EXPECT_FALSE(isDataLine(" \t\r"));
  EXPECT_TRUE(isDataLine("network;x"));
  EXPECT_TRUE(isDataLine("1;infrastructure"));
}

} // namespace
