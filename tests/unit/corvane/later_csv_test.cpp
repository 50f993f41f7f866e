// Later CSV layouts as the 2.x columns that records are written from.
#include "corvane.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The 38 column names of the later header, each followed by ';', so the header ends in a
// separator; the tests below cut or rename single entries of it with find and replace.
const char *const header38 =
    "Network;NetType;ESSID;BSSID;Info;Channel;Cloaked;WEP;Decrypted;"
    "MaxRate;MaxSeenRate;Beacon;LLC;Data;Crypt;Weak;Total;Carrier;Encoding;"
    "FirstTime;LastTime;BestQuality;BestSignal;BestNoise;GPSMinLat;GPSMinLon;"
    "GPSMinAlt;GPSMinSpd;GPSMaxLat;GPSMaxLon;GPSMaxAlt;GPSMaxSpd;GPSBestLat;"
    "GPSBestLon;GPSBestAlt;DataSize;IPType;IP;";

// Builds a data line in header38's order. totalCarrier fills both Total and Carrier, so "3;x"
// keeps 38 columns while "3IEEE 802.11b" leaves one fewer. box fills the eight GPSMin and GPSMax
// columns between BestNoise and GPSBestLat.
std::string row(const std::string &essid, const std::string &totalCarrier,
                const std::string &box) {
  return "7;ad-hoc;" + essid + ";00:06:25:AA:01:01;;11;No;Yes;No;11.0;11000;" +
         "100;3;0;0;0;" + totalCarrier +
         ";CCK;Mon Mar  3 14:05:01 2003;Mon Mar  3 14:05:17 2003;45;205;153;" +
         box + ";40.716;-74.000999;37.5;0;None;0.0.0.0;";
}

// Minimum latitude, longitude, altitude and speed, then the same four maxima; only the latitudes
// and longitudes reach the texts checked below.
const char *const box = "40.712345;-74.005676;35.5;12.25;40.716;-74.000999;"
                        "37.5;22.0";

TEST(laterTexts, NamesEveryColumnTheRecordReads) {
  const laterLayout layout = laterLayoutOf(header38);
  // The 38-column header must be taken as a later layout, or none of the column positions below
  // would apply.
  ASSERT_TRUE(layout.later);
  // The same texts must come out of a full line, a line one column short in the middle, and a line
  // wrapped in carriage returns. The leading '\r' only touches the unchecked Network column, and
  // the trailing one follows the last ';'.
  for (const std::string &line :
       {row("net", "3;IEEE 802.11b", box), row("net", "3IEEE 802.11b", box),
        "\r" + row("net", "3;IEEE 802.11b", box) + "\r"}) {
    const networkTexts t = laterTexts(line, layout);
    EXPECT_EQ(t.type, "ad-hoc") << line;
    EXPECT_EQ(t.ssid, "net");
    EXPECT_EQ(t.bssid, "00:06:25:AA:01:01");
    EXPECT_EQ(t.info, "");
    EXPECT_EQ(t.channel, "11");
    EXPECT_EQ(t.wep, "Yes");
    EXPECT_EQ(t.firstTime, "Mon Mar  3 14:05:01 2003");
    EXPECT_EQ(t.lastTime, "Mon Mar  3 14:05:17 2003");
    EXPECT_EQ(t.quality, "45");
    EXPECT_EQ(t.signal, "205");
    EXPECT_EQ(t.noise, "153");
    EXPECT_EQ(t.minLat, "40.712345");
    EXPECT_EQ(t.minLon, "-74.005676");
    EXPECT_EQ(t.maxLat, "40.716");
    EXPECT_EQ(t.maxLon, "-74.000999");
  }
  // Raw ';' in an ESSID: the extra fields belong to it.
  EXPECT_EQ(laterTexts(row("a;;b", "3;x", box), layout).ssid, "a;;b");
}

TEST(laterTexts, EncryptionAndAMissingFix) {
  std::string header = header38;
  // With the WEP column renamed Encryption, the wep text is mapped from the encryption list: here
  // None and OPN,None give "No", and WEP or WPA2,AES-CCM give "Yes".
  header.replace(header.find(";WEP;"), 5, ";Encryption;");
  const laterLayout layout = laterLayoutOf(header);
  for (const auto &[encryption, wep] :
       {std::pair<std::string, std::string>{"None", "No"},
        {"OPN,None", "No"},
        {"WEP", "Yes"},
        {"WPA2,AES-CCM", "Yes"}}) {
    std::string line = row("n", "3;x", box);
    // The only ";Yes;" in row is the WEP column, since Cloaked and Decrypted are "No", so this
    // puts the encryption value there.
    line.replace(line.find(";Yes;"), 5, ";" + encryption + ";");
    EXPECT_EQ(laterTexts(line, layout).wep, wep) << encryption;
  }
  // Minima of 90 and 180 with maxima of -90 and -180 form an inverted box, which counts as no fix:
  // every bound reads "0" instead of the written numbers.
  const networkTexts t = laterTexts(row("n", "3;x",
                                        "90.000000;180.000000;0;0;-90.000000;"
                                        "-180.000000;0;0"),
                                    layout);
  for (std::string_view bound : {t.minLat, t.minLon, t.maxLat, t.maxLon})
    EXPECT_EQ(bound, "0");
}

TEST(laterLayoutOf, NamesTheFirstMissingColumn) {
  std::string header = header38;
  // 10 and 8 are the lengths of "GPSMaxLat;" and "Channel;", so each removal leaves the rest of
  // the header intact.
  header.replace(header.find("GPSMaxLat;"), 10, "");
  header.replace(header.find("Channel;"), 8, "");
  // Channel precedes GPSMaxLat in the header, so missing names the first absent column in header
  // order, not the first one removed.
  EXPECT_EQ(laterLayoutOf(header).missing, "Channel");
  EXPECT_TRUE(laterLayoutOf(header38).missing.empty());
  // A header without the later columns is not taken as a later layout at all.
  EXPECT_FALSE(laterLayoutOf("Network;NetType;ESSID;BSSID;First;").later);
}

TEST(laterLayoutOf, NamesAMissingTimeAsTheLayoutBeforeCallsIt) {
  // Kismet before 2.4.5 calls the times First and Last.
  const std::string before245 =
      "Network;NetType;ESSID;BSSID;Info;Channel;Maxrate;WEP;LLC;Data;Crypt;"
      "Weak;Total;First;Last;GPSMinLat;GPSMinLon;GPSMinAlt;GPSMinSpd;"
      "GPSMaxLat;GPSMaxLon;GPSMaxAlt;GPSMaxSpd;";
  EXPECT_TRUE(laterLayoutOf(before245).missing.empty());
  for (const char *time : {"First;", "Last;"}) {
    std::string header = before245;
    header.replace(header.find(time), std::string(time).size(), "");
    // Removing either time still gives the oldest layout, and missing reports the older name.
    const laterLayout layout = laterLayoutOf(header);
    EXPECT_TRUE(layout.oldest);
    // missing holds the bare name, so ';' is appended to compare it with the removed text.
    EXPECT_EQ(layout.missing + ";", time);
  }
}

} // namespace
