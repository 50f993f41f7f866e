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

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <ostream>
#include <random>
#include <system_error>
#include <vector>

namespace {

/// A database that is read without creating, changing or removing a file
/// beside it. A database whose writer was killed leaves a -wal (or a
/// -journal) beside it, which holds the last part of the survey; SQLite
/// would write to it, or beside it, on opening. Such a database is read from
/// a private copy, in a folder of its own that goes with this object. Any
/// other database is opened as immutable, so that SQLite makes no -shm and
/// takes no lock, on a read-only medium too.
class untouchedDatabase {
public:
  untouchedDatabase() = default;
  untouchedDatabase(const untouchedDatabase &) = delete;
  untouchedDatabase &operator=(const untouchedDatabase &) = delete;
  ~untouchedDatabase() {
    if (!copyDir_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(copyDir_, ec);
    }
  }

  /// Opens \p path into \p db; SQLite's result code.
  int open(const std::string &path, sqlite3 **db) {
    namespace fs = std::filesystem;
    std::error_code ec;
    bool sideFiles = false;
    for (const char *side : {"-wal", "-journal"})
      sideFiles = sideFiles || fs::exists(path + side, ec);
    if (!sideFiles)
      return sqlite3_open_v2(immutableUri(path).c_str(), db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    const fs::path copy = makeCopy(path);
    if (copy.empty()) {
      *db = nullptr;
      return SQLITE_CANTOPEN;
    }
    // Read-write, so that SQLite recovers the copy's -wal or -journal.
    return sqlite3_open_v2(copy.string().c_str(), db, SQLITE_OPEN_READWRITE,
                           nullptr);
  }

private:
  static std::string immutableUri(const std::string &path) {
    std::string uri = path.size() > 0 && path[0] == '/' ? "file://" : "file:";
    for (char c : path) {
      if (c == '%')
        uri += "%25";
      else if (c == '?')
        uri += "%3f";
      else if (c == '#')
        uri += "%23";
#ifdef _WIN32
      else if (c == '\\')
        uri += '/';
#endif
      else
        uri += c;
    }
    return uri + "?immutable=1";
  }

  /// Copies the database and its side files into a new private folder; the
  /// copy's path, or empty when it could not be made.
  std::filesystem::path makeCopy(const std::string &path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path tmp = fs::temp_directory_path(ec);
    if (ec)
      return {};
    std::random_device random;
    for (int attempt = 0; attempt < 100 && copyDir_.empty(); ++attempt) {
      const fs::path dir = tmp / ("survey-kismet-" + std::to_string(random()));
      if (fs::create_directory(dir, ec))
        copyDir_ = dir;
    }
    if (copyDir_.empty())
      return {};
    const fs::path copy = copyDir_ / "survey.kismet";
    if (!fs::copy_file(path, copy, ec))
      return {};
    for (const char *side : {"-wal", "-journal"})
      if (fs::exists(path + side, ec) &&
          !fs::copy_file(path + side, copy.string() + side, ec))
        return {};
    return copy;
  }

  std::filesystem::path copyDir_;
};

// The '+' keeps SQLite from the (phyname, devmac) index: through it, every
// row is a seek into the table in MAC order, rereading its pages again and
// again, where a scan reads each page once.
// An ad-hoc (IBSS) network is a device of type "Wi-Fi Adhoc" (2019-01) or
// "Wi-Fi Ad-Hoc" whose last BSSID is its own MAC; its stations, of the same
// type, name the network's BSSID instead.
const char *const apFilter =
    " FROM devices WHERE +phyname = 'IEEE802.11' AND (type = 'Wi-Fi AP' OR "
    "(type IN ('Wi-Fi Adhoc', 'Wi-Fi Ad-Hoc') AND "
    "json_valid(CAST(device AS TEXT)) AND "
    "upper(json_extract(CAST(device AS TEXT), "
    "'$.\"dot11.device\".\"dot11.device.last_bssid\"')) = upper(devmac)))";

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

std::string columnText(sqlite3_stmt *stmt, int column) {
  const auto *text = sqlite3_column_text(stmt, column);
  return text ? std::string(reinterpret_cast<const char *>(text),
                            static_cast<std::size_t>(
                                sqlite3_column_bytes(stmt, column)))
              : std::string();
}

/// A position in degrees; a value that is no finite number is no position.
double degrees(double value) { return std::isfinite(value) ? value : 0.0; }

/// A frame of the packets table as a beacon: whether it is one, its
/// privacy bit and its BSSID (address 3) as a number. Link types: 127
/// radiotap and 192 PPI (header length in bytes 2 and 3), 105 the bare
/// 802.11 frame.
struct beacon {
  bool is = false;
  bool privacy = false;
  std::uint64_t bssid = 0;
};
beacon beaconOf(int dlt, const unsigned char *bytes, std::size_t size) {
  beacon b;
  std::size_t frame = 0;
  if (dlt == 127 || dlt == 192) {
    if (size < 4)
      return b;
    frame = static_cast<std::size_t>(bytes[2] | bytes[3] << 8);
  } else if (dlt != 105) {
    return b;
  }
  // Beacon: frame control 0x80; 24 bytes of header (address 3 at 16), 8 of
  // timestamp, 2 of interval, then the capability field.
  if (size < frame + 36 || bytes[frame] != 0x80)
    return b;
  b.is = true;
  b.privacy = (bytes[frame + 34] & 0x10) != 0;
  for (std::size_t i = 0; i < 6; ++i)
    b.bssid = b.bssid << 8 | bytes[frame + 16 + i];
  return b;
}

/// The rowids of the access points in the order of their first time. The
/// records are then read one by one by rowid: sorting whole rows would copy
/// every device's JSON into SQLite's temporary sort file and back.
bool accessPointOrder(sqlite3 *db, std::vector<std::int64_t> &order) {
  statement rows(db, std::string("SELECT rowid") + apFilter +
                         " ORDER BY first_time, rowid");
  if (!rows)
    return false;
  int step;
  while ((step = sqlite3_step(rows.get())) == SQLITE_ROW)
    order.push_back(sqlite3_column_int64(rows.get(), 0));
  return step == SQLITE_DONE;
}

} // namespace

ns1Record kismetdbNetwork::record() const {
  ns1Record r;
  r.ssid = ssid;
  r.bssid = bssid;
  r.maxSignal = signal;
  r.minNoise = noise;
  r.maxSnr = quality;
  r.flags = capabilityFlags(encrypted ? "Yes" : "No",
                            adhoc ? "ad-hoc" : "infrastructure");
  r.firstSeen = secondsToFileTime(seen[0]);
  r.lastSeen = secondsToFileTime(seen[1]);
  r.bestLat = (maxLat + minLat) / 2.0;
  r.bestLong = (maxLon + minLon) / 2.0;
  r.channel = kismetdbChannel(channel, frequencyKhz);
  return r;
}

bool macKey(std::string_view text, std::uint64_t &key) {
  if (text.size() != 17)
    return false;
  key = 0;
  for (std::size_t i = 0; i < 17; ++i) {
    const char c = text[i];
    if (i % 3 == 2) {
      if (c != ':')
        return false;
      continue;
    }
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      return false;
    key = key << 4 | static_cast<std::uint64_t>(digit);
  }
  return true;
}

namespace {

/// A kept point: one second of one access point, the strongest packet of
/// that second, chained to the access point's next point.
struct storedPoint {
  std::int64_t timeSec;
  double lat, lon, alt, spd;
  std::int32_t signal;
  std::uint32_t next;
};

constexpr std::uint32_t noPoint = 0xFFFFFFFF;

/// Every kept point, in blocks so that growing never copies what is held.
class pointStore {
public:
  std::uint32_t size() const { return size_; }
  bool full() const { return size_ == noPoint - 1; }
  storedPoint &operator[](std::uint32_t i) {
    return blocks_[i >> blockBits][i & (blockSize - 1)];
  }
  std::uint32_t add(const storedPoint &p) {
    if ((size_ & (blockSize - 1)) == 0)
      blocks_.push_back(std::make_unique<storedPoint[]>(blockSize));
    (*this)[size_] = p;
    return size_++;
  }

private:
  static constexpr unsigned blockBits = 14;
  static constexpr std::uint32_t blockSize = 1u << blockBits;
  std::vector<std::unique_ptr<storedPoint[]>> blocks_;
  std::uint32_t size_ = 0;
};

/// An access point's place in the tables below: its MAC's rank.
constexpr std::size_t noAp = static_cast<std::size_t>(-1);

} // namespace

// Memory holds the kept points and a few bytes an access point, whatever
// the number of packets: an access point's MAC as a number in a sorted
// table, the first and last of its chained points, and its privacy bit.
struct kismetdbLog::impl {
  untouchedDatabase file; // closed after the connection
  sqlite3 *db = nullptr;
  double scale = 1.0;              // 1e-5 for db_version 4
  std::int64_t apCount = 0;        // every access point, MAC or not
  std::vector<std::uint64_t> macs; // the access points, sorted
  std::vector<std::uint32_t> first, last;
  std::vector<std::int8_t> privacy; // -1 unknown, 0, 1
  std::vector<bool> adhoc;          // an IBSS network, heard by its beacons
  int dbVersion = 0;
  pointStore points;
  ~impl() { sqlite3_close(db); } // every statement is finalized by then
  std::string message() const { return db ? sqlite3_errmsg(db) : "no memory"; }

