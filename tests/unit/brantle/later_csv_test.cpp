// The later CSV layouts: names found in the header, the rows' quirks undone.
#include "brantle.h"
#include "later_csv.h"
#include "memory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A header of 38 names, each followed by ';'. The FirstTime name marks it as a later layout, and
// Encryption sits at index 7, counting from 0.
const char *const header38 =
    "Network;NetType;ESSID;BSSID;Info;Channel;Cloaked;Encryption;Decrypted;"
    "MaxRate;MaxSeenRate;Beacon;LLC;Data;Crypt;Weak;Total;Carrier;Encoding;"
    "FirstTime;LastTime;BestQuality;BestSignal;BestNoise;GPSMinLat;GPSMinLon;"
    "GPSMinAlt;GPSMinSpd;GPSMaxLat;GPSMaxLon;GPSMaxAlt;GPSMaxSpd;GPSBestLat;"
    "GPSBestLon;GPSBestAlt;DataSize;IPType;IP;";

/// A row of header38 with the ESSID, Encryption and Total;Carrier texts
/// given, the box near New York.
std::string row38(const std::string &essid, const std::string &encryption,
                  const std::string &totalCarrier) {
  // The fields follow header38's order. totalCarrier fills both Total and Carrier, so a caller can
  // pass them glued together or split by ';'. The box corners are 40.712345/-74.005676 and
  // 40.716000/-74.000999.
  return "1;infrastructure;" + essid + ";00:06:25:AA:01:01;;6;No;" +
         encryption + ";No;11.0;11000;100;3;0;0;0;" + totalCarrier +
         ";CCK;Mon Mar  3 14:05:01 2003;Mon Mar  3 14:05:17 2003;0;205;156;"
         "40.712345;-74.005676;35.5;12.25;40.716000;-74.000999;37.5;22.0;"
         "40.716;-74.000999;37.5;0;None;0.0.0.0;";
}

// Reads the header with getKCHeader, builds the layout from it and reads one record. EXPECT rather
// than ASSERT is used so the record is still returned when the read fails, and callers can inspect
// it.
kismet readOne(const std::string &log) {
  memoryBuffer buffer(log);
  std::istream in(&buffer);
  const std::string header = getKCHeader(in);
  kismet rec;
  EXPECT_TRUE(getKCLaterRecord(in, csvLayoutOf(header), rec));
  return rec;
}

// A header without FirstTime, here using First and Last, is not a later layout.
TEST(csvLayoutOf, TellsTheLaterLayoutsByFirstTimeAndFindsNamesAnywhere) {
  EXPECT_FALSE(csvLayoutOf("Network;NetType;ESSID;BSSID;Info;Channel;Maxrate;"
                           "WEP;LLC;Data;Crypt;Weak;Total;First;Last;"
                           "BestQuality;BestSignal;BestNoise;")
                   .later);
  const csvLayout later = csvLayoutOf(header38);
  EXPECT_TRUE(later.later);
  EXPECT_EQ(later.names, 38u);
  EXPECT_EQ(later.at[csvLayout::encryption], 7);
  // -1 marks a column the header does not have. The later layout has Encryption instead of WEP.
  EXPECT_EQ(later.at[csvLayout::wep], -1);
  EXPECT_TRUE(later.missing.empty());
  // Leading and trailing carriage returns are stripped, and each name is found at its own
  // position, so BSSID is 0 and ESSID is 4. The unknown X is passed over. missing is exactly
  // "NetType", even though Channel and many others are also absent.
  const csvLayout moved = csvLayoutOf("\rBSSID;FirstTime;Network;X;ESSID;\r");
  EXPECT_EQ(moved.at[csvLayout::bssid], 0);
  EXPECT_EQ(moved.at[csvLayout::essid], 4);
  EXPECT_EQ(moved.missing, "NetType");
}

// In the second row, Total and Carrier are glued as "3IEEE 802.11b" and read as 3 and the carrier
// text. In the third, the ESSID holds raw semicolons, so the row has more fields than the header.
// All of "a;b;c" goes to ESSID, and the columns after it still line up. Carriage returns around
// the row are ignored.
TEST(csvRow, UndoesTheGluedTotalAndTheRawSemicolonsOfAnEssid) {
  const csvLayout layout = csvLayoutOf(header38);
  struct {
    std::string line, essid, total, carrier, ip;
  } cases[] = {
      {row38("plain", "None", "3;IEEE 802.11b"), "plain", "3", "IEEE 802.11b",
       "0.0.0.0"},
      {row38("glued", "None", "3IEEE 802.11b"), "glued", "3", "IEEE 802.11b",
       "0.0.0.0"},
      {"\r" + row38("a;b;c", "WEP", "12;IEEE 802.11b") + "\r", "a;b;c", "12",
       "IEEE 802.11b", "0.0.0.0"},
  };
  for (const auto &c : cases) {
    csvRow row(c.line, layout);
    EXPECT_EQ(row.column(csvLayout::essid), c.essid) << c.line;
    EXPECT_EQ(row.column(csvLayout::total), c.total) << c.line;
    EXPECT_EQ(row.column(csvLayout::carrier), c.carrier) << c.line;
    EXPECT_EQ(row.column(csvLayout::bssid), "00:06:25:AA:01:01") << c.line;
    EXPECT_EQ(row.column(csvLayout::minLat), "40.712345") << c.line;
  }
  // A row cut short reads as the fields it has.
  csvRow cut("1;infrastructure;x;00:06:25:AA:01:01;", layout);
  EXPECT_EQ(cut.column(csvLayout::bssid), "00:06:25:AA:01:01");
  EXPECT_EQ(cut.column(csvLayout::channel), "");
}

