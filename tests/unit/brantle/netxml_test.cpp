// The netxml reader: texts as bytes and the choice of signal readings.
#include "netxml.h"
#include "scratch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// The text is decoded as UTF-8. Each code point below 256 becomes that single byte, and each code
// point from 256 up keeps its UTF-8 bytes. For example, "\xC3\x83\xC2\xA9" decodes to U+00C3 and
// U+00A9, which become the bytes C3 A9.
TEST(netxmlBytes, CharactersBelow256AreBytesOthersStayUtf8) {
  const struct {
    std::string utf8, bytes;
  } cases[] = {
      {"plain", "plain"},
      {"Caf\xC3\x83\xC2\xA9", "Caf\xC3\xA9"}, // two byte references
      {"\xC2\x80\xC3\xBF", "\x80\xFF"},
      {"\xC4\x80", "\xC4\x80"},           // U+0100
      {"\xE2\x98\xBA!", "\xE2\x98\xBA!"}, // U+263A
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(netxmlBytes(c.utf8), c.bytes) << c.utf8;
}

/// One network with the given snr-info, read back.
kismet readSnr(const std::string &snrInfo) {
  // Writes a minimal log with one network and the given snr-info, then reads it back. The network
  // must be read without damage, and the file is removed before returning.
  const std::string path =
      scratchFile("snr.netxml");
  std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                         "<detection-run kismet-version=\"2013.03.R0\" "
                         "start-time=\"Mon Mar  3 14:04:01 2003\">\n"
                         "<wireless-network number=\"1\" "
                         "type=\"infrastructure\" first-time=\"Mon Mar  3 "
                         "14:05:01 2003\" last-time=\"Mon Mar  3 14:05:17 "
                         "2003\">\n<BSSID>00:06:25:AA:01:01</BSSID>"
                         "<channel>6</channel><snr-info>"
                      << snrInfo
                      << "</snr-info></wireless-network></detection-run>\n";
  netxmlReader reader(path);
  kismet rec;
  EXPECT_TRUE(reader.next(rec));
  EXPECT_FALSE(reader.damaged());
  std::remove(path.c_str());
  return rec;
}

// min_signal_rssi is always 1024. Only the other four readings vary between cases.
std::string snr(int signalDbm, int noiseDbm, int signalRssi, int noiseRssi) {
  auto element = [](const char *name, int value) {
    return "<" + std::string(name) + ">" + std::to_string(value) + "</" + name +
           ">";
  };
  return element("max_signal_dbm", signalDbm) +
         element("max_noise_dbm", noiseDbm) + element("min_signal_rssi", 1024) +
         element("max_signal_rssi", signalRssi) +
         element("max_noise_rssi", noiseRssi);
}

// The rows show how readings are chosen. dBm readings are used first. -256 means no dBm reading,
// and then RSSI is used. An RSSI noise of 1024 counts as no reading and gives 0. A signal and
// noise are never mixed across dBm and RSSI. Quality is signal minus noise only when both come
// from the same source: -60 - (-95) = 35 and 40 - 12 = 28. Otherwise quality is 0.
TEST(netxmlReader, TakesRealReadingsOnlyDbmFirst) {
  const struct {
    int signalDbm, noiseDbm, signalRssi, noiseRssi;
    int signal, noise, quality;
  } cases[] = {
      {-60, -95, 0, 0, -60, -95, 35},   // Kismet with a dBm card
      {-57, 0, -57, 0, -57, 0, 0},      // airodump-ng: no noise
      {-256, -256, 40, 1024, 40, 0, 0}, // RSSI only, noise start value
      {-256, -256, 40, 12, 40, 12, 28}, // RSSI signal and noise
      {-256, -90, 0, 0, 0, -90, 0},     // a noise reading without signal
      {-256, -256, 0, 1024, 0, 0, 0},   // nothing heard
      {-50, -256, 30, 10, -50, 0, 0},   // dBm signal, no dBm noise
  };
  for (const auto &c : cases) {
    const kismet rec =
        readSnr(snr(c.signalDbm, c.noiseDbm, c.signalRssi, c.noiseRssi));
    EXPECT_EQ(rec.bestSignal, c.signal) << c.signalDbm << " " << c.signalRssi;
    EXPECT_EQ(rec.bestNoise, c.noise) << c.signalDbm << " " << c.signalRssi;
    EXPECT_EQ(rec.bestQuality, c.quality) << c.signalDbm;
  }
}

// The file is cut inside a closing tag on its 6th line. The first network is still returned whole.
// The next call fails, marks the log damaged, and damageLine gives 6, counting lines from 1.
TEST(netxmlReader, ReportsTheLineWhereTheLogIsDamaged) {
  const std::string path =
      scratchFile("cut.netxml");
  std::ofstream(path) << "<detection-run>\n"
                         "<wireless-network number=\"1\" type=\"data\">\n"
                         "<BSSID>00:06:25:AA:01:01</BSSID>\n"
                         "</wireless-network>\n"
                         "<wireless-network number=\"2\" type=\"data\">\n"
                         "<BSSID>00:06:25:AA:01:02</BSS";
  netxmlReader reader(path);
  kismet rec;
  ASSERT_TRUE(reader.next(rec));
  EXPECT_EQ(rec.bssid, "00:06:25:AA:01:01");
  EXPECT_FALSE(reader.next(rec));
  EXPECT_TRUE(reader.damaged());
  EXPECT_EQ(reader.damageLine(), 6u);
  std::remove(path.c_str());
}

} // namespace
