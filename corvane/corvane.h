// corvane: turns a Kismet survey into a NetStumbler NS1 file (version 8):
// a CSV log of any generation or a newcore .netxml log with its .gps or
// .gpsxml track, or a .kismet database, which is its own track.
#ifndef CORVANE_CORVANE_H
#define CORVANE_CORVANE_H

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "input.h"

/// The version line, printed in the usage text.
extern const char *const corvaneVersion;

/// The banner line of this build, with its platform word.
std::string bannerLine();

// ---------------------------------------------------------------------------
// Number texts
// ---------------------------------------------------------------------------

/// The C library's atoi rule: leading white space, an optional sign, decimal
/// digits up to the first other character; 0 without digits. Values beyond
/// the 32-bit range are clamped to it.
std::int32_t atoiRule(std::string_view text);

/// The same rule for 64-bit values (atol).
std::int64_t atolRule(std::string_view text);

/// The decimal strtod rule: [white space][sign]digits[.digits][(e|E)[sign]
/// digits], the longest such prefix; 0.0 without one. "inf", "nan" and
/// hexadecimal texts are no numbers here.
double strtodRule(std::string_view text);

// ---------------------------------------------------------------------------
// Kismet GPS track
// ---------------------------------------------------------------------------

/// One network point of a Kismet track.
struct gpsPoint {
  char bssid[18] = {}; // upper-cased, at most 17 characters, NUL-filled
  std::int64_t timeSec = 0;
  double lat = 0.0;
  double lon = 0.0;
  double alt = 0.0;
  double spd = 0.0;
  std::int32_t fix = 0;
  std::int32_t signal = 0;
  std::int32_t noise = 0;
  std::int32_t quality = 0;
};

/// Reads one line of a track. A network point line, such as
///   <gps-point bssid="00:06:25:AA:01:01" time-sec="1046700301"
///    time-usec="123456" lat="40.712345" lon="-74.005676" alt="35.500000"
///    spd="12.250000" fix="3" signal="190" quality="34" noise="156"/>
/// gives true and \p point. The BSSID is the 17 characters after bssid="
/// and must look like one (':' at 2, 5, 8, 11 and 14); the GPS's own points
/// (GP:SD:TR:AC:KL:OG) and lines without all of time-sec, lat, lon, alt, spd,
/// fix, signal and noise give false. Values are found by attribute name.
bool parseGpsPointLine(std::string_view line, gpsPoint &point);

/// Appends every network point of the track \p in to \p gpsPoints, in file
/// order, printing "o" on \p console before every thousandth line read.
void loadGpsPoints(std::istream &in, std::vector<gpsPoint> &gpsPoints,
                   std::ostream &console);

/// The track points by BSSID, for the records' lookups.
class gpsIndex {
public:
  explicit gpsIndex(const std::vector<gpsPoint> &points);

  /// The indexes, in track order, of the points whose BSSID matches the CSV
  /// BSSID column \p bssid: the first L characters compared as C strings
  /// (strncmp), L being the column's length. An empty column matches none.
  /// The result stays valid until the next call.
  const std::vector<std::uint32_t> &matching(std::string_view bssid) const;

private:
  const std::vector<gpsPoint> &points_;
  std::unordered_map<std::string_view, std::vector<std::uint32_t>> byBssid_;
  mutable std::vector<std::uint32_t> scanned_; // matches of an odd column
};

// ---------------------------------------------------------------------------
// Channels and bands
// ---------------------------------------------------------------------------

enum class channelBand { unknown, ghz24, ghz5, ghz6 };

/// The two channel words of an NS1 record: the 2.4 GHz channel mask and
/// LastChannel, the channel as a number (0 where the band has no number
/// that readers could tell from a 2.4 GHz one, or the channel is unknown).
struct ns1Channel {
  std::uint32_t bits = 0;
  std::uint32_t last = 0;
};