  std::size_t apOf(std::string_view mac) const {
    std::uint64_t key;
    return macKey(mac, key) ? apOf(key) : noAp;
  }
  std::size_t apOf(std::uint64_t key) const {
    const auto at = std::lower_bound(macs.begin(), macs.end(), key);
    return at != macs.end() && *at == key
               ? static_cast<std::size_t>(at - macs.begin())
               : noAp;
  }

  /// Puts an access point's chain in time order, one point a second (the
  /// strongest, the first of equals); \p scratch is reused. Returns the
  /// number of points dropped.
  std::uint32_t settle(std::size_t ap, std::vector<storedPoint> &scratch);
};

std::uint32_t kismetdbLog::impl::settle(std::size_t ap,
                                        std::vector<storedPoint> &scratch) {
  scratch.clear();
  std::vector<std::uint32_t> slots;
  for (std::uint32_t i = first[ap]; i != noPoint; i = points[i].next) {
    scratch.push_back(points[i]);
    slots.push_back(i);
  }
  std::stable_sort(scratch.begin(), scratch.end(),
                   [](const storedPoint &a, const storedPoint &b) {
                     return a.timeSec < b.timeSec;
                   });
  std::size_t kept = 0;
  for (const storedPoint &p : scratch) {
    if (kept > 0 && scratch[kept - 1].timeSec == p.timeSec) {
      if (p.signal > scratch[kept - 1].signal)
        scratch[kept - 1] = p;
    } else {
      scratch[kept++] = p;
    }
  }
  // The chain's slots take the settled points in order; the rest are
  // left out of it.
  for (std::size_t k = 0; k < kept; ++k) {
    storedPoint &slot = points[slots[k]];
    slot = scratch[k];
    slot.next = k + 1 < kept ? slots[k + 1] : noPoint;
  }
  last[ap] = slots[kept - 1];
  return static_cast<std::uint32_t>(slots.size() - kept);
}

kismetdbLog::kismetdbLog(const std::string &path)
    : impl_(std::make_unique<impl>()) {
  impl &d = *impl_;
  if (d.file.open(path, &d.db) != SQLITE_OK) {
    error_ = d.message();
    return;
  }
  statement version(d.db, "SELECT db_version FROM KISMET");
  if (version && sqlite3_step(version.get()) == SQLITE_ROW &&
      sqlite3_column_type(version.get(), 0) != SQLITE_NULL)
    d.dbVersion = sqlite3_column_int(version.get(), 0);
  if (d.dbVersion != 0 && d.dbVersion < 5)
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

bool kismetdbLog::loadPoints(std::ostream &console) {
  impl &d = *impl_;
  bool hasAdhoc = false;
  {
    // Access points whose MAC is no MAC address text have no packets.
    statement aps(d.db,
                  std::string("SELECT devmac, type <> 'Wi-Fi AP'") + apFilter);
    int step = SQLITE_ERROR;
    std::uint64_t key;
    std::vector<std::uint64_t> adhocMacs;
    while (aps && (step = sqlite3_step(aps.get())) == SQLITE_ROW) {
      ++d.apCount;
      if (macKey(columnText(aps.get(), 0), key)) {
        d.macs.push_back(key);
        if (sqlite3_column_int(aps.get(), 1) != 0)
          adhocMacs.push_back(key);
      }
    }
    if (step != SQLITE_DONE) {
      error_ = d.message();
      return false;
    }
    std::sort(d.macs.begin(), d.macs.end());
    d.macs.erase(std::unique(d.macs.begin(), d.macs.end()), d.macs.end());
    d.macs.shrink_to_fit();
    d.first.assign(d.macs.size(), noPoint);
    d.last.assign(d.macs.size(), noPoint);
    d.privacy.assign(d.macs.size(), -1);
    d.adhoc.assign(d.macs.size(), false);
    for (std::uint64_t mac : adhocMacs)
      d.adhoc[d.apOf(mac)] = true;
    hasAdhoc = !adhocMacs.empty();
  }
  std::vector<std::string> have;
  {
    statement info(d.db, "PRAGMA table_info(packets)");
    while (info && sqlite3_step(info.get()) == SQLITE_ROW)
      have.push_back(columnText(info.get(), 1));
  }
  std::vector<bool> unordered(d.macs.size());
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
    int step;
    while ((step = sqlite3_step(row)) == SQLITE_ROW) {
      const auto *text = sqlite3_column_text(row, 0);
      std::size_t ap =
          text ? d.apOf(std::string_view(
                     reinterpret_cast<const char *>(text),
                     static_cast<std::size_t>(sqlite3_column_bytes(row, 0))))
               : noAp;
      // An access point's own beacons tell its privacy bit. An ad-hoc
      // network's beacons come from its stations, with its BSSID in them:
      // they are its packets.
      if (ap == noAp ? hasAdhoc : d.privacy[ap] < 0) {
        const auto *frame =
            static_cast<const unsigned char *>(sqlite3_column_blob(row, 8));
        const beacon b = frame ? beaconOf(sqlite3_column_int(row, 7), frame,
                                          static_cast<std::size_t>(
                                              sqlite3_column_bytes(row, 8)))
                               : beacon();
        if (ap == noAp && b.is) {
          const std::size_t network = d.apOf(b.bssid);
          if (network != noAp && d.adhoc[network])
            ap = network;
        }
        if (ap != noAp && b.is)
          d.privacy[ap] = b.privacy ? 1 : 0;
      }
      if (ap == noAp)
        continue;
      storedPoint p;
      p.lat = sqlite3_column_double(row, 2) * d.scale;
      p.lon = sqlite3_column_double(row, 3) * d.scale;
      if (p.lat == 0.0 && p.lon == 0.0)
        continue; // no fix
      p.timeSec = sqlite3_column_int64(row, 1);
      p.alt = sqlite3_column_double(row, 4);
      p.spd = sqlite3_column_double(row, 5);
      p.signal = sqlite3_column_int(row, 6);
      p.next = noPoint;
      // Packets come in time order: a second already kept keeps the
      // stronger, so that memory holds points, not packets. The rare packet
      // out of order is settled below.
      if (d.last[ap] != noPoint) {
        storedPoint &previous = d.points[d.last[ap]];
        if (previous.timeSec == p.timeSec) {
          if (p.signal > previous.signal) {
            p.next = previous.next;
            previous = p;
          }
          continue;
        }
        if (p.timeSec < previous.timeSec)
          unordered[ap] = true;
      }
      if (d.points.full())
        continue;
      const std::uint32_t at = d.points.add(p);
      (d.last[ap] == noPoint ? d.first[ap] : d.points[d.last[ap]].next) = at;
      d.last[ap] = at;
    }
    if (step != SQLITE_DONE) {
      error_ = d.message();
      return false;
    }
  }
  std::uint32_t kept = d.points.size();
  std::vector<storedPoint> scratch;
  for (std::size_t ap = 0; ap < unordered.size(); ++ap)
    if (unordered[ap])
      kept -= d.settle(ap, scratch);
  for (std::uint32_t i = 0; i < kept; i += 1000) {
    console << 'o';
    console.flush();
  }
  return true;
}

std::int32_t kismetdbLog::count() const {
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(impl_->apCount, INT32_MAX));
}

