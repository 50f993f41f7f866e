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
// A record runs to 13 kB, most of it histories that no fact comes from. It
// is parsed whole by simdjson, which checks the whole text (a damaged record
// gives no facts), at a gigabyte a second, and only the names that a fact
// comes from are looked at. A name that an object holds twice counts with
// its last value, in the place of its first.
#include "kismetdb.h"
#include "numbers.h"
#include "scan.h"

#include <simdjson.h>

#include <algorithm>
#include <vector>

namespace {

using element = simdjson::dom::element;

/// An SSID record as far as a fact needs it.
struct ssidRecord {
  bool cloaked = false;
  bool probeResponse = false; // a name that a probe response revealed
  std::string ssid;
};

/// The records of a map, in order; an object's records are keyed.
struct ssidMap {
  std::vector<std::string_view> keys; // for a map that is an object
  std::vector<ssidRecord> records;
  std::vector<bool> isRecord; // an element that is an object
};

/// A value a fact is taken from: a string, an integer (a boolean counts as
/// 1 or 0 where a flag is read), a real or anything else.
struct scalar {
  enum { none, text, integer, real } kind = none;
  std::string_view string;
  std::int64_t number = 0;
  double fraction = 0.0; // a real's value: a frequency, from 2019 to 2020
  bool boolean = false;
};

scalar scalarOf(element value) {
  scalar v;
  switch (value.type()) {
  case simdjson::dom::element_type::STRING:
    v.kind = scalar::text;
    v.string = value.get_string().value_unsafe();
    break;
  case simdjson::dom::element_type::INT64:
    v.kind = scalar::integer;
    v.number = value.get_int64().value_unsafe();
    break;
  case simdjson::dom::element_type::UINT64:
    v.kind = scalar::integer;
    v.number = static_cast<std::int64_t>(value.get_uint64().value_unsafe());
    break;
  case simdjson::dom::element_type::DOUBLE:
    v.kind = scalar::real;
    v.fraction = value.get_double().value_unsafe();
    break;
  case simdjson::dom::element_type::BOOL:
    v.kind = scalar::integer;
    v.number = value.get_bool().value_unsafe() ? 1 : 0;
    v.boolean = true;
    break;
  default: // null, an array, an object
    break;
  }
  return v;
}

/// A number where one is read: booleans are none.
scalar numberOf(element value) {
  scalar v = scalarOf(value);
  return v.boolean ? scalar{} : v;
}

/// What the record tells, read from its parsed document: only the names
/// that a fact comes from are looked at.
struct deviceRecord {
  scalar crypt, channel, frequency, noise, typeset, lastBeaconed;
  bool dot11IsObject = false;
  bool signalIsObject = false;
  ssidMap maps[2]; // advertised, responded

  void readTop(simdjson::dom::object top) {
    for (const auto field : top) {
      const std::string_view key = field.key;
      if (key == "kismet.device.base.crypt")
        crypt = scalarOf(field.value);
      else if (key == "kismet.device.base.channel")
        channel = scalarOf(field.value);
      else if (key == "kismet.device.base.frequency")
        frequency = scalarOf(field.value);
      else if (key == "kismet.device.base.signal")
        readSignal(field.value);
      else if (key == "dot11.device")
        readDot11(field.value);
    }
  }

  // A name given again: the facts of its earlier value go.
  void readSignal(element value) {
    noise = scalar{};
    signalIsObject = value.is_object();
    if (!signalIsObject)
      return;
    const simdjson::dom::object signal = value.get_object().value_unsafe();
    for (const auto field : signal)
      if (field.key == "kismet.common.signal.max_noise")
        noise = numberOf(field.value);
  }

  void readDot11(element value) {
    typeset = lastBeaconed = scalar{};
    for (ssidMap &map : maps)
      map = ssidMap{};
    dot11IsObject = value.is_object();
    if (!dot11IsObject)
      return;
    const simdjson::dom::object dot11 = value.get_object().value_unsafe();
    for (const auto field : dot11) {
      const std::string_view key = field.key;
      if (key == "dot11.device.typeset")
        typeset = numberOf(field.value);
      else if (key == "dot11.device.last_beaconed_ssid")
        lastBeaconed = scalarOf(field.value);
      else if (key == "dot11.device.advertised_ssid_map")
        readMap(maps[0], field.value);
      else if (key == "dot11.device.responded_ssid_map")
        readMap(maps[1], field.value);
    }
  }