// "None" and "OPN,None" map to "No"; every other encryption text in the table maps to "Yes".
TEST(getKCLaterRecord, MapsEncryptionToWepAndChecksEveryRecord) {
  struct {
    std::string encryption, wep;
  } cases[] = {{"None", "No"},          {"OPN,None", "No"},
               {"WEP", "Yes"},          {"WPA,TKIP", "Yes"},
               {"WPA2,AES-CCM", "Yes"}, {"WEP,TKIP,WPA,PSK", "Yes"}};
  for (const auto &c : cases) {
    kismet rec = readOne(std::string(header38) + "\n" +
                         row38("n", c.encryption, "3;IEEE 802.11b") + "\n");
    EXPECT_TRUE(rec.valid) << c.encryption;
    EXPECT_EQ(rec.wep, c.wep) << c.encryption;
  }
  kismet rec = readOne(std::string(header38) + "\n" +
                       row38("n", "None", "3;IEEE 802.11b") + "\n");
  EXPECT_EQ(rec.channel, 6);
  EXPECT_EQ(rec.total, 3);
  // BestSignal is taken exactly as the row has it, 205, with no conversion.
  EXPECT_EQ(rec.bestSignal, 205);
  EXPECT_EQ(rec.firstHour, 14);
  EXPECT_EQ(rec.lastSec, 17);
  EXPECT_DOUBLE_EQ(rec.maxLon, -74.000999);

  // Kismet's start values: no position.
  std::string noFix = row38("n", "None", "3;IEEE 802.11b");
  // Both replaced texts are 20 characters long. The 90/180 and -90/-180 values read as no
  // position: the record stays valid, sanityCheck fails and the box is set to zero.
  noFix.replace(noFix.find("40.712345;-74.005676"), 20, "90.000000;180.000000");
  noFix.replace(noFix.find("40.716000;-74.000999"), 20, "-90.00000;-180.0000");
  rec = readOne(std::string(header38) + "\n" + noFix + "\n");
  EXPECT_TRUE(rec.valid);
  EXPECT_FALSE(rec.sanityCheck());
  EXPECT_EQ(rec.minLat, 0.0);
  EXPECT_EQ(rec.maxLon, 0.0);

  // A channel, BSSID or number that fails its check makes the record
  // invalid; a number with text after it is no number.
  for (const auto &[from, to] :
       {std::pair<std::string, std::string>{";6;No;", ";-1;No;"},
        {";6;No;", ";06x;No;"},
        {"00:06:25:AA:01:01", "00:06:25:AA:01"},
        {"1;infrastructure", "0;infrastructure"},
        {"1;infrastructure", "1;turbocell"}}) {
    std::string bad = row38("n", "None", "3;IEEE 802.11b");
    bad.replace(bad.find(from), from.size(), to);
    EXPECT_FALSE(readOne(std::string(header38) + "\n" + bad + "\n").valid)
        << to;
  }
}

// Blank lines are passed over, including "\n\r", lines of spaces and lone carriage returns. After
// the last row, the call returns false and leaves rec as the last record read, which is why ssid
// is still "b".
TEST(getKCLaterRecord, PassesOverBlankLinesAndEndsAtTheEnd) {
  const std::string log = std::string(header38) + "\n\r" +
                          row38("a", "None", "3;x") + "\n\r  \r\n\r\n\r" +
                          row38("b", "None", "3;x") + "\n\r";
  memoryBuffer buffer(log);
  std::istream in(&buffer);
  const csvLayout layout = csvLayoutOf(getKCHeader(in));
  kismet rec;
  ASSERT_TRUE(getKCLaterRecord(in, layout, rec));
  EXPECT_EQ(rec.ssid, "a");
  ASSERT_TRUE(getKCLaterRecord(in, layout, rec));
  EXPECT_EQ(rec.ssid, "b");
  EXPECT_FALSE(getKCLaterRecord(in, layout, rec));
  EXPECT_EQ(rec.ssid, "b");
}

} // namespace