bool kismetdbLog::forEach(
    const std::function<bool(const kismetdbNetwork &)> &visit) {
  impl &d = *impl_;
  std::vector<std::int64_t> order;
  statement rows(d.db, "SELECT devmac, first_time, last_time, "
                       "strongest_signal, min_lat, min_lon, max_lat, "
                       "max_lon, device FROM devices WHERE rowid = ?");
  if (!accessPointOrder(d.db, order) || !rows) {
    error_ = d.message();
    return false;
  }
  sqlite3_stmt *row = rows.get();
  kismetdbNetwork n;
  for (const std::int64_t rowid : order) {
    sqlite3_reset(row);
    sqlite3_bind_int64(row, 1, rowid);
    if (sqlite3_step(row) != SQLITE_ROW) {
      error_ = d.message();
      return false;
    }
    n.bssid = columnText(row, 0);
    n.seen[0] = sqlite3_column_int64(row, 1);
    n.seen[1] = sqlite3_column_int64(row, 2);
    const auto *device = static_cast<const char *>(sqlite3_column_blob(row, 8));
    const kismetdbFacts facts = kismetdbDeviceFacts(std::string_view(
        device ? device : "",
        device ? static_cast<std::size_t>(sqlite3_column_bytes(row, 8)) : 0));
    n.adhoc = facts.adhoc;
    n.ssid = kismetName(facts.ssid, d.dbVersion);
    if (n.ssid.empty())
      n.ssid = "<no ssid>";
    n.channel = facts.channel;
    n.frequencyKhz = facts.frequencyKhz;
    // Kismet 2025 calls a WEP access point Open: the privacy bit of its
    // beacons decides where the file still holds one.
    const std::size_t ap = d.apOf(n.bssid);
    const bool encrypted =
        ap != noAp && d.privacy[ap] >= 0 ? d.privacy[ap] == 1 : facts.encrypted;
    n.encrypted = encrypted;
    n.points.clear();
    if (ap != noAp)
      for (std::uint32_t i = d.first[ap]; i != noPoint; i = d.points[i].next) {
        const storedPoint &p = d.points[i];
        gpsPoint point;
        point.timeSec = p.timeSec;
        point.lat = p.lat;
        point.lon = p.lon;
        point.alt = p.alt;
        point.spd = p.spd;
        point.signal = p.signal;
        n.points.push_back(point);
      }
    n.signal = sqlite3_column_int(row, 3);
    n.noise = facts.noise;
    n.minLat = degrees(sqlite3_column_double(row, 4) * d.scale);
    n.minLon = degrees(sqlite3_column_double(row, 5) * d.scale);
    n.maxLat = degrees(sqlite3_column_double(row, 6) * d.scale);
    n.maxLon = degrees(sqlite3_column_double(row, 7) * d.scale);
    // Where the device has no signal or no box (2019-01 writes 0 for every
    // signal, and from 2021 on an ad-hoc network's device has neither), its
    // packets with a fix tell them.
    if (!n.points.empty()) {
      if (n.signal == 0)
        n.signal = std::max_element(n.points.begin(), n.points.end(),
                                    [](const gpsPoint &a, const gpsPoint &b) {
                                      return a.signal < b.signal;
                                    })
                       ->signal;
      if (n.minLat == 0.0 && n.minLon == 0.0 && n.maxLat == 0.0 &&
          n.maxLon == 0.0) {
        n.minLat = n.maxLat = n.points.front().lat;
        n.minLon = n.maxLon = n.points.front().lon;
        for (const gpsPoint &p : n.points) {
          n.minLat = std::min(n.minLat, p.lat);
          n.maxLat = std::max(n.maxLat, p.lat);
          n.minLon = std::min(n.minLon, p.lon);
          n.maxLon = std::max(n.maxLon, p.lon);
        }
      }
    }
    n.quality = n.signal != 0 && n.noise != 0 ? n.signal - n.noise : 0;
    if (!visit(n))
      return true;
  }
  return true;
}

