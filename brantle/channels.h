// Bands and channels. A wi-scan line's Channelbits is a mask of 2.4 GHz
// channels, bit n for channel n: 5 and 6 GHz networks have no bit. Its
// LastChannel is the channel as a number, 0 on 6 GHz, whose numbers (1 to
// 233) would read as 2.4 GHz channels.
#ifndef BRANTLE_CHANNELS_H
#define BRANTLE_CHANNELS_H

#include <cstdint>
#include <string_view>

enum class channelBand { unknown, ghz24, ghz5, ghz6 };

/// The band of a channel number where the log gives no other sign: 1 to 14
/// is 2.4 GHz, 15 to 196 is 5 GHz (4.9 GHz included), anything else
/// unknown.
channelBand bandOfNumber(std::int32_t channel);

/// The band of a frequency in MHz: below 2500 2.4 GHz, 4900 to 5900 5 GHz,
/// 5925 and above 6 GHz; unknown for 0 and anything between.
channelBand bandOfMhz(double mhz);

/// The channel number of a frequency in MHz, as Kismet numbers them; 0
/// outside the Wi-Fi bands.
std::int32_t channelOfMhz(double mhz);

/// The band of \p channel where the log named \p band: an unknown band is
/// the number's.
channelBand bandOf(std::int32_t channel, channelBand band);

/// Channelbits: the mask of a 2.4 GHz channel, 0 for any other.
std::uint32_t channelMask(std::int32_t channel, channelBand band);

/// LastChannel: the number of a 2.4 or 5 GHz channel, 0 for any other.
std::int32_t lastChannelOf(std::int32_t channel, channelBand band);

/// The channel and band of a .kismet device: its channel text ("6", "36",
/// "37W6e" from 2023 on, (MHz - 5000) / 5 for 6 GHz before) and frequency
/// in kHz (0 where unknown).
void kismetdbChannel(std::string_view text, double frequencyKhz,
                     std::int32_t &channel, channelBand &band);

#endif