/// The band of a channel number where the log gives no other sign: 1 to 14
/// is 2.4 GHz, 15 to 196 is 5 GHz (4.9 GHz included), anything else
/// unknown.
channelBand bandOfNumber(std::int32_t channel);

/// The band of a frequency in MHz: below 2500 2.4 GHz, 4900 to 5900 5 GHz,
/// 5925 and above 6 GHz; unknown for 0 and anything between.
channelBand bandOfMhz(double mhz);

/// The channel number of a frequency in MHz, as Kismet numbers them; 0
/// outside the Wi-Fi bands.
std::int32_t channelOfMhz(double mhz);

/// The words of \p channel on \p band; an unknown band is taken from the
/// number.
ns1Channel ns1ChannelOf(std::int32_t channel, channelBand band);

/// The words of a .kismet access point: its channel text ("6", "36",
/// "37W6e") and its frequency in kHz (0 where unknown).
ns1Channel kismetdbChannel(std::string_view channel, double frequencyKhz);

// ---------------------------------------------------------------------------
// NS1 file
// ---------------------------------------------------------------------------

/// One access-point record of an NS1 file, every field of the type the file
/// holds it in. The texts are views: they live as long as the log's network
/// that the record was made from.
struct ns1Record {
  std::string_view ssid;  // at most 255 bytes
  std::string_view bssid; // six hexadecimal pairs, as Kismet writes them
  std::int32_t maxSignal = 0;
  std::int32_t minNoise = 0;
  std::int32_t maxSnr = 0;
  std::uint32_t flags = 0;    // capability bits: ESS, IBSS, probe, privacy
  std::int64_t firstSeen = 0; // FILETIMEs
  std::int64_t lastSeen = 0;
  double bestLat = 0.0; // the centre of the box in which it was heard
  double bestLong = 0.0;
  std::string_view name; // at most 255 bytes; empty where Kismet has None
  ns1Channel channel;
};

/// The texts of one network as Kismet's CSV logs hold them, by name.
struct networkTexts {
  std::string_view type, ssid, bssid, info, channel, wep, firstTime, lastTime;
  std::string_view quality, signal, noise, minLat, minLon, maxLat, maxLon;
  std::string_view carrier; // the later layouts' Carrier: 802.11a is 5 GHz
};

/// A record from the texts of a CSV log: numbers by the C library's rules,
/// times as local time, the centre of the box as the position, the band of
/// the channel from its number unless the carrier is 802.11a.
ns1Record ns1RecordOf(const networkTexts &texts);

/// Capability flags from the WEP and type texts ("Yes" / "No";
/// infrastructure, ad-hoc or probe).
std::uint32_t capabilityFlags(std::string_view wep, std::string_view type);

/// The data entries of one record: points of the track chosen by index, or
/// every point of a list.
class ns1Points {
public:
  explicit ns1Points(const std::vector<gpsPoint> &points,
                     const std::vector<std::uint32_t> *chosen = nullptr)
      : points_(points), chosen_(chosen) {}
  std::size_t size() const {
    return chosen_ ? chosen_->size() : points_.size();
  }
  const gpsPoint &operator[](std::size_t i) const {
    return points_[chosen_ ? (*chosen_)[i] : i];
  }

private:
  const std::vector<gpsPoint> &points_;
  const std::vector<std::uint32_t> *chosen_;
};

/// FILETIME of a count of seconds since 1970-01-01 00:00 UTC.
std::int64_t secondsToFileTime(std::int64_t seconds);

/// FILETIME of a Kismet CSV time such as "Mon Mar  3 09:05:01 2003", read as
/// local time. An unreadable time counts as the seconds value -1.
std::int64_t kismetTimeToFileTime(std::string_view text);

/// Writes the 12-byte NS1 header.
void writeNs1Header(std::ostream &out, std::int32_t apCount);

/// Writes one access-point record with its data entries. Returns false,
/// writing nothing, when the SSID or the name is longer than 255 bytes.
bool writeNs1Record(std::ostream &out, const ns1Record &record,
                    const ns1Points &points);

