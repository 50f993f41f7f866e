// The .kismet log of Kismet since 2019: an SQLite database holding every
// device, every packet with the position and signal it was heard at, and
// the device records as JSON. It is its own track.
#ifndef BRANTLE_KISMETDB_H
#define BRANTLE_KISMETDB_H

#include "classes.h"
#include "log_kinds.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// What the JSON record of one device (the devices.device column) tells of
/// an access point.
struct kismetdbFacts {
  std::string ssid;         // empty where it is hidden and never revealed
  bool adhoc = false;       // an IBSS network
  std::int32_t channel = 0; // 0 where unknown
  channelBand band = channelBand::unknown; // from the frequency or the text
  bool encrypted = false; // Kismet's crypt word is neither Open nor None
  std::int32_t noise = 0; // the strongest noise, 0 where Kismet has none
};

/// The facts of one device's JSON record; a text that is no JSON object
/// gives the defaults.
kismetdbFacts kismetdbDeviceFacts(std::string_view json);

/// A name as the network sent it, from the text of a database of
/// \p dbVersion: Kismet escaped names before it put them into its JSON,
/// each release its own way. A backslash that is no such escape stays.
std::string kismetName(std::string_view text, int dbVersion);

/// A MAC address text (six hexadecimal pairs joined by ':', either case) as
/// a number; false for any other text.
bool macKey(std::string_view text, std::uint64_t &key);

/// Reads the access points of a .kismet database, opened read-only, one
/// record at a time in the order of their first time.
class kismetdbReader : public logReader {
public:
  /// Opens \p path and checks that it is a Kismet database; ok() tells.
  explicit kismetdbReader(const std::string &path);
  ~kismetdbReader();
  kismetdbReader(const kismetdbReader &) = delete;
  kismetdbReader &operator=(const kismetdbReader &) = delete;

  /// False when the file is no SQLite database, lacks the devices table or
  /// a column a record needs, or is damaged; error() then holds SQLite's
  /// message.
  bool ok() const { return error_.empty(); }
  const std::string &error() const { return error_; }

  /// The survey date, year-month-day in UTC, of the first access point;
  /// "0000-00-00" without one.
  std::string surveyDate() override;

  /// Reads the points of every access point: packets sent by it with a
  /// position, at most one a second (the strongest). A beacon among its
  /// packets also tells whether the access point sets the privacy bit.
  /// False on a read error.
  bool loadPoints();

  /// True when some access point has a point.
  bool hasPoints() const;

  /// The next access point; false at the end or on a read error (ok() then
  /// turns false).
  bool next(kismet &rec) override;

  bool hasSignal() const override { return true; }
  std::string failure() const override;
  bool hasOwnTrack() const override { return hasPoints(); }
  const std::vector<kisgps> &ownPoints() const override { return points(); }

  /// The points of the access point that next() read last, in time order.
  const std::vector<kisgps> &points() const;

  struct impl;

private:
  std::unique_ptr<impl> impl_;
  std::string error_;
};

/// Fills the record's first or last time fields (day and month names, date,
/// hour, minute, second, year) from seconds since 1970 in UTC.
void setKismetTime(std::int64_t seconds, std::string &day, std::string &month,
                   std::int32_t &date, std::int32_t &hour, std::int32_t &min,
                   std::int32_t &sec, std::int32_t &year);

#endif
