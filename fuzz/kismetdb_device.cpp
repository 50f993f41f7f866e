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
#include <cstdlib>
#include <string>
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

double numberOf(const tree *value) {
  return value && value->is_number() ? value->get<double>() : 0.0;
}

/// A channel as Kismet's device record gives it: the leading number of its
/// text ("37W6e" is channel 37) and its band, from the frequency in kHz
/// where there is one, else from the text: "W6e" from 2023 on, and the
/// numbers 197 to 423 ((MHz - 5000) / 5) before, are 6 GHz.
struct channelWords {
  std::int32_t number = 0;
  channelBand band = channelBand::unknown;
  std::uint32_t bits = 0; // the 2.4 GHz mask
  std::uint32_t last = 0; // LastChannel
};
channelWords wordsOf(const std::string &text, double frequencyKhz) {
  channelWords w;
  const long long leading = std::strtoll(text.c_str(), nullptr, 10);
  w.number = static_cast<std::int32_t>(
      std::clamp<long long>(leading, INT32_MIN, INT32_MAX));
  const double mhz = frequencyKhz / 1000.0;
  if (mhz > 0.0 && mhz < 2500.0)
    w.band = channelBand::ghz24;
  else if (mhz >= 4900.0 && mhz <= 5900.0)
    w.band = channelBand::ghz5;
  else if (mhz >= 5925.0 && mhz < 7200.0)
    w.band = channelBand::ghz6;
  else if (text.find("W6e") != std::string::npos ||
           (w.number >= 197 && w.number <= 423))
    w.band = channelBand::ghz6;
  channelBand band = w.band;
  if (band == channelBand::unknown)
    band = w.number >= 1 && w.number <= 14     ? channelBand::ghz24
           : w.number >= 15 && w.number <= 196 ? channelBand::ghz5
                                               : channelBand::unknown;
  if (band == channelBand::ghz24 && w.number >= 1 && w.number <= 14) {
    w.bits = 1u << w.number;
    w.last = static_cast<std::uint32_t>(w.number);
  } else if (band == channelBand::ghz5 && w.number >= 1) {
    w.last = static_cast<std::uint32_t>(w.number);
  }
  return w;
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
  const double frequencyKhz =
      numberOf(member(device, "kismet.device.base.frequency"));
#ifdef CORVANE
  facts.channel = channel;
  facts.frequencyKhz = frequencyKhz;
#else
  const channelWords words = wordsOf(channel, frequencyKhz);
  facts.channel = words.number;
  facts.band = words.band;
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
#ifdef CORVANE
  // The channel is kept as its text: its NS1 words are what must agree.
  const ns1Channel words = kismetdbChannel(a.channel, a.frequencyKhz);
  const channelWords expected = wordsOf(b.channel, b.frequencyKhz);
  const bool channelSame = a.channel == b.channel &&
                           words.bits == expected.bits &&
                           words.last == expected.last;
#else
  const bool channelSame = a.channel == b.channel && a.band == b.band;
#endif
  return a.ssid == b.ssid && a.adhoc == b.adhoc && channelSame &&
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