/// The same record from a 2.x CSV data line, with the track points of its
/// BSSID.
bool writeNs1Record(std::ostream &out, std::string_view line,
                    const std::vector<gpsPoint> &gpsPoints,
                    const gpsIndex &index);

// ---------------------------------------------------------------------------
// The logs: each kind gives its access points as NS1 records
// ---------------------------------------------------------------------------

/// The access points of one log, in the order of the NS1 file.
class ns1Source {
public:
  using visitor =
      std::function<bool(const ns1Record &record, const ns1Points &points)>;
  virtual ~ns1Source() = default;

  /// Reads the track (the log's own, or the track file), printing its
  /// progress marks on \p console, and counts the records. Empty, or the
  /// message that ends the run.
  virtual std::string load(std::ostream &console) = 0;

  /// The records that load() counted: the header announces them.
  virtual std::int32_t count() const = 0;

  /// Hands every record with its data entries to \p visit, in order, until
  /// it returns false.
  virtual void forEach(const visitor &visit) = 0;

  /// After forEach(): empty where the log was read whole, else the message
  /// that says how it ended.
  virtual std::string failure() const = 0;

  /// Whether failure() tells of damage in the log, up to which its records
  /// were written (a finished result), rather than of a read error.
  virtual bool damaged() const { return false; }
};

/// Opens the log of a kind for the run; nullptr, with \p refusal set, where
/// it is refused before anything is read. \p trackPath is the track file
/// (empty for a log that is its own track).
std::unique_ptr<ns1Source> openCsvSource(const std::string &logPath,
                                         const std::string &trackPath,
                                         std::string &refusal);
std::unique_ptr<ns1Source> openNetxmlSource(const std::string &logPath,
                                            const std::string &trackPath,
                                            std::string &refusal);
std::unique_ptr<ns1Source> openKismetdbSource(const std::string &logPath,
                                              const std::string &trackPath,
                                              std::string &refusal);

/// What the CSV and netxml sources share: a track file read beside the
/// counting of the log's records, and the points of each record looked up
/// by its BSSID.
class trackedSource : public ns1Source {
public:
  trackedSource(const std::string &logPath, const std::string &trackPath);
  std::string load(std::ostream &console) override;
  std::int32_t count() const override { return count_; }

protected:
  /// Counts the log's records from the start of log_; false on a read
  /// error.
  virtual bool countRecords(std::int32_t &count) = 0;
  /// The track points of a record's BSSID.
  ns1Points pointsOf(std::string_view bssid) const {
    return ns1Points(points_, &index_->matching(bssid));
  }

  std::string logPath_, trackPath_;
  inputFile log_;
  std::vector<gpsPoint> points_;
  std::unique_ptr<gpsIndex> index_;
  std::int32_t count_ = 0;
};

// ---------------------------------------------------------------------------
// 2.x CSV logs
// ---------------------------------------------------------------------------

/// The columns 1 to 30 of a CSV line cut at ';'. A line of fewer columns
/// repeats its own columns from column 1 on.
std::array<std::string_view, 30> cutColumns(std::string_view line);

/// The named texts of a 2.x CSV line.
networkTexts csvTexts(std::string_view line);

/// A data line is not empty, does not begin with 'N' and holds more than
/// blanks, tabs and carriage returns.
bool isDataLine(std::string_view line);

/// A CSV log read a data line at a time, each line's texts read by
/// \p texts; the first line is passed over where it is a header of any
/// name.
class csvLinesSource : public trackedSource {
public:
  using textReader = std::function<networkTexts(std::string_view)>;
  csvLinesSource(const std::string &logPath, const std::string &trackPath,
                 bool skipHeader, textReader texts,
                 bool signalsFromTrack = false);
  void forEach(const visitor &visit) override;
  std::string failure() const override;

protected:
  bool countRecords(std::int32_t &count) override;

private:
  bool skipHeader_;
  textReader texts_;
  bool signalsFromTrack_; // a log without signal columns
  bool readFailed_ = false;
};

