// Channels and bands of the NS1 record. Version 8 keeps two words for them:
// Channels, a mask with bit n set for 2.4 GHz channel n, and LastChannel,
// the channel as a number, which is what today's readers show. 5 GHz
// channels have no bit; 6 GHz channel numbers (1 to 233) would read as
// 2.4 GHz channels, so a 6 GHz network is written with neither.
#include "corvane.h"

#include <cmath>

channelBand bandOfNumber(std::int32_t channel) {
  if (channel >= 1 && channel <= 14)
    return channelBand::ghz24;
  if (channel >= 15 && channel <= 196)
    return channelBand::ghz5;
  return channelBand::unknown;
}

channelBand bandOfMhz(double mhz) {
  if (mhz <= 0.0 || !std::isfinite(mhz))
    return channelBand::unknown;
  if (mhz < 2500.0)
    return channelBand::ghz24;
  if (mhz >= 4900.0 && mhz <= 5900.0)
    return channelBand::ghz5;
  if (mhz >= 5925.0 && mhz < 7200.0)
    return channelBand::ghz6;
  return channelBand::unknown;
}

std::int32_t channelOfMhz(double mhz) {
  if (!std::isfinite(mhz) || mhz < 2400.0 || mhz > 7200.0)
    return 0;
  const auto f = static_cast<std::int32_t>(std::lround(mhz));
  if (f == 2484)
    return 14;
  if (f < 2484)
    return (f - 2407) / 5;
  if (f >= 4910 && f <= 4980)
    return (f - 4000) / 5;
  if (f >= 5925)
    return (f - 5950) / 5;
  return (f - 5000) / 5;
}

ns1Channel ns1ChannelOf(std::int32_t channel, channelBand band) {
  if (band == channelBand::unknown)
    band = bandOfNumber(channel);
  ns1Channel c;
  if (band == channelBand::ghz24 && channel >= 1 && channel <= 14) {
    c.bits = 1u << channel;
    c.last = static_cast<std::uint32_t>(channel);
  } else if (band == channelBand::ghz5 && channel >= 1) {
    c.last = static_cast<std::uint32_t>(channel);
  }
  return c;
}

ns1Channel kismetdbChannel(std::string_view channel, double frequencyKhz) {
  const std::int32_t number = atoiRule(channel);
  channelBand band = bandOfMhz(frequencyKhz / 1000.0);
  if (band == channelBand::unknown) {
    if (channel.find("W6e") != std::string_view::npos)
      band = channelBand::ghz6; // 2023 on: "37W6e"
    else if (number >= 197 && number <= 423)
      band = channelBand::ghz6; // 2019 to 2022: (MHz - 5000) / 5
  }
  return ns1ChannelOf(number, band);
}