namespace {

/// A .kismet database: its own packets are the track.
class kismetdbSource : public ns1Source {
public:
  explicit kismetdbSource(const std::string &path)
      : database_(path),
        unreadable_("Error: " + path + " is not a readable Kismet database: ") {
  }

  /// Empty, or the message of a file that is no readable database.
  std::string refusal() const {
    return database_.error().empty() ? "" : unreadable_ + database_.error();
  }

  std::string load(std::ostream &console) override {
    const bool loaded = database_.loadPoints(console);
    count_ = loaded ? database_.count() : 0;
    return database_.error().empty() ? ""
                                     : "\n" + unreadable_ + database_.error();
  }
  std::int32_t count() const override { return count_; }

  void forEach(const visitor &visit) override {
    read_ = database_.forEach([&](const kismetdbNetwork &n) {
      return visit(n.record(), ns1Points(n.points));
    });
  }
  std::string failure() const override {
    return read_ ? "" : unreadable_ + database_.error();
  }

private:
  kismetdbLog database_;
  std::string unreadable_;
  std::int32_t count_ = 0;
  bool read_ = true;
};

} // namespace

std::unique_ptr<ns1Source> openKismetdbSource(const std::string &logPath,
                                              const std::string & /*track*/,
                                              std::string &refusal) {
  auto source = std::make_unique<kismetdbSource>(logPath);
  refusal = source->refusal();
  if (!refusal.empty())
    return nullptr;
  return source;
}