// ---------------------------------------------------------------------------
// Later CSV layouts: Kismet 3.0 to 2008-05-R1, airodump-ng
// ---------------------------------------------------------------------------

/// Where the columns that corvane reads stand in a later CSV header, whose
/// names are looked up one by one.
struct laterLayout {
  enum column {
    netType,
    essid,
    bssid,
    info,
    channel,
    wep,
    encryption,
    total,
    firstTime,
    lastTime,
    bestQuality,
    bestSignal,
    bestNoise,
    minLat,
    minLon,
    maxLat,
    maxLon,
    network,
    carrier,
    columnCount
  };
  bool later = false;    // the header holds the name FirstTime
  bool oldest = false;   // a header of Kismet before 2.4.5: neither
                         // FirstTime nor BestQuality, times First and Last
  std::size_t names = 0; // names in the header
  int at[columnCount];   // each column's place, -1 where it is absent
  std::string missing;   // the first needed name that the header lacks
};

/// The layout of a CSV log from its first line.
laterLayout laterLayoutOf(std::string_view header);

/// Kismet before 3.0.1 set a network's largest latitude and longitude only
/// when a later fix was larger than the first: a network first heard without
/// a fix keeps a maximum of exactly 0. Such a maximum reads as the minimum.
void fillUnsetMaximum(networkTexts &texts);

/// The named texts of a row of a later layout: WEP "Yes" or "No" from
/// Encryption, and a box without a position (minimum beyond maximum) made
/// 0. The views point into \p line or at constant texts.
networkTexts laterTexts(std::string_view line, const laterLayout &layout);

/// The source of a later CSV log whose header has \p layout.
std::unique_ptr<ns1Source> openLaterCsvSource(const std::string &logPath,
                                              const std::string &trackPath,
                                              const laterLayout &layout);

// ---------------------------------------------------------------------------
// Newcore .netxml logs: Kismet 2009 to 2019, airodump-ng
// ---------------------------------------------------------------------------

/// One <wireless-network> of a netxml log: the SSID "<no ssid>" where the
/// network has none or hides it, WEP for any encryption but None, the
/// strongest signal and noise readings, and no box without a position.
struct netxmlNetwork {
  std::string type, ssid, bssid, info, channel, firstTime, lastTime;
  std::string minLat, minLon, maxLat, maxLon; // "0" without a position
  double freqMhz = 0.0; // the frequency most packets were heard on; 0 none
  bool encrypted = false;
  std::int32_t signal = 0, noise = 0, quality = 0;

  /// The NS1 record; its texts are views of this network's.
  ns1Record record() const;
};

struct netxmlResult {
  bool stopped = false;         // the visitor asked to stop
  unsigned long damageLine = 0; // where an ill-formed or cut log ends; 0 whole
  bool readFailed = false;      // reading the file failed before its end
};

/// Parses the netxml log \p in a block at a time and hands every network
/// element to \p visit as it closes; \p visit returns false to stop.
netxmlResult
readNetxml(std::istream &in,
           const std::function<bool(const netxmlNetwork &)> &visit);

// ---------------------------------------------------------------------------
// .kismet databases: Kismet 2018-08 and later
// ---------------------------------------------------------------------------

/// One access point of a .kismet database, with its first and last time in
/// seconds since 1970 and its points, one a second in time order.
struct kismetdbNetwork {
  std::string ssid, bssid, channel;
  double frequencyKhz = 0.0; // 0 where unknown
  bool adhoc = false, encrypted = false;
  std::int32_t signal = 0, noise = 0, quality = 0;
  double minLat = 0.0, minLon = 0.0, maxLat = 0.0, maxLon = 0.0;
  std::int64_t seen[2] = {0, 0};
  std::vector<gpsPoint> points;

  /// The NS1 record; its texts are views of this network's.
  ns1Record record() const;
};

