// Kismet .kismet databases (SQLite, Kismet 2018-08 on): the access points
// of the devices table and their packets as the track.
//
//   devices (first_time, last_time, devkey, phyname, devmac,
//            strongest_signal, min_lat, min_lon, max_lat, max_lon, ...,
//            type, device)     device: the device record as JSON
//   packets (ts_sec, ts_usec, phyname, sourcemac, ..., lat, lon, alt, speed,
//            ..., signal, datasource, dlt, packet, ...)
// Times are seconds since 1970 (capture time), positions degrees (integers
// of degrees times 100000 in db_version 4), 0 without a fix. Columns that
// later versions added are named, never counted.
#include "corvane.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <ostream>
#include <unordered_map>

namespace {

using json = nlohmann::ordered_json;

const char *const apFilter =
    " FROM devices WHERE phyname = 'IEEE802.11' AND type = 'Wi-Fi AP'";

class statement {
public:
  statement(sqlite3 *db, const std::string &sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK)
      stmt_ = nullptr;
  }
  ~statement() { sqlite3_finalize(stmt_); }
  statement(const statement &) = delete;
  statement &operator=(const statement &) = delete;
  sqlite3_stmt *get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }

private:
  sqlite3_stmt *stmt_ = nullptr;
};

std::string textOf(sqlite3_stmt *stmt, int column) {
  const auto *text = sqlite3_column_text(stmt, column);
  return text ? std::string(reinterpret_cast<const char *>(text),
                            static_cast<std::size_t>(
                                sqlite3_column_bytes(stmt, column)))
              : std::string();
}

/// A position column as degrees, in the shortest text that reads back as
/// the same double.
std::string degreesText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

/// 1 or 0 for the privacy bit of a beacon; -1 for any other frame. Link
/// types: 127 radiotap and 192 PPI (header length in bytes 2 and 3), 105
/// the bare 802.11 frame.
int beaconPrivacy(int dlt, const unsigned char *bytes, std::size_t size) {
  std::size_t frame = 0;
  if (dlt == 127 || dlt == 192) {
    if (size < 4)
      return -1;
    frame = static_cast<std::size_t>(bytes[2] | bytes[3] << 8);
  } else if (dlt != 105) {
    return -1;
  }
  // Beacon: frame control 0x80; 24 bytes of header, 8 of timestamp, 2 of
  // interval, then the capability field.
  if (size < frame + 36 || bytes[frame] != 0x80)
    return -1;
  return (bytes[frame + 34] & 0x10) != 0 ? 1 : 0;
}

const json *member(const json &object, const char *name) {
  if (!object.is_object())
    return nullptr;
  const auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

std::string stringOf(const json *value) {
  return value && value->is_string() ? value->get<std::string>()
                                     : std::string();
}

/// SSID records: an array since 2020, an object keyed by checksum before.
std::vector<const json *> recordsOf(const json *map) {
  std::vector<const json *> records;
  if (map && (map->is_array() || map->is_object()))
    for (const json &record : *map)
      if (record.is_object())
        records.push_back(&record);
  return records;
}

std::string nameOf(const json &record) {
  const json *cloaked = member(record, "dot11.advertisedssid.cloaked");
  if (cloaked &&
      ((cloaked->is_boolean() && cloaked->get<bool>()) ||
       (cloaked->is_number_integer() && cloaked->get<std::int64_t>() != 0)))
    return {};
  return stringOf(member(record, "dot11.advertisedssid.ssid"));
}

} // namespace

kismetdbFacts kismetdbDeviceFacts(std::string_view text) {
  kismetdbFacts facts;
  const json device = json::parse(text.begin(), text.end(), nullptr, false);
  if (device.is_discarded() || !device.is_object())
    return facts;
  const std::string crypt =
      stringOf(member(device, "kismet.device.base.crypt"));
  facts.encrypted = !crypt.empty() && crypt != "Open" && crypt != "None";
  facts.channel = stringOf(member(device, "kismet.device.base.channel"));
  if (const json *signal = member(device, "kismet.device.base.signal")) {
    const json *noise = member(*signal, "kismet.common.signal.max_noise");
    if (noise && noise->is_number_integer())
      facts.noise = static_cast<std::int32_t>(std::clamp<std::int64_t>(
          noise->get<std::int64_t>(), INT32_MIN, INT32_MAX));
  }
  const json *dot11 = member(device, "dot11.device");
  if (!dot11)
    return facts;
  const json *typeset = member(*dot11, "dot11.device.typeset");
  facts.adhoc = typeset && typeset->is_number_integer() &&
                (typeset->get<std::int64_t>() & 2) != 0; // IBSS
  const auto advertised =
      recordsOf(member(*dot11, "dot11.device.advertised_ssid_map"));
  facts.ssid = advertised.empty()
                   ? stringOf(member(*dot11, "dot11.device.last_beaconed_ssid"))
                   : nameOf(*advertised.front());
  if (facts.ssid.empty()) // hidden: the name a probe response revealed
    for (const json *record :
         recordsOf(member(*dot11, "dot11.device.responded_ssid_map")))
      if (!(facts.ssid = nameOf(*record)).empty())
        break;
  return facts;
}

