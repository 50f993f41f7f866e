// The mapping of one device's JSON record of a .kismet database, brantle's
// or corvane's (CORVANE): any bytes are mapped without failing, the same
// bytes give the same facts, and each fact comes from its own field: a
// record without that field's name cannot yield it.
#include "fuzz_support.h"
#ifdef CORVANE
#include "corvane.h"
#else
#include "kismetdb.h"
#endif

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  const std::string_view json(reinterpret_cast<const char *>(data), size);
  const kismetdbFacts facts = kismetdbDeviceFacts(json);
  const kismetdbFacts again = kismetdbDeviceFacts(json);
  fuzzing::require(facts.ssid == again.ssid && facts.adhoc == again.adhoc &&
                       facts.channel == again.channel &&
                       facts.encrypted == again.encrypted &&
                       facts.noise == again.noise,
                   "the same facts from the same bytes");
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