/// What the JSON record of one device tells of an access point.
struct kismetdbFacts {
  std::string ssid; // empty where hidden and never revealed
  bool adhoc = false;
  std::string channel;
  double frequencyKhz = 0.0;
  bool encrypted = false;
  std::int32_t noise = 0;
};
kismetdbFacts kismetdbDeviceFacts(std::string_view json);

/// A name as the network sent it, from the text of a database of
/// \p dbVersion: Kismet escaped names before it put them into its JSON,
/// each release its own way. A backslash that is no such escape stays.
std::string kismetName(std::string_view text, int dbVersion);

/// A MAC address text (six hexadecimal pairs joined by ':', either case) as
/// a number; false for any other text.
bool macKey(std::string_view text, std::uint64_t &key);

/// A .kismet database opened read-only.
class kismetdbLog {
public:
  explicit kismetdbLog(const std::string &path);
  ~kismetdbLog();
  kismetdbLog(const kismetdbLog &) = delete;
  kismetdbLog &operator=(const kismetdbLog &) = delete;

  /// SQLite's message where the file is no readable Kismet database.
  const std::string &error() const { return error_; }

  /// Reads the points of every access point (its packets with a position,
  /// one a second, the strongest), printing "o" on \p console for every
  /// thousand kept; learns from beacons whether each sets the privacy bit.
  /// False on a read error.
  bool loadPoints(std::ostream &console);

  /// The number of access points that loadPoints() read.
  std::int32_t count() const;

  /// Hands every access point to \p visit in the order of their first
  /// time; stops when it returns false. False on a read error.
  bool forEach(const std::function<bool(const kismetdbNetwork &)> &visit);

  struct impl;

private:
  std::unique_ptr<impl> impl_;
  std::string error_;
};

// ---------------------------------------------------------------------------
// WiGLE CSV logs: Kismet's wiglecsv log and converter, the WiGLE app, small
// collectors
// ---------------------------------------------------------------------------

/// One network of a WiGLE CSV log: the rows of one MAC, grouped. Its points
/// are its rows with a fix, in file order.
struct wiglecsvNetwork {
  std::string ssid, bssid; // "<no ssid>" where no row names it
  ns1Channel channel;      // of the first row whose channel is known
  bool adhoc = false, encrypted = false;
  std::int32_t signal = 0; // the strongest reading with a fix, else any
  double minLat = 0.0, minLon = 0.0, maxLat = 0.0, maxLon = 0.0;
  std::int64_t seen[2] = {0, 0}; // the first and last FirstSeen, UTC

  /// The NS1 record; its texts are views of this network's.
  ns1Record record() const;
};

/// A WiGLE CSV log read whole: its Wi-Fi networks in the order of their
/// first rows, and their points. Memory holds a point in 44 bytes: in
/// blocks that never move, in file order, and its place in the order of
/// the networks' points.
struct wiglecsvLog {
  std::vector<wiglecsvNetwork> networks;
  std::string missing;          // the first needed column a header lacks
  unsigned long damageLine = 0; // where a record cut by the file's end began
  bool readFailed = false;

  /// The points of a network: its rows with a fix, in file order.
  void points(std::size_t network, std::vector<gpsPoint> &out) const;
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
wiglecsvLog readWiglecsv(std::istream &in);

/// A name from the SSID column: as it stands (\p escapes 0, the WiGLE app
/// and collectors), or with Kismet's escapes undone: those of the database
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

/// The NS1 channel words of a row: from its Frequency where above 0, else
/// its Channel (a frequency from 1000 on); false where the channel is
/// unknown (0, blank, or a frequency that is no 802.11 channel).
bool wiglecsvChannel(std::string_view channel, std::string_view frequency,
                     ns1Channel &words);

/// Whether the file at \p path (decompressed) begins with "WigleWifi-".
bool startsAsWiglecsv(const std::string &path);

std::unique_ptr<ns1Source> openWiglecsvSource(const std::string &logPath,
                                              const std::string &trackPath,
                                              std::string &refusal);

/// The whole program. Returns the exit status.
int runCorvane(int argc, const char *const *argv);

#endif