std::array<std::string_view, 30> kismetdbNetwork::columns() const {
  std::array<std::string_view, 30> col{};
  col[0] = number;
  col[1] = type;
  col[2] = ssid;
  col[3] = bssid;
  col[5] = channel;
  col[7] = wep;
  col[15] = quality;
  col[16] = signal;
  col[17] = noise;
  col[18] = minLat;
  col[19] = minLon;
  col[22] = maxLat;
  col[23] = maxLon;
  return col;
}

struct kismetdbLog::impl {
  sqlite3 *db = nullptr;
  double scale = 1.0;                           // 1e-5 for db_version 4
  std::unordered_map<std::string, int> privacy; // -1 unknown, 0, 1
  ~impl() { sqlite3_close(db); }
  std::string message() const { return db ? sqlite3_errmsg(db) : "no memory"; }
};

kismetdbLog::kismetdbLog(const std::string &path)
    : impl_(std::make_unique<impl>()) {
  impl &d = *impl_;
  if (sqlite3_open_v2(path.c_str(), &d.db, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK) {
    error_ = d.message();
    return;
  }
  statement version(d.db, "SELECT db_version FROM KISMET");
  if (version && sqlite3_step(version.get()) == SQLITE_ROW &&
      sqlite3_column_type(version.get(), 0) != SQLITE_NULL &&
      sqlite3_column_int(version.get(), 0) < 5)
    d.scale = 1e-5;
  // Every column a record needs, so that a missing one is told at once.
  statement check(d.db, std::string("SELECT devmac, first_time, last_time, "
                                    "strongest_signal, min_lat, min_lon, "
                                    "max_lat, max_lon, device") +
                            apFilter + " LIMIT 0");
  if (!check || sqlite3_step(check.get()) != SQLITE_DONE)
    error_ = d.message();
}

kismetdbLog::~kismetdbLog() = default;

bool kismetdbLog::loadPoints(std::vector<gpsPoint> &points,
                             std::ostream &console) {
  impl &d = *impl_;
  std::unordered_map<std::string, std::vector<gpsPoint>> byAp;
  {
    statement aps(d.db, std::string("SELECT devmac") + apFilter);
    int step = SQLITE_ERROR;
    while (aps && (step = sqlite3_step(aps.get())) == SQLITE_ROW) {
      byAp[textOf(aps.get(), 0)];
      d.privacy[textOf(aps.get(), 0)] = -1;
    }
    if (step != SQLITE_DONE) {
      error_ = d.message();
      return false;
    }
  }
  std::vector<std::string> have;
  {
    statement info(d.db, "PRAGMA table_info(packets)");
    while (info && sqlite3_step(info.get()) == SQLITE_ROW)
      have.push_back(textOf(info.get(), 1));
  }
  if (!have.empty()) {
    auto column = [&](const char *name) {
      return std::find(have.begin(), have.end(), name) != have.end()
                 ? std::string(name)
                 : std::string("0");
    };
    statement packets(d.db, "SELECT sourcemac, ts_sec, lat, lon, " +
                                column("alt") + ", " + column("speed") +
                                ", signal, " + column("dlt") + ", " +
                                column("packet") +
                                " FROM packets WHERE phyname = 'IEEE802.11'");
    if (!packets) {
      error_ = d.message();
      return false;
    }
    sqlite3_stmt *row = packets.get();
    std::string mac;
    int step;
    while ((step = sqlite3_step(row)) == SQLITE_ROW) {
      const auto *text = sqlite3_column_text(row, 0);
      if (!text)
        continue;
      mac.assign(reinterpret_cast<const char *>(text),
                 static_cast<std::size_t>(sqlite3_column_bytes(row, 0)));
      auto found = byAp.find(mac);
      if (found == byAp.end())
        continue;
      int &privacy = d.privacy[mac];
      if (privacy < 0) {
        const auto *frame =
            static_cast<const unsigned char *>(sqlite3_column_blob(row, 8));
        if (frame)
          privacy = beaconPrivacy(
              sqlite3_column_int(row, 7), frame,
              static_cast<std::size_t>(sqlite3_column_bytes(row, 8)));
      }
      gpsPoint p;
      p.lat = sqlite3_column_double(row, 2) * d.scale;
      p.lon = sqlite3_column_double(row, 3) * d.scale;
      if (p.lat == 0.0 && p.lon == 0.0)
        continue; // no fix
      p.timeSec = sqlite3_column_int64(row, 1);
      p.alt = sqlite3_column_double(row, 4);
      p.spd = sqlite3_column_double(row, 5);
      p.signal = sqlite3_column_int(row, 6);
      found->second.push_back(p);
    }
    if (step != SQLITE_DONE) {
      error_ = d.message();
      return false;
    }
  }
  // One point a second, the strongest (the first of equals): beacons come
  // ten a second.
  std::size_t kept = 0;
  for (auto &[mac, list] : byAp) {
    std::stable_sort(list.begin(), list.end(),
                     [](const gpsPoint &a, const gpsPoint &b) {
                       return a.timeSec < b.timeSec;
                     });
    for (const gpsPoint &p : list) {
      if (!points.empty() && kept > 0 && points.back().timeSec == p.timeSec &&
          std::string_view(points.back().bssid) == mac) {
        if (p.signal > points.back().signal) {
          gpsPoint &last = points.back();
          last = p;
          std::snprintf(last.bssid, sizeof last.bssid, "%.17s", mac.c_str());
        }
        continue;
      }
      points.push_back(p);
      std::snprintf(points.back().bssid, sizeof points.back().bssid, "%.17s",
                    mac.c_str());
      if (kept++ % 1000 == 0) {
        console << 'o';
        console.flush();
      }
    }
    std::vector<gpsPoint>().swap(list);
  }
  return true;
}

std::int32_t kismetdbLog::count() {
  statement rows(impl_->db, std::string("SELECT count(*)") + apFilter);
  if (!rows || sqlite3_step(rows.get()) != SQLITE_ROW) {
    error_ = impl_->message();
    return 0;
  }
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(sqlite3_column_int64(rows.get(), 0), INT32_MAX));
}

