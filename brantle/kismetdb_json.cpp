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
#include "kismetdb.h"
#include "scan.h"

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::ordered_json;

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

bool truthy(const json *value) {
  if (!value)
    return false;
  if (value->is_boolean())
    return value->get<bool>();
  if (value->is_number_integer())
    return value->get<std::int64_t>() != 0;
  return false;
}

/// The SSID records of a map: an array in 2020 and later files, an object
/// keyed by checksum before.
std::vector<const json *> recordsOf(const json *map) {
  std::vector<const json *> records;
  if (map && (map->is_array() || map->is_object()))
    for (const json &record : *map)
      if (record.is_object())
        records.push_back(&record);
  return records;
}

/// The name of an SSID record; empty where it is cloaked.
std::string nameOf(const json &record) {
  if (truthy(member(record, "dot11.advertisedssid.cloaked")))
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
  const std::string channel =
      stringOf(member(device, "kismet.device.base.channel"));
  if (!fieldNumber(channel, facts.channel))
    facts.channel = 0;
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
                (typeset->get<std::int64_t>() & 2) != 0;
  // The first advertised SSID; a hidden one takes the name that a probe
  // response revealed.
  const auto advertised =
      recordsOf(member(*dot11, "dot11.device.advertised_ssid_map"));
  if (!advertised.empty()) {
    facts.ssid = nameOf(*advertised.front());
  } else {
    facts.ssid = stringOf(member(*dot11, "dot11.device.last_beaconed_ssid"));
  }
  if (facts.ssid.empty())
    for (const json *record :
         recordsOf(member(*dot11, "dot11.device.responded_ssid_map")))
      if (!(facts.ssid = nameOf(*record)).empty())
        break;
  return facts;
}
