// Kismet .kismet databases (kismetdb, SQLite, Kismet 2018-08 on).
//
//   KISMET   (kismet_version, db_version, db_module)        one row
//   devices  (first_time, last_time, devkey, phyname, devmac,
//             strongest_signal, min_lat, min_lon, max_lat, max_lon, avg_lat,
//             avg_lon, bytes_data, type, device)           one row a device
//   packets  (ts_sec, ts_usec, phyname, sourcemac, destmac, transmac,
//             frequency, devkey, lat, lon, alt, speed, heading, packet_len,
//             signal, datasource, dlt, packet, ...)         one row a frame
// Times are seconds since 1970 (the packets' capture time), positions
// degrees (times 100000, as integers, in db_version 4), all 0 without a fix.
// An access point is a devices row of phyname IEEE802.11 and type
// "Wi-Fi AP"; its packets are those whose sourcemac is its devmac. The
// device column holds the device record as JSON. Kismet adds columns from
// version to version and never changes an old file, so columns are named.
#include "kismetdb.h"
#include "scan.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <random>
#include <system_error>
#include <vector>

namespace {

const char *const dayNames[] = {"Thu", "Fri", "Sat", "Sun",
                                "Mon", "Tue", "Wed"}; // 1970-01-01: Thursday
const char *const monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

/// The civil date of a count of days since 1970-01-01.
void civilDate(std::int64_t days, std::int64_t &year, int &month, int &day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear =
      dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shifted = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
  month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
  year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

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

/// A statement that finalizes itself.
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

/// The names of a table's columns; empty when there is no such table.
std::vector<std::string> columnsOf(sqlite3 *db, const std::string &table) {
  std::vector<std::string> names;
  statement info(db, "PRAGMA table_info(" + table + ")");
  if (info)
    while (sqlite3_step(info.get()) == SQLITE_ROW)
      names.push_back(columnText(info.get(), 1));
  return names;
}

/// What a frame of the packets table tells as a beacon: whether it is one,
/// its privacy bit and its BSSID (address 3) as a number. \p dlt is the
/// capture's link type: 127 radiotap and 192 PPI (a header whose length
/// stands in bytes 2 and 3), 105 the bare 802.11 frame.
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
  // Frame control 0x80 (management, beacon); header 24 bytes with address 3
  // at 16, timestamp 8, interval 2, then the capability field.
  if (size < frame + 36 || bytes[frame] != 0x80)
    return b;
  b.is = true;
  b.privacy = (bytes[frame + 34] & 0x10) != 0;
  for (std::size_t i = 0; i < 6; ++i)
    b.bssid = b.bssid << 8 | bytes[frame + 16 + i];
  return b;
}

} // namespace