bool kismetdbLog::forEach(
    const std::function<bool(const kismetdbNetwork &)> &visit) {
  impl &d = *impl_;
  statement rows(d.db, std::string("SELECT devmac, first_time, last_time, "
                                   "strongest_signal, min_lat, min_lon, "
                                   "max_lat, max_lon, device") +
                           apFilter + " ORDER BY first_time, rowid");
  if (!rows) {
    error_ = d.message();
    return false;
  }
  sqlite3_stmt *row = rows.get();
  kismetdbNetwork n;
  std::int64_t number = 0;
  int step;
  while ((step = sqlite3_step(row)) == SQLITE_ROW) {
    n.number = std::to_string(++number);
    n.bssid = textOf(row, 0);
    n.seen[0] = sqlite3_column_int64(row, 1);
    n.seen[1] = sqlite3_column_int64(row, 2);
    const auto *device = static_cast<const char *>(sqlite3_column_blob(row, 8));
    const kismetdbFacts facts = kismetdbDeviceFacts(std::string_view(
        device ? device : "",
        device ? static_cast<std::size_t>(sqlite3_column_bytes(row, 8)) : 0));
    n.type = facts.adhoc ? "ad-hoc" : "infrastructure";
    n.ssid = facts.ssid.empty() ? "<no ssid>" : facts.ssid;
    n.channel = facts.channel;
    // Kismet 2025 calls a WEP access point Open: the privacy bit of its
    // beacons decides where the file still holds one.
    const auto privacy = d.privacy.find(n.bssid);
    const bool encrypted = privacy != d.privacy.end() && privacy->second >= 0
                               ? privacy->second == 1
                               : facts.encrypted;
    n.wep = encrypted ? "Yes" : "No";
    const std::int32_t signal = sqlite3_column_int(row, 3);
    n.signal = std::to_string(signal);
    n.noise = std::to_string(facts.noise);
    n.quality = std::to_string(
        signal != 0 && facts.noise != 0 ? signal - facts.noise : 0);
    n.minLat = degreesText(sqlite3_column_double(row, 4) * d.scale);
    n.minLon = degreesText(sqlite3_column_double(row, 5) * d.scale);
    n.maxLat = degreesText(sqlite3_column_double(row, 6) * d.scale);
    n.maxLon = degreesText(sqlite3_column_double(row, 7) * d.scale);
    if (!visit(n))
      return true;
  }
  if (step != SQLITE_DONE) {
    error_ = d.message();
    return false;
  }
  return true;
}
