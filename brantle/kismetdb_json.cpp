// The JSON record of a device in a .kismet database:
//   { "kismet.device.base.macaddr": "00:0C:41:00:00:A1",
//     "kismet.device.base.crypt": "WPA2 WPA2-PSK AES-CCMP",   or "Open"
//     "kismet.device.base.channel": "6",                      a string
//     "kismet.device.base.signal": { "kismet.common.signal.max_noise": -95,
//                                    ... },
//     "dot11.device": {
//       "dot11.device.typeset": 1,                  bit 1: ad-hoc (IBSS)
//       "dot11.device.advertised_ssid_map": [       an object keyed by
//         { "dot11.advertisedssid.ssid": "",        checksum before 2020
//           "dot11.advertisedssid.cloaked": 1, ... } ],
//       "dot11.device.responded_ssid_map": [ ... ], probe responses
//       "dot11.device.last_beaconed_ssid": "..."    before 2019-12
//     }, ... }
// A record runs to 13 kB, most of it histories that no fact comes from, so
// it is read as a stream of parser events and only the facts are kept. A
// name that an object holds twice counts with its last value, in the place
// of its first.
#include "kismetdb.h"
#include "numbers.h"
#include "scan.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace {

using json = nlohmann::json;

/// An SSID record as far as a fact needs it.
struct ssidRecord {
  bool cloaked = false;
  bool probeResponse = false; // a name that a probe response revealed
  std::string ssid;
};

/// The records of a map, in order; an object's records are keyed.
struct ssidMap {
  std::vector<std::string> keys; // for a map that is an object
  std::vector<ssidRecord> records;
  std::vector<bool> isRecord; // an element that is an object
};

/// A value a fact is taken from: a string, an integer or anything else.
struct scalar {
  enum { none, text, integer, real } kind = none;
  std::string string;
  std::int64_t number = 0;
  double fraction = 0.0; // a real's value
};

class factsReader : public nlohmann::json_sax<json> {
public:
  // The roles of the containers open along the path.
  enum role {
    other,
    top,
    signal,
    dot11,
    advertised,
    responded,
    advertisedRecord,
    respondedRecord,
  };

  scalar crypt, channel, frequency, noise, typeset, lastBeaconed;
  bool dot11IsObject = false;
  bool signalIsObject = false;
  ssidMap maps[2];             // advertised, responded
  bool mapIsContainer[2] = {}; // an array or an object

  bool null() override { return value(scalar{}); }
  bool boolean(bool on) override {
    scalar v;
    v.kind = scalar::integer; // counts only where a flag is read
    v.number = on ? 1 : 0;
    isBoolean_ = true;
    const bool ok = value(v);
    isBoolean_ = false;
    return ok;
  }
  bool number_integer(number_integer_t n) override {
    scalar v;
    v.kind = scalar::integer;
    v.number = n;
    return value(v);
  }
  bool number_unsigned(number_unsigned_t n) override {
    scalar v;
    v.kind = scalar::integer;
    v.number = static_cast<std::int64_t>(n);
    return value(v);
  }
  bool number_float(number_float_t n, const string_t &) override {
    scalar v;
    v.kind = scalar::real; // a frequency, from 2019 to 2020
    v.fraction = n;
    return value(v);
  }
  bool string(string_t &text) override {
    scalar v;
    v.kind = scalar::text;
    v.string = std::move(text);
    return value(v);
  }
  bool binary(binary_t &) override { return value(scalar{}); }
  bool start_object(std::size_t) override { return open(true); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t &name) override {
    frames_.back().key = std::move(name);
    return true;
  }
  bool parse_error(std::size_t, const std::string &,
                   const nlohmann::detail::exception &) override {
    return false;
  }

private:
  struct frame {
    role what;
    bool object;
    std::string key;
    std::size_t element = 0; // of the map a record belongs to
  };

  /// The role of a value at the current place, and the map it is in.
  role roleHere(int &map) const {
    map = -1;
    if (frames_.empty())
      return top;
    const frame &f = frames_.back();
    switch (f.what) {
    case top:
      if (f.key == "kismet.device.base.signal")
        return signal;
      if (f.key == "dot11.device")
        return dot11;
      return other;
    case dot11:
      if (f.key == "dot11.device.advertised_ssid_map")
        return advertised;
      if (f.key == "dot11.device.responded_ssid_map")
        return responded;
      return other;
    case advertised:
      map = 0;
      return advertisedRecord;
    case responded:
      map = 1;
      return respondedRecord;
    default:
      return other;
    }
  }

