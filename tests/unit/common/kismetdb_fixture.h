// Small .kismet databases made with SQLite in the tests themselves, in the
// layout of a given db_version (4: integer positions times 100000 and no
// alt or speed in packets; 5 and later: degrees).
#ifndef TESTS_KISMETDB_FIXTURE_H
#define TESTS_KISMETDB_FIXTURE_H

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace kismetdbFixture {

struct device {
  std::string mac;
  long long first = 0, last = 0;
  int strongest = 0;
  double box[4] = {0, 0, 0, 0}; // min lat, min lon, max lat, max lon
  std::string json;
  std::string type = "Wi-Fi AP";
};

struct packet {
  std::string mac;
  long long second = 0;
  double lat = 0, lon = 0;
  int signal = 0;
  std::string frameHex; // empty: no frame
};

/// A device record: one SSID record in an array (or, with \p objectMap, in
/// an object keyed by checksum as before 2020), an optional probe response
/// that names a hidden SSID.
inline std::string deviceJson(const std::string &ssid, bool cloaked,
                              const std::string &crypt,
                              const std::string &channel, int typeset = 1,
                              int noise = -95, bool objectMap = false,
                              const std::string &revealed = "") {
  const std::string record =
      "{\"dot11.advertisedssid.ssid\": \"" + ssid +
      "\", \"dot11.advertisedssid.cloaked\": " + (cloaked ? "1" : "0") + "}";
  std::string json =
      "{\"kismet.device.base.crypt\": \"" + crypt +
      "\", \"kismet.device.base.channel\": \"" + channel +
      "\", \"kismet.device.base.signal\": "
      "{\"kismet.common.signal.max_noise\": " +
      std::to_string(noise) +
      "}, \"dot11.device\": {\"dot11.device.typeset\": " +
      std::to_string(typeset) + ", \"dot11.device.advertised_ssid_map\": " +
      (objectMap ? "{\"3735928559\": " + record + "}" : "[" + record + "]");
  if (!revealed.empty())
    json += ", \"dot11.device.responded_ssid_map\": [{"
            "\"dot11.advertisedssid.ssid\": \"" +
            revealed + "\", \"dot11.advertisedssid.cloaked\": 0}]";
  return json + "}}";
}

/// A radiotap beacon of \p mac whose capability field has the privacy bit
/// set or not, as hexadecimal text.
inline std::string beaconHex(const std::string &mac, bool privacy) {
  std::string address;
  for (char c : mac)
    if (c != ':')
      address += c;
  return "0000080000000000" // radiotap, 8 bytes
         "80000000"
         "ffffffffffff" +
         address + address + // beacon header
         "0000"
         "0000000000000000"
         "6400" +                     // seq, timestamp, interval
         (privacy ? "1104" : "0104"); // capability
}

inline std::string quoted(const std::string &text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'')
      out += '\'';
  }
  return out + "'";
}

/// Writes the database at \p path; false where SQLite refused. Without
/// \p packetsTable the file has no packets table; \p dropColumn leaves a
/// column of devices out.
inline bool make(const std::string &path, int version,
                 const std::vector<device> &devices,
                 const std::vector<packet> &packets, bool packetsTable = true,
                 const std::string &dropColumn = "") {
  std::remove(path.c_str());
  const bool integers = version < 5;
  const std::string real = integers ? "INT" : "REAL";
  auto position = [&](double degrees) {
    return integers ? std::to_string(std::llround(degrees * 100000))
                    : std::to_string(degrees);
  };
  std::vector<std::pair<std::string, std::string>> columns = {
      {"first_time", "INT"}, {"last_time", "INT"}, {"devkey", "TEXT"},
      {"phyname", "TEXT"},   {"devmac", "TEXT"},   {"strongest_signal", "INT"},
      {"min_lat", real},     {"min_lon", real},    {"max_lat", real},
      {"max_lon", real},     {"avg_lat", real},    {"avg_lon", real},
      {"bytes_data", "INT"}, {"type", "TEXT"},     {"device", "BLOB"}};
  std::string sql = "CREATE TABLE KISMET (kismet_version TEXT, db_version "
                    "INT, db_module TEXT); INSERT INTO KISMET VALUES "
                    "('test', " +
                    std::to_string(version) + ", 'kismetlog');";
  std::string create, names;
  for (const auto &[name, kind] : columns)
    if (name != dropColumn) {
      create += (create.empty() ? "" : ", ") + name + " " + kind;
      names += (names.empty() ? "" : ", ") + name;
    }
  sql += "CREATE TABLE devices (" + create + ");";
  for (const device &d : devices) {
    const std::string values[] = {std::to_string(d.first),
                                  std::to_string(d.last),
                                  "'0'",
                                  "'IEEE802.11'",
                                  quoted(d.mac),
                                  std::to_string(d.strongest),
                                  position(d.box[0]),
                                  position(d.box[1]),
                                  position(d.box[2]),
                                  position(d.box[3]),
                                  position(d.box[0]),
                                  position(d.box[1]),
                                  "0",
                                  quoted(d.type),
                                  "CAST(" + quoted(d.json) + " AS BLOB)"};
    std::string row;
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (columns[i].first != dropColumn)
        row += (row.empty() ? "" : ", ") + values[i];
    sql += "INSERT INTO devices (" + names + ") VALUES (" + row + ");";
  }
  if (packetsTable) {
    sql += "CREATE TABLE packets (ts_sec INT, ts_usec INT, phyname TEXT, "
           "sourcemac TEXT, destmac TEXT, transmac TEXT, frequency REAL, "
           "devkey TEXT, lat " +
           real + ", lon " + real + (integers ? "" : ", alt REAL, speed REAL") +
           ", signal INT, dlt INT, packet BLOB);";
    for (const packet &p : packets)
      sql += "INSERT INTO packets (ts_sec, ts_usec, phyname, sourcemac, "
             "transmac, devkey, lat, lon, signal, dlt, packet) VALUES (" +
             std::to_string(p.second) + ", 0, 'IEEE802.11', " + quoted(p.mac) +
             ", '00:00:00:00:00:00', '0', " + position(p.lat) + ", " +
             position(p.lon) + ", " + std::to_string(p.signal) + ", 127, " +
             (p.frameHex.empty() ? "NULL" : "X'" + p.frameHex + "'") + ");";
  }
  sqlite3 *db = nullptr;
  bool done =
      sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
      sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return done;
}

} // namespace kismetdbFixture

#endif
