/*
 * Maps channel numbers and frequencies to bands, and from a channel and the band a log gave
 * derives the wi-scan Channelbits mask and LastChannel number. bandOf fills an unknown band from
 * the number alone before either is derived. kismetdbChannel combines a .kismet device's channel
 * text with its frequency in kHz.
 */
#include "channels.h"

#include "numbers.h"

#include <cmath>

channelBand bandOfNumber(std::int32_t channel) {
  if (channel >= 1 && channel <= 14)
    return channelBand::ghz24;
  if (channel >= 15 && channel <= 196)
    return channelBand::ghz5;
  return channelBand::unknown;
}

channelBand bandOfMhz(double mhz) {
  if (!(mhz > 0.0) || !std::isfinite(mhz))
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
  // Rounded to whole MHz, then divided down: 2437 gives (2437 - 2407) / 5 = 6, 5180 gives 36 and
  // 5955 gives 1.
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

channelBand bandOf(std::int32_t channel, channelBand band) {
  return band == channelBand::unknown ? bandOfNumber(channel) : band;
}

std::uint32_t channelMask(std::int32_t channel, channelBand band) {
  if (bandOf(channel, band) != channelBand::ghz24 || channel < 1 ||
      channel > 14)
    return 0;
  // Bit n stands for channel n, so channel 6 gives 64 and bit 0 is never set.
  return 1u << channel;
}

std::int32_t lastChannelOf(std::int32_t channel, channelBand band) {
  const channelBand b = bandOf(channel, band);
  if (channel < 1 || b == channelBand::ghz6 || b == channelBand::unknown)
    return 0;
  if (b == channelBand::ghz24 && channel > 14)
    return 0;
  return channel;
}

void kismetdbChannel(std::string_view text, double frequencyKhz,
                     std::int32_t &channel, channelBand &band) {
  channel = atoiValue(text);
  band = bandOfMhz(frequencyKhz / 1000.0);
  // A frequency inside a band decides it; a frequency of 0 gives unknown, so the text and the
  // number decide instead.
  if (band != channelBand::unknown)
    return;
  if (text.find("W6e") != std::string_view::npos)
    band = channelBand::ghz6; // 2023 on: "37W6e"
  else if (channel >= 197 && channel <= 423)
    band = channelBand::ghz6; // 2019 to 2022: (MHz - 5000) / 5
}