  /// The element of map \p m that the value at the current place is: a new
  /// one, or for a name an object map already holds, that one.
  std::size_t element(int m) {
    ssidMap &map = maps[m];
    const frame &f = frames_.back();
    if (f.object) {
      const auto at = std::find(map.keys.begin(), map.keys.end(), f.key);
      if (at != map.keys.end())
        return static_cast<std::size_t>(at - map.keys.begin());
      map.keys.push_back(f.key);
    }
    map.records.emplace_back();
    map.isRecord.push_back(false);
    return map.records.size() - 1;
  }

  bool open(bool object) {
    int m = -1;
    const role what = roleHere(m);
    frame f{other, object, {}, 0};
    if (frames_.empty()) {
      f.what = object ? top : other;
      topIsObject_ = object;
    } else if (what == signal || what == dot11) {
      // A new value of the name: the facts of the old one go.
      if (what == signal) {
        signalIsObject = object;
        noise = scalar{};
      } else {
        dot11IsObject = object;
        typeset = lastBeaconed = scalar{};
        for (int i = 0; i < 2; ++i) {
          maps[i] = ssidMap{};
          mapIsContainer[i] = false;
        }
      }
      f.what = object ? what : other;
    } else if (what == advertised || what == responded) {
      const int i = what == advertised ? 0 : 1;
      maps[i] = ssidMap{};
      mapIsContainer[i] = true;
      f.what = what;
    } else if (what == advertisedRecord || what == respondedRecord) {
      f.element = element(m);
      maps[m].records[f.element] = ssidRecord{};
      maps[m].isRecord[f.element] = object;
      f.what = object ? what : other;
    } else {
      assign(scalar{});
    }
    frames_.push_back(std::move(f));
    return true;
  }

  bool close() {
    frames_.pop_back();
    return true;
  }

  bool value(const scalar &v) {
    if (frames_.empty())
      return true; // a document that is no object
    int m = -1;
    const role what = roleHere(m);
    if (what == signal) {
      signalIsObject = false;
      noise = scalar{};
    } else if (what == dot11) {
      dot11IsObject = false;
      typeset = lastBeaconed = scalar{};
      for (int i = 0; i < 2; ++i) {
        maps[i] = ssidMap{};
        mapIsContainer[i] = false;
      }
    } else if (what == advertised || what == responded) {
      const int i = what == advertised ? 0 : 1;
      maps[i] = ssidMap{};
      mapIsContainer[i] = false;
    } else if (what == advertisedRecord || what == respondedRecord) {
      const std::size_t e = element(m);
      maps[m].records[e] = ssidRecord{};
      maps[m].isRecord[e] = false;
    } else {
      assign(v);
    }
    return true;
  }

  /// A value under a name that a fact is taken from; a container there is
  /// no string and no integer.
  void assign(const scalar &v) {
    const frame &f = frames_.back();
    if (f.what == top) {
      if (f.key == "kismet.device.base.crypt")
        crypt = v;
      else if (f.key == "kismet.device.base.channel")
        channel = v;
      else if (f.key == "kismet.device.base.frequency")
        frequency = v;
    } else if (f.what == signal) {
      if (f.key == "kismet.common.signal.max_noise")
        noise = isBoolean_ ? scalar{} : v;
    } else if (f.what == dot11) {
      if (f.key == "dot11.device.typeset")
        typeset = isBoolean_ ? scalar{} : v;
      else if (f.key == "dot11.device.last_beaconed_ssid")
        lastBeaconed = v;
    } else if (f.what == advertisedRecord || f.what == respondedRecord) {
      ssidRecord &r =
          maps[f.what == advertisedRecord ? 0 : 1].records[f.element];
      if (f.key == "dot11.advertisedssid.cloaked")
        r.cloaked = v.kind == scalar::integer && v.number != 0;
      else if (f.key == "dot11.advertisedssid.probe_response")
        r.probeResponse = v.kind == scalar::integer && v.number != 0;
      else if (f.key == "dot11.advertisedssid.ssid")
        r.ssid = v.kind == scalar::text ? v.string : std::string();
    }
  }

  std::vector<frame> frames_;
  bool topIsObject_ = false;
  bool isBoolean_ = false;

public:
  bool topIsObject() const { return topIsObject_; }
};

std::string textOf(const scalar &v) {
  return v.kind == scalar::text ? v.string : std::string();
}

