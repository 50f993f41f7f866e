// The netxml reader: one network element as the 2.x columns, and damage.
#include "corvane.h"
#include "failing_buffer.h"
#include "lines.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

// Runs readNetxml over text and keeps a copy of every network handed to the callback. Returning
// true asks the reader to go on, and the outcome comes back through result.
std::vector<netxmlNetwork> readAll(const std::string &text,
                                   netxmlResult &result) {
  std::istringstream in(text);
  std::vector<netxmlNetwork> found;
  result = readNetxml(in, [&](const netxmlNetwork &n) {
    found.push_back(n);
    return true;
  });
  return found;
}

// Eight lines holding one network element. It has two SSID blocks, an encryption list with None
// and WEP, and character references in the essid. It also has dBm readings of -256 and a
// wireless-client with its own SSID, signal and position that must not leak into the network's
// values.
const char *const network =
    "<wireless-network number=\"4\" type=\"ad-hoc\" first-time=\"Mon Mar  3 "
    "14:05:01 2003\" last-time=\"Mon Mar  3 14:05:17 2003\">\n"
    "<SSID><encryption>None</encryption><encryption>WEP</encryption>"
    "<essid cloaked=\"false\">Caf&#x00c3;&#x00a9;</essid></SSID>\n"
    "<SSID><essid cloaked=\"false\">second</essid></SSID>\n"
    "<BSSID>02:0A:E9:00:00:04</BSSID><channel>3</channel>\n"
    "<snr-info><max_signal_dbm>-256</max_signal_dbm>"
    "<max_noise_dbm>-256</max_noise_dbm><max_signal_rssi>40</max_signal_rssi>"
    "<max_noise_rssi>12</max_noise_rssi></snr-info>\n"
    "<gps-info><min-lat>40.1</min-lat><min-lon>-74.2</min-lon>"
    "<max-lat>40.3</max-lat><max-lon>-74.0</max-lon></gps-info>\n"
    "<wireless-client><SSID><ssid>probe</ssid></SSID><snr-info>"
    "<max_signal_dbm>-20</max_signal_dbm></snr-info><gps-info>"
    "<min-lat>1</min-lat></gps-info></wireless-client>\n"
    "</wireless-network>\n";

TEST(readNetxml, MapsANetworkElementToARecord) {
  netxmlResult result;
  // The declared ISO-8859-1 encoding does not widen the references: &#x00c3; and &#x00a9; each
  // become the single byte C3 and A9.
  const auto found =
      readAll(std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                          "<detection-run>\n") +
                  network + "</detection-run>\n",
              result);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(result.damageLine, 0u);
  const netxmlNetwork &n = found[0];
  EXPECT_EQ(n.type, "ad-hoc");
  // Only the first SSID block supplies the name; "second" is ignored.
  EXPECT_EQ(n.ssid, "Caf\xC3\xA9");
  EXPECT_EQ(n.bssid, "02:0A:E9:00:00:04");
  EXPECT_EQ(n.channel, "3");
  // One WEP entry marks the network encrypted, even though None is listed first.
  EXPECT_TRUE(n.encrypted);
  EXPECT_EQ(n.firstTime, "Mon Mar  3 14:05:01 2003");
  EXPECT_EQ(n.lastTime, "Mon Mar  3 14:05:17 2003");
  // 28 is the RSSI signal 40 less the RSSI noise 12.
  EXPECT_EQ(n.quality, 28);
  EXPECT_EQ(n.signal, 40); // the RSSI readings: no dBm reading
  EXPECT_EQ(n.noise, 12);
  // The client's min-lat of 1 is not taken; the bounds come from the network's own gps-info.
  EXPECT_EQ(n.minLat, "40.1");
  EXPECT_EQ(n.minLon, "-74.2");
  EXPECT_EQ(n.maxLat, "40.3");
  EXPECT_EQ(n.maxLon, "-74.0");
  const ns1Record r = n.record();
  EXPECT_EQ(r.flags, 0x12u); // ad-hoc with privacy
  // Channel 3 sets bit 1 << 3, which is 8, as in the channel table of the NS1 tests.
  EXPECT_EQ(r.channel.bits, 8u);
  EXPECT_EQ(r.channel.last, 3u);
  EXPECT_EQ(r.maxSignal, 40);
  // The best latitude is the middle of the box: (40.1 + 40.3) / 2 = 40.2.
  EXPECT_DOUBLE_EQ(r.bestLat, 40.2);
}

TEST(readNetxml, KeepsTheNetworksBeforeTheDamageAndStopsWhenAsked) {
  const std::string log = std::string("<detection-run>\n") + network + network +
                          "<wireless-network number=\"9\">\n<BSS";
  netxmlResult result;
  // Both networks before the damage are still delivered.
  EXPECT_EQ(readAll(log, result).size(), 2u);
  EXPECT_EQ(result.damageLine, 19u); // 1 + 8 + 8 lines, then the cut one
  // The callback never asked to stop, so the damage alone ended the run.
  EXPECT_FALSE(result.stopped);

  std::istringstream in(log);
  int seen = 0;
  // The callback returns false on its first call, so the reader hands over one network and reports
  // that it was stopped.
  result = readNetxml(in, [&](const netxmlNetwork &) { return ++seen < 1; });
  EXPECT_EQ(seen, 1);
  EXPECT_TRUE(result.stopped);
}

TEST(readNetxml, ANetworkWithoutSsidBlockOrPositionHasNone) {
  netxmlResult result;
  // A network with no SSID, snr-info or gps-info gets the name "<no ssid>", no encryption, a
  // signal of 0 and bounds of "0".
  const auto found =
      readAll("<detection-run><wireless-network number=\"1\" type=\"probe\">"
              "<BSSID>00:1E:C2:00:00:02</BSSID><channel>6</channel>"
              "</wireless-network></detection-run>",
              result);
  ASSERT_EQ(found.size(), 1u);
  const netxmlNetwork &n = found[0];
  EXPECT_EQ(n.ssid, "<no ssid>");
  EXPECT_FALSE(n.encrypted);
  EXPECT_EQ(n.signal, 0);
  EXPECT_EQ(n.minLat, "0");
  EXPECT_EQ(n.maxLon, "0");
}

TEST(readNetxml, AReadErrorIsNoDamageOfTheLog) {
  failingBuffer failing(std::string("<detection-run>\n") + network);
  std::istream in(&failing);
  int networks = 0;
  const netxmlResult result = readNetxml(in, [&](const netxmlNetwork &) {
    ++networks;
    return true;
  });
  // A failing stream is reported as a read error, and damageLine stays 0 because the text read so
  // far is not damaged.
  EXPECT_TRUE(result.readFailed);
  EXPECT_EQ(result.damageLine, 0u);
}

TEST(lineReader, AReadErrorLeavesTheStreamBad) {
  failingBuffer failing("a\nb");
  std::istream in(&failing);
  lineReader lines(in);
  std::string_view line;
  // Drains the reader until next reports no more lines.
  while (lines.next(line)) {
  }
  EXPECT_TRUE(in.bad()); // the run tells it from the end of the file so
}

} // namespace