  /// A map of SSID records: an array, or an object keyed by checksum, in
  /// which a key given again names its first element.
  static void readMap(ssidMap &map, element value) {
    map = ssidMap{};
    if (value.is_array()) {
      const simdjson::dom::array items = value.get_array().value_unsafe();
      for (const element item : items)
        readRecord(map, map.records.size(), item);
    } else if (value.is_object()) {
      const simdjson::dom::object items = value.get_object().value_unsafe();
      for (const auto field : items) {
        const auto at = std::find(map.keys.begin(), map.keys.end(), field.key);
        const std::size_t e = static_cast<std::size_t>(at - map.keys.begin());
        if (at == map.keys.end())
          map.keys.push_back(field.key);
        readRecord(map, e, field.value);
      }
    }
  }

  static void readRecord(ssidMap &map, std::size_t e, element value) {
    if (e == map.records.size()) {
      map.records.emplace_back();
      map.isRecord.push_back(false);
    }
    ssidRecord &r = map.records[e];
    r = ssidRecord{};
    map.isRecord[e] = value.is_object();
    if (!map.isRecord[e])
      return;
    const simdjson::dom::object record = value.get_object().value_unsafe();
    for (const auto field : record) {
      const std::string_view key = field.key;
      if (key == "dot11.advertisedssid.cloaked") {
        const scalar v = scalarOf(field.value);
        r.cloaked = v.kind == scalar::integer && v.number != 0;
      } else if (key == "dot11.advertisedssid.probe_response") {
        const scalar v = scalarOf(field.value);
        r.probeResponse = v.kind == scalar::integer && v.number != 0;
      } else if (key == "dot11.advertisedssid.ssid") {
        const scalar v = scalarOf(field.value);
        r.ssid = v.kind == scalar::text ? std::string(v.string) : std::string();
      }
    }
  }
};

std::string textOf(const scalar &v) {
  return v.kind == scalar::text ? std::string(v.string) : std::string();
}

/// The name of a record of a map: empty where it is cloaked.
std::string nameOf(const ssidRecord &r) { return r.cloaked ? "" : r.ssid; }

/// The text with every integer beyond 64 bits written as a real ("1e30"
/// digits followed by ".0"): JSON has no limit to its integers, and such a
/// number is read as a real, as any reader of a whole document reads it.
std::string withBigIntegersAsReals(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  bool inString = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (inString) {
      out += c;
      if (c == '\\' && i + 1 < text.size())
        out += text[++i];
      else if (c == '"')
        inString = false;
      ++i;
      continue;
    }
    if (c == '"') {
      inString = true;
      out += c;
      ++i;
      continue;
    }
    if (c != '-' && (c < '0' || c > '9')) {
      out += c;
      ++i;
      continue;
    }
    // A number: its digits, then whether a fraction or exponent follows.
    std::size_t end = i + (c == '-' ? 1 : 0);
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
      ++end;
    const std::string_view digits = text.substr(i, end - i);
    out += digits;
    const bool integer =
        end >= text.size() ||
        (text[end] != '.' && text[end] != 'e' && text[end] != 'E');
    const std::string_view magnitude = digits.substr(c == '-' ? 1 : 0);
    const std::string_view limit =
        c == '-' ? "9223372036854775808" : "18446744073709551615";
    if (integer && (magnitude.size() > limit.size() ||
                    (magnitude.size() == limit.size() && magnitude > limit)))
      out += ".0";
    i = end;
  }
  return out;
}

/// The parsed document of a device record, or an error where the text is
/// no JSON. The parser keeps its memory from record to record; \p copy
/// holds the text where it had to be rewritten.
simdjson::simdjson_result<element> parseRecord(std::string_view text,
                                               std::string &copy) {
  static thread_local simdjson::dom::parser parser;
  // A byte-order mark before the document is no part of it, and a NUL byte
  // ends the text (inside a string it cuts the string short).
  if (text.substr(0, 3) == "\xEF\xBB\xBF")
    text.remove_prefix(3);
  text = text.substr(0, text.find('\0'));
  // Deep enough for any record a database holds: nesting is bounded by the
  // record's length.
  if (parser.max_depth() < text.size() / 2 + 2 &&
      parser.allocate(parser.capacity(), text.size() / 2 + 2) !=
          simdjson::SUCCESS)
    return simdjson::MEMALLOC;
  auto document = parser.parse(text.data(), text.size());
  if (!document.error())
    return document;
  // simdjson refuses an integer beyond 64 bits; another error stays.
  copy = withBigIntegersAsReals(text);
  if (copy.size() == text.size())
    return document;
  return parser.parse(copy.data(), copy.size());
}

} // namespace

kismetdbFacts kismetdbDeviceFacts(std::string_view text) {
  kismetdbFacts facts;
  std::string copy;
  const auto document = parseRecord(text, copy);
  if (document.error() || !document.value_unsafe().is_object())
    return facts;
  const simdjson::dom::object top =
      document.value_unsafe().get_object().value_unsafe();
  deviceRecord reader;
  reader.readTop(top);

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