/// The name of a record of a map: empty where it is cloaked.
std::string nameOf(const ssidRecord &r) { return r.cloaked ? "" : r.ssid; }

} // namespace

kismetdbFacts kismetdbDeviceFacts(std::string_view text) {
  kismetdbFacts facts;
  factsReader reader;
  if (!json::sax_parse(text.begin(), text.end(), &reader) ||
      !reader.topIsObject())
    return facts;

  const std::string crypt = textOf(reader.crypt);
  facts.encrypted = !crypt.empty() && crypt != "Open" && crypt != "None";
  const double frequencyKhz = reader.frequency.kind == scalar::integer
                                  ? static_cast<double>(reader.frequency.number)
                              : reader.frequency.kind == scalar::real
                                  ? reader.frequency.fraction
                                  : 0.0;
  kismetdbChannel(textOf(reader.channel), frequencyKhz, facts.channel,
                  facts.band);
  if (reader.signalIsObject && reader.noise.kind == scalar::integer)
    facts.noise = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(reader.noise.number, INT32_MIN, INT32_MAX));
  if (!reader.dot11IsObject)
    return facts;
  facts.adhoc = reader.typeset.kind == scalar::integer &&
                (reader.typeset.number & 2) != 0;
  // The first advertised SSID; a hidden one takes the name that a probe
  // response revealed.
  auto firstRecord = [&](int m) -> const ssidRecord * {
    for (std::size_t i = 0; i < reader.maps[m].records.size(); ++i)
      if (reader.maps[m].isRecord[i])
        return &reader.maps[m].records[i];
    return nullptr;
  };
  const ssidRecord *advertised = firstRecord(0);
  facts.ssid = advertised ? nameOf(*advertised) : textOf(reader.lastBeaconed);
  // The revealed name: a record of the responded map (2019-12 on), or
  // before it a record of the advertised map marked as a probe response.
  auto revealed = [&](int m, bool probeResponsesOnly) {
    const ssidMap &map = reader.maps[m];
    for (std::size_t i = 0; i < map.records.size() && facts.ssid.empty(); ++i)
      if (map.isRecord[i] &&
          (!probeResponsesOnly || map.records[i].probeResponse))
        facts.ssid = nameOf(map.records[i]);
  };
  revealed(1, false);
  revealed(0, true);
  return facts;
}

std::string kismetName(std::string_view text, int dbVersion) {
  auto octal = [](char c, char highest) { return c >= '0' && c <= highest; };
  // An octal digit given as its decimal character code, "48" to "55".
  auto coded = [](std::string_view pair, char highest) {
    if (pair.size() != 2 || pair[0] < '0' || pair[0] > '9' || pair[1] < '0' ||
        pair[1] > '9')
      return false;
    const int code = (pair[0] - '0') * 10 + (pair[1] - '0');
    return code >= '0' && code <= highest;
  };
  auto codedDigit = [](std::string_view pair) {
    return (pair[0] - '0') * 10 + (pair[1] - '0') - '0';
  };
  std::string name;
  name.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view rest = text.substr(i + 1);
    if (text[i] != '\\' || rest.empty()) {
      name += text[i];
      continue;
    }
    if (dbVersion >= 8) {
      // 2023 on: a quote and a backslash get a backslash in front; every
      // other byte stands as it is.
      if (rest[0] == '"' || rest[0] == '\\') {
        name += rest[0];
        ++i;
        continue;
      }
    } else {
      // 2021: a backslash is doubled.
      if (dbVersion == 7 && rest[0] == '\\') {
        name += '\\';
        ++i;
        continue;
      }
      // Up to 2021 a byte that is no printable ASCII is a backslash and
      // three octal digits; 2019-09 gives each digit as its decimal
      // character code ("\514851" for "\303").
      if (rest.size() >= 3 && octal(rest[0], '3') && octal(rest[1], '7') &&
          octal(rest[2], '7')) {
        name += static_cast<char>((rest[0] - '0') * 64 + (rest[1] - '0') * 8 +
                                  (rest[2] - '0'));
        i += 3;
        continue;
      }
      if (rest.size() >= 6 && coded(rest.substr(0, 2), '3') &&
          coded(rest.substr(2, 2), '7') && coded(rest.substr(4, 2), '7')) {
        name += static_cast<char>(codedDigit(rest.substr(0, 2)) * 64 +
                                  codedDigit(rest.substr(2, 2)) * 8 +
                                  codedDigit(rest.substr(4, 2)));
        i += 6;
        continue;
      }
    }
    name += '\\';
  }
  return name;
}
