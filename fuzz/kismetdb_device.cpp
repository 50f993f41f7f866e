// The mapping of one device's JSON record of a .kismet database, brantle's
// or corvane's (CORVANE): any bytes are mapped without failing, the same
// bytes give the same facts, each fact comes from its own field (a record
// without that field's name cannot yield it), and the facts are those that
// a reading of the whole document into a tree gives, as written here.
#include "fuzz_support.h"
#ifdef CORVANE
#include "corvane.h"
#else
#include "kismetdb.h"
#include "numbers.h"
#include "scan.h"
#endif

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string_view>

namespace {

using tree = nlohmann::ordered_json;

const tree *member(const tree &object, const char *name) {
  if (!object.is_object())
    return nullptr;
  const auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

std::string stringOf(const tree *value) {
  return value && value->is_string() ? value->get<std::string>() : "";
}

std::string nameOf(const tree &record) {
  const tree *cloaked = member(record, "dot11.advertisedssid.cloaked");
  if (cloaked &&
      ((cloaked->is_boolean() && cloaked->get<bool>()) ||
       (cloaked->is_number_integer() && cloaked->get<std::int64_t>() != 0)))
    return "";
  return stringOf(member(record, "dot11.advertisedssid.ssid"));
}

std::vector<const tree *> recordsOf(const tree *map) {
  std::vector<const tree *> records;
  if (map && (map->is_array() || map->is_object()))
    for (const tree &record : *map)
      if (record.is_object())
        records.push_back(&record);
  return records;
}

/// The facts as the whole document read into a tree gives them.
kismetdbFacts fromTree(std::string_view text) {
  kismetdbFacts facts;
  const tree device = tree::parse(text.begin(), text.end(), nullptr, false);
  if (device.is_discarded() || !device.is_object())
    return facts;
  const std::string crypt =
      stringOf(member(device, "kismet.device.base.crypt"));
  facts.encrypted = !crypt.empty() && crypt != "Open" && crypt != "None";
  const std::string channel =
      stringOf(member(device, "kismet.device.base.channel"));
#ifdef CORVANE
  facts.channel = channel;
#else
  if (!fieldNumber(channel, facts.channel))
    facts.channel = 0;
#endif
  if (const tree *signal = member(device, "kismet.device.base.signal")) {
    const tree *noise = member(*signal, "kismet.common.signal.max_noise");
    if (noise && noise->is_number_integer())
      facts.noise = static_cast<std::int32_t>(std::clamp<std::int64_t>(
          noise->get<std::int64_t>(), INT32_MIN, INT32_MAX));
  }
  const tree *dot11 = member(device, "dot11.device");
  if (!dot11)
    return facts;
  const tree *typeset = member(*dot11, "dot11.device.typeset");
  facts.adhoc = typeset && typeset->is_number_integer() &&
                (typeset->get<std::int64_t>() & 2) != 0;
  const auto advertised =
      recordsOf(member(*dot11, "dot11.device.advertised_ssid_map"));
  facts.ssid = advertised.empty()
                   ? stringOf(member(*dot11, "dot11.device.last_beaconed_ssid"))
                   : nameOf(*advertised.front());
  if (facts.ssid.empty())
    for (const tree *record :
         recordsOf(member(*dot11, "dot11.device.responded_ssid_map")))
      if (!(facts.ssid = nameOf(*record)).empty())
        break;
  // Before 2019-12 a probe response's name is a record of the advertised
  // map that says so.
  if (facts.ssid.empty())
    for (const tree *record : advertised) {
      const tree *response =
          member(*record, "dot11.advertisedssid.probe_response");
      if (response &&
          ((response->is_boolean() && response->get<bool>()) ||
           (response->is_number_integer() &&
            response->get<std::int64_t>() != 0)) &&
          !(facts.ssid = nameOf(*record)).empty())
        break;
    }
  return facts;
}

bool same(const kismetdbFacts &a, const kismetdbFacts &b) {
  return a.ssid == b.ssid && a.adhoc == b.adhoc && a.channel == b.channel &&
         a.encrypted == b.encrypted && a.noise == b.noise;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  const std::string_view json(reinterpret_cast<const char *>(data), size);
  const kismetdbFacts facts = kismetdbDeviceFacts(json);
  fuzzing::require(same(facts, kismetdbDeviceFacts(json)),
                   "the same facts from the same bytes");
  fuzzing::require(same(facts, fromTree(json)),
                   "the facts of the whole document");
  auto holds = [&](std::string_view name) {
    return json.find(name) != std::string_view::npos;
  };
  fuzzing::require(facts.ssid.empty() || holds("ssid"), "SSID from a map");
  fuzzing::require(!facts.adhoc || holds("dot11.device.typeset"),
                   "ad-hoc from the typeset");
  fuzzing::require(!facts.encrypted || holds("kismet.device.base.crypt"),
                   "encryption from the crypt word");
  fuzzing::require(facts.noise == 0 || holds("kismet.common.signal.max_noise"),
                   "noise from the signal record");
  fuzzing::require(facts.channel == decltype(facts.channel){} ||
                       holds("kismet.device.base.channel"),
                   "channel from its field");
  return 0;
}