bool macKey(std::string_view text, std::uint64_t &key) {
  if (text.size() != 17)
    return false;
  key = 0;
  for (std::size_t i = 0; i < 17; ++i) {
    if (i % 3 == 2) {
      if (text[i] != ':')
        return false;
      continue;
    }
    const char c = text[i];
    if (!std::isxdigit(static_cast<unsigned char>(c)))
      return false;
    key = key << 4 | static_cast<std::uint64_t>(common::getHexChar(c));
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
constexpr std::size_t noAp = static_cast<std::size_t>(-1);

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

// The '+' keeps SQLite from the (phyname, devmac) index: through it, every
// row is a seek into the table in MAC order, rereading its pages again and
// again, where a scan reads each page once.
// An ad-hoc (IBSS) network is a device of type "Wi-Fi Adhoc" (2019-01) or
// "Wi-Fi Ad-Hoc" whose last BSSID is its own MAC; its stations, of the same
// type, name the network's BSSID instead.
constexpr const char *apFilter =
    " FROM devices WHERE +phyname = 'IEEE802.11' AND (type = 'Wi-Fi AP' OR "
    "(type IN ('Wi-Fi Adhoc', 'Wi-Fi Ad-Hoc') AND "
    "json_valid(CAST(device AS TEXT)) AND "
    "upper(json_extract(CAST(device AS TEXT), "
    "'$.\"dot11.device\".\"dot11.device.last_bssid\"')) = upper(devmac)))";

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

struct kismetdbReader::impl {
  untouchedDatabase file; // closed after the connection
  sqlite3 *db = nullptr;
  double positionScale = 1.0;         // 1e-5 for db_version 4
  std::unique_ptr<statement> devices; // one access point by its rowid
  std::vector<std::int64_t> order;    // the rowids, read at the first
  bool ordered = false;
  std::size_t nextRow = 0;
  std::int32_t number = 0;
  // Memory holds the kept points and a few bytes an access point, whatever
  // the number of packets: an access point's MAC as a number in a sorted
  // table, the first and last of its chained points, and its privacy bit.
  std::vector<std::uint64_t> macs;
  std::vector<std::uint32_t> first, last;
  std::vector<std::int8_t> privacy; // -1 unknown, 0, 1
  std::vector<bool> adhoc;          // an IBSS network, heard by its beacons
  pointStore points;
  std::vector<kisgps> current; // the points of the record last read
  int dbVersion = 0;

  ~impl() {
    devices.reset(); // a connection closes once its statements are gone
    sqlite3_close(db);
  }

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
  /// strongest, the first of equals).
  void settle(std::size_t ap);
};

void kismetdbReader::impl::settle(std::size_t ap) {
  std::vector<storedPoint> chain;
  std::vector<std::uint32_t> slots;
  for (std::uint32_t i = first[ap]; i != noPoint; i = points[i].next) {
    chain.push_back(points[i]);
    slots.push_back(i);
  }
  std::stable_sort(chain.begin(), chain.end(),
                   [](const storedPoint &a, const storedPoint &b) {
                     return a.timeSec < b.timeSec;
                   });
  std::size_t kept = 0;
  for (const storedPoint &p : chain) {
    if (kept > 0 && chain[kept - 1].timeSec == p.timeSec) {
      if (p.signal > chain[kept - 1].signal)
        chain[kept - 1] = p;
    } else {
      chain[kept++] = p;
    }
  }
  // The chain's first slots take the settled points in order.
  for (std::size_t k = 0; k < kept; ++k) {
    storedPoint &slot = points[slots[k]];
    slot = chain[k];
    slot.next = k + 1 < kept ? slots[k + 1] : noPoint;
  }
  last[ap] = slots[kept - 1];
}

kismetdbReader::kismetdbReader(const std::string &path)
    : impl_(std::make_unique<impl>()) {
  impl &d = *impl_;
  if (d.file.open(path, &d.db) != SQLITE_OK) {
    error_ = d.message();
    return;
  }
  {
    // db_version 4 kept positions as integers, degrees times 100000.
    statement version(d.db, "SELECT db_version FROM KISMET");
    if (version && sqlite3_step(version.get()) == SQLITE_ROW &&
        sqlite3_column_type(version.get(), 0) != SQLITE_NULL)
      d.dbVersion = sqlite3_column_int(version.get(), 0);
    if (d.dbVersion != 0 && d.dbVersion < 5)
      d.positionScale = 1e-5;
  }
  d.devices = std::make_unique<statement>(
      d.db, std::string("SELECT devmac, first_time, last_time, "
                        "strongest_signal, min_lat, min_lon, max_lat, "
                        "max_lon, device FROM devices WHERE rowid = ?"));
  if (!*d.devices)
    error_ = d.message();
}

kismetdbReader::~kismetdbReader() = default;

std::string kismetdbReader::failure() const {
  return ok() ? "" : "*ERROR = UNREADABLE KISMET DATABASE: " + error_;
}

std::unique_ptr<logReader> openKismetDatabase(const std::string &path,
                                              const logKind & /*kind*/,
                                              const gpsGroups & /*track*/,
                                              std::string &refusal) {
  // The database is checked, and its points loaded as the track, before
  // anything is written.
  auto database = std::make_unique<kismetdbReader>(path);
  if (database->ok())
    database->loadPoints();
  if (!database->ok()) {
    refusal = database->failure();
    return nullptr;
  }
  return database;
}

std::string kismetDatabaseDate(const std::string &path) {
  return kismetdbReader(path).surveyDate();
}

std::string kismetdbReader::surveyDate() {
  statement first(impl_->db, std::string("SELECT min(first_time)") + apFilter);
  if (!first || sqlite3_step(first.get()) != SQLITE_ROW ||
      sqlite3_column_type(first.get(), 0) == SQLITE_NULL)
    return "0000-00-00";
  std::int64_t year = 0;
  int month = 0, day = 0;
  civilDate(floorDiv(sqlite3_column_int64(first.get(), 0), 86400), year, month,
            day);
  char text[32];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d",
                static_cast<long long>(year), month, day);
  return text;
}

bool kismetdbReader::loadPoints() {
  impl &d = *impl_;
  bool hasAdhoc = false;
  {
    // An access point whose MAC is no MAC address text has no packets.
    statement aps(d.db,
                  std::string("SELECT devmac, type <> 'Wi-Fi AP'") + apFilter);
    if (!aps) {
      error_ = d.message();
      return false;
    }
    int step;
    std::uint64_t key;
    std::vector<std::uint64_t> adhocMacs;
    while ((step = sqlite3_step(aps.get())) == SQLITE_ROW)
      if (macKey(columnText(aps.get(), 0), key)) {
        d.macs.push_back(key);
        if (sqlite3_column_int(aps.get(), 1) != 0)
          adhocMacs.push_back(key);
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
  // A file without packets (stripped) has no points. Columns that older
  // versions lack read as 0.
  const std::vector<std::string> have = columnsOf(d.db, "packets");
  if (have.empty())
    return true;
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
  std::vector<bool> unordered(d.macs.size());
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
      const beacon b =
          frame
              ? beaconOf(sqlite3_column_int(row, 7), frame,
                         static_cast<std::size_t>(sqlite3_column_bytes(row, 8)))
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
    p.lat = sqlite3_column_double(row, 2) * d.positionScale;
    p.lon = sqlite3_column_double(row, 3) * d.positionScale;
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
  for (std::size_t ap = 0; ap < unordered.size(); ++ap)
    if (unordered[ap])
      d.settle(ap);
  return true;
}

bool kismetdbReader::hasPoints() const { return impl_->points.size() > 0; }

const std::vector<kisgps> &kismetdbReader::points() const {
  return impl_->current;
}

bool kismetdbReader::next(kismet &rec) {
  impl &d = *impl_;
  if (!ok())
    return false;
  if (!d.ordered) {
    d.ordered = true;
    if (!accessPointOrder(d.db, d.order)) {
      error_ = d.message();
      return false;
    }
  }
  if (d.nextRow == d.order.size())
    return false;
  sqlite3_stmt *row = d.devices->get();
  sqlite3_reset(row);
  sqlite3_bind_int64(row, 1, d.order[d.nextRow++]);
  if (sqlite3_step(row) != SQLITE_ROW) {
    error_ = d.message();
    return false;
  }
  rec = kismet();
  rec.valid = true;
  rec.number = ++d.number;
  rec.bssid = columnText(row, 0);
  if (rec.bssid.size() != 17)
    rec.valid = false;
  setKismetTime(sqlite3_column_int64(row, 1), rec.firstDay, rec.firstMonth,
                rec.firstDate, rec.firstHour, rec.firstMin, rec.firstSec,
                rec.firstYear);
  setKismetTime(sqlite3_column_int64(row, 2), rec.lastDay, rec.lastMonth,
                rec.lastDate, rec.lastHour, rec.lastMin, rec.lastSec,
                rec.lastYear);
  rec.minLat = sqlite3_column_double(row, 4) * d.positionScale;
  rec.minLon = sqlite3_column_double(row, 5) * d.positionScale;
  rec.maxLat = sqlite3_column_double(row, 6) * d.positionScale;
  rec.maxLon = sqlite3_column_double(row, 7) * d.positionScale;

  const auto *json = static_cast<const char *>(sqlite3_column_blob(row, 8));
  const kismetdbFacts facts = kismetdbDeviceFacts(std::string_view(
      json ? json : "",
      json ? static_cast<std::size_t>(sqlite3_column_bytes(row, 8)) : 0));
  rec.type = facts.adhoc ? "ad-hoc" : "infrastructure";
  rec.ssid = kismetName(facts.ssid, d.dbVersion);
  if (rec.ssid.empty())
    rec.ssid = "<no ssid>";
  rec.info = "None";
  rec.channel = facts.channel;
  rec.band = facts.band;
  if (rec.channel < 1)
    rec.valid = false; // a channel Kismet never learned
  // Kismet 2025 no longer calls a WEP access point anything but Open: the
  // privacy bit of its beacons decides where the file still holds one.
  const std::size_t ap = d.apOf(rec.bssid);
  const bool encrypted =
      ap != noAp && d.privacy[ap] >= 0 ? d.privacy[ap] == 1 : facts.encrypted;
  rec.wep = encrypted ? "Yes" : "No";
  rec.bestSignal = sqlite3_column_int(row, 3);
  rec.bestNoise = facts.noise;
  d.current.clear();
  if (ap != noAp)
    for (std::uint32_t i = d.first[ap]; i != noPoint; i = d.points[i].next) {
      const storedPoint &p = d.points[i];
      kisgps point;
      point.timeSec = static_cast<std::int32_t>(
          std::clamp<std::int64_t>(p.timeSec, INT32_MIN, INT32_MAX));
      point.lat = p.lat;
      point.lon = p.lon;
      point.alt = p.alt;
      point.spd = p.spd;
      point.signal = p.signal;
      d.current.push_back(point);
    }
  // Where the device has no signal or no box (2019-01 writes 0 for every
  // signal, and from 2021 on an ad-hoc network's device has neither), its
  // packets with a fix tell them.
  if (!d.current.empty()) {
    if (rec.bestSignal == 0)
      rec.bestSignal = std::max_element(d.current.begin(), d.current.end(),
                                        [](const kisgps &a, const kisgps &b) {
                                          return a.signal < b.signal;
                                        })
                           ->signal;
    if (rec.minLat == 0.0 && rec.minLon == 0.0 && rec.maxLat == 0.0 &&
        rec.maxLon == 0.0) {
      rec.minLat = rec.maxLat = d.current.front().lat;
      rec.minLon = rec.maxLon = d.current.front().lon;
      for (const kisgps &p : d.current) {
        rec.minLat = std::min(rec.minLat, p.lat);
        rec.maxLat = std::max(rec.maxLat, p.lat);
        rec.minLon = std::min(rec.minLon, p.lon);
        rec.maxLon = std::max(rec.maxLon, p.lon);
      }
    }
  }
  rec.bestQuality = rec.bestSignal != 0 && rec.bestNoise != 0
                        ? rec.bestSignal - rec.bestNoise
                        : 0;
  return true;
}

void setKismetTime(std::int64_t seconds, std::string &day, std::string &month,
                   std::int32_t &date, std::int32_t &hour, std::int32_t &min,
                   std::int32_t &sec, std::int32_t &year) {
  const std::int64_t days = floorDiv(seconds, 86400);
  const std::int64_t inDay = seconds - days * 86400;
  std::int64_t y = 0;
  int m = 0, d = 0;
  civilDate(days, y, m, d);
  day = dayNames[((days % 7) + 7) % 7];
  month = monthNames[m - 1];
  date = d;
  hour = static_cast<std::int32_t>(inDay / 3600);
  min = static_cast<std::int32_t>(inDay / 60 % 60);
  sec = static_cast<std::int32_t>(inDay % 60);
  year = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(y, INT32_MIN, INT32_MAX));
}
