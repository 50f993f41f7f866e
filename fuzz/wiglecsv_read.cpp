// The WiGLE CSV reader of brantle or corvane (CORVANE) on any bytes: the
// same bytes give the same networks, read plain or gzip'd; every network has
// an upper-case MAC of its own; its points are fixes inside its box, a
// network without one has no box; and its signal is its points' strongest
// reading where they have one.
#include "fuzz_support.h"
#ifdef CORVANE
#include "corvane.h"
using wiglecsvRead = wiglecsvLog;
// POINT_VECTOR names the point type that points() fills in each build.
#define POINT_VECTOR std::vector<gpsPoint>
#else
#include "input.h"
#include "wiglecsv.h"
using wiglecsvRead = wiglecsvContent;
#define POINT_VECTOR std::vector<kisgps>
#endif

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

namespace {

// Window bits of 15 + 16 make deflate write a gzip wrapper. The output buffer is deflateBound plus
// 32 bytes, so a single Z_FINISH call can hold the whole stream, and it is then cut down to
// total_out.
std::string gzipped(std::string_view bytes) {
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8,
               Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())) + 32,
                  '\0');
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef *>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Besides the read-level fields, networks are compared in order by their own fields and by point
// count only; neither their boxes nor their point coordinates are compared.
bool sameNetworks(const wiglecsvRead &a, const wiglecsvRead &b) {
  if (a.networks.size() != b.networks.size() || a.missing != b.missing ||
      a.damageLine != b.damageLine)
    return false;
  for (std::size_t i = 0; i < a.networks.size(); ++i) {
    const auto &x = a.networks[i], &y = b.networks[i];
    if (x.bssid != y.bssid || x.ssid != y.ssid || x.signal != y.signal ||
        a.pointCount(i) != b.pointCount(i) || x.encrypted != y.encrypted ||
        x.adhoc != y.adhoc || x.seen[0] != y.seen[0] || x.seen[1] != y.seen[1])
      return false;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  // Two separate streams over the same bytes make each read start from the beginning, so the
  // comparison tests that reading gives the same result every time.
  std::istringstream first(bytes), second(bytes);
  const wiglecsvRead log = readWiglecsv(first);
  fuzzing::require(sameNetworks(log, readWiglecsv(second)),
                   "the same networks from the same bytes");

  const std::string gz = fuzzing::pathOf("survey.wiglecsv.gz");
  fuzzing::writeFile(gz, gzipped(bytes));
  inputFile compressed(gz);
  // The compressed copy is read through inputFile, and it must give the same networks as the plain
  // bytes without a read failure.
  const wiglecsvRead unpacked = readWiglecsv(compressed);
  fuzzing::require(!unpacked.readFailed && sameNetworks(log, unpacked),
                   "the same networks read through gzip");

  std::set<std::string> macs;
  POINT_VECTOR points;
  for (std::size_t i = 0; i < log.networks.size(); ++i) {
    const auto &n = log.networks[i];
    log.points(i, points);
    fuzzing::require(
        !n.bssid.empty() &&
            std::none_of(n.bssid.begin(), n.bssid.end(),
                         [](char c) { return c >= 'a' && c <= 'z'; }),
        "an upper-case MAC");
    // insert().second is false when the MAC was already seen, so a repeated BSSID fails here.
    fuzzing::require(macs.insert(n.bssid).second, "a MAC of its own");
    std::int32_t strongest = 0;
    for (const auto &p : points) {
      fuzzing::require(std::isfinite(p.lat) && std::isfinite(p.lon) &&
                           !(p.lat == 0.0 && p.lon == 0.0),
                       "points are fixes");
      fuzzing::require(p.lat >= n.minLat && p.lat <= n.maxLat &&
                           p.lon >= n.minLon && p.lon <= n.maxLon,
                       "points inside the box");
      // Zero counts as no reading. For point signals 0, -80 and -60, strongest goes 0, -80, -60.
      if (p.signal != 0 && (strongest == 0 || p.signal > strongest))
        strongest = p.signal;
    }
    // A network with no points must have an all-zero box.
    if (points.empty())
      fuzzing::require(n.minLat == 0.0 && n.maxLat == 0.0 && n.minLon == 0.0 &&
                           n.maxLon == 0.0,
                       "no box without a point");
    if (strongest != 0)
      fuzzing::require(n.signal == strongest, "the points' strongest signal");
  }
  return 0;
}
