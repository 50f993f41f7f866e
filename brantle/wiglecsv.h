// WiGLE CSV logs ("WigleWifi-1.x"): Kismet's wiglecsv log and
// kismetdb_to_wiglecsv, the WiGLE app's exports and small collectors. A
// row is one observation; the rows of a MAC make one network, which is its
// own track.
#ifndef BRANTLE_WIGLECSV_H
#define BRANTLE_WIGLECSV_H

#include "classes.h"
#include "log_kinds.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// One network of a WiGLE CSV log: the rows of one MAC.
struct wiglecsvNetwork {
  std::string ssid;         // empty where no row names it
  std::string bssid;        // upper case
  std::int32_t channel = 0; // of the first row whose channel is known
  channelBand band = channelBand::unknown;
  bool adhoc = false, encrypted = false;
  std::int32_t signal = 0; // the strongest reading with a fix, else any
  double minLat = 0.0, minLon = 0.0, maxLat = 0.0, maxLon = 0.0;
  std::int64_t seen[2] = {0, 0}; // the first and last FirstSeen, UTC
};

/// A WiGLE CSV log read whole: its Wi-Fi networks in the order of their
/// first rows, and their points. Memory holds a point in 44 bytes: in
/// blocks that never move, in file order, and its place in the order of
/// the networks' points.
struct wiglecsvContent {
  std::vector<wiglecsvNetwork> networks;
  std::string missing;          // the first needed column a header lacks
  unsigned long damageLine = 0; // where a record cut by the file's end began
  bool readFailed = false;

  /// The points of a network: its rows with a fix, in file order.
  void points(std::size_t network, std::vector<kisgps> &out) const;
  std::size_t pointCount(std::size_t network) const;

  struct storedPoint {
    std::int64_t time;
    double lat, lon, alt;
    std::int32_t signal;
    std::uint32_t network;
  };
  static constexpr std::uint32_t noPoint = 0xFFFFFFFF;
  static constexpr unsigned blockBits = 14;
  static constexpr std::uint32_t blockMask = (1u << blockBits) - 1;
  std::vector<std::unique_ptr<storedPoint[]>> store_;
  std::vector<std::uint32_t> order_; // the points, network by network
  std::vector<std::uint32_t> start_; // each network's first in order_
};
wiglecsvContent readWiglecsv(std::istream &in);

/// A name from the SSID column: as it stands (\p escapes 0: the WiGLE app
/// and collectors), or with Kismet's escapes undone: those of a database
/// of that db_version, under its CSV writer's octal escapes.
std::string wiglecsvName(std::string_view text, int escapes);

/// Whether an AuthMode names encryption (WEP, WPA, WPA2, WPA3, RSN, PSK,
/// EAP, SAE, OWE, WAPI; WPS too in Kismet 2025.09's live log); \p adhoc
/// tells of "[IBSS]".
bool wiglecsvPrivacy(std::string_view authMode, bool wpsMeansPrivacy,
                     bool &adhoc);

/// A FirstSeen time ("2024-06-15 14:00:03", unpadded, or "06/15/2024
/// 14:00:03") as seconds since 1970 in UTC; false for any other text.
bool wiglecsvTime(std::string_view text, std::int64_t &seconds);

/// The channel of a row: from its Frequency where above 0, else from its
/// Channel (a frequency from 1000 on); false where it is unknown (0, blank,
/// or a frequency that is no 802.11 channel).
bool wiglecsvChannel(std::string_view channel, std::string_view frequency,
                     std::int32_t &number, channelBand &band);

/// Whether the file at \p path (decompressed) begins with "WigleWifi-".
bool startsAsWiglecsv(const std::string &path);

/// The networks of a WiGLE CSV log, one record at a time.
class wiglecsvReader : public logReader {
public:
  explicit wiglecsvReader(wiglecsvContent content);

  std::string surveyDate() override;
  bool hasSignal() const override { return true; }
  bool next(kismet &rec) override;
  std::string failure() const override;
  bool damaged() const override { return content_.damageLine != 0; }
  bool hasOwnTrack() const override { return hasPoints_; }
  const std::vector<kisgps> &ownPoints() const override { return current_; }

private:
  wiglecsvContent content_;
  std::size_t next_ = 0;
  std::vector<kisgps> current_; // the points of the record last read
  bool hasPoints_ = false;
};

#endif
