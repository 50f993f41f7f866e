// Kismet records to wi-scan records, and the wi-scan writers.
//
// A wi-scan text export, as NetStumbler writes it:
//   # $Creator: Network Stumbler Version 0.3.30
//   # $Format: wi-scan with extensions
//   # Latitude<TAB>Longitude<TAB>( SSID )<TAB>Type<TAB>( BSSID )<TAB>...
//   # $DateGMT: 2003-02-22
//   N 40.1234560<TAB>W 74.1234560<TAB>( harbour )<TAB>BBS<TAB> (
//   00:0a:e9:1f:2b:3c )<TAB>08:05:30 (GMT)<TAB>[ 25 70 45 ]<TAB># (  )<TAB>
//   0011<TAB>0040<TAB>100
// (the network line is one line in the file).
#include "brantle.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string_view>
#include <utility>

namespace {

/// A coordinate magnitude as the column shows it: ten significant digits,
/// padded with zeros to ten characters. A value whose short form has no
/// decimal point or an exponent (37, 1.5e-05) is written in fixed notation
/// with as many decimals as make ten digits, at least one. to_chars with a
/// precision gives exactly the bytes of printf's %g and %f.
std::string coordinateText(double magnitude) {
  char text[512];
  auto shortForm = std::to_chars(text, text + sizeof text, magnitude,
                                 std::chars_format::general, 10);
  const std::string_view s(text,
                           static_cast<std::size_t>(shortForm.ptr - text));
  if (s.find('.') == std::string_view::npos ||
      s.find('e') != std::string_view::npos) {
    auto whole = std::to_chars(text, text + sizeof text, magnitude,
                               std::chars_format::fixed, 0);
    int integerDigits = 0;
    for (const char *c = text; c != whole.ptr; ++c)
      if (*c >= '0' && *c <= '9')
        ++integerDigits;
    int decimals = 9 - integerDigits;
    if (decimals < 1)
      decimals = 1;
    auto fixed = std::to_chars(text, text + sizeof text, magnitude,
                               std::chars_format::fixed, decimals);
    return std::string(text, fixed.ptr);
  }
  std::string padded(s);
  if (padded.size() < 10)
    padded.append(10 - padded.size(), '0');
  return padded;
}

/// Appends a number in decimal.
void appendNumber(std::string &text, std::int32_t value) {
  char digits[16];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text.append(digits, end);
}

/// Appends a time value in two digits; negative values are written plainly.
void appendTwoDigits(std::string &text, std::int32_t value) {
  if (value >= 0 && value <= 9)
    text += '0';
  appendNumber(text, value);
}

/// At least four lower-case hexadecimal digits, as "%04x" writes them.
std::string fourHexDigits(std::uint32_t value) {
  char digits[16];
  auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
  const std::size_t length = static_cast<std::size_t>(end - digits);
  std::string text(length < 4 ? 4 - length : 0, '0');
  text.append(digits, end);
  return text;
}

std::string channelBitsOf(std::int32_t channel, channelBand band) {
  return fourHexDigits(channelMask(channel, band));
}

/// NetStumbler 0.4.0 wrote a signal or noise as its dBm value plus 149: a
/// log's dBm value (negative) is moved so; a 2.x card value (positive) and
/// 0, no reading, stay.
std::int32_t netstumblerLevel(std::int32_t value) {
  return value < 0 && value > INT32_MIN + 149 ? value + 149 : value;
}

/// Pieces 3 to 13 of a network line: the columns between the position and
/// the signal triple, which depend on the network alone.
std::string networkColumns(const wiscan &r) {
  std::string text;
  // NetStumbler 0.4.0 puts the BSSID's parenthesis right after the tab.
  const std::string_view bssidOpen = r.layout040 ? "\t( " : "\t ( ";
  for (std::string_view piece :
       {std::string_view("\t( "), std::string_view(r.ssid),
        std::string_view(" )\t"), std::string_view(r.type), bssidOpen,
        std::string_view(r.bssid), std::string_view(" )\t"),
        std::string_view(r.timeText), std::string_view(" (GMT)\t")})
    text += piece;
  return text;
}

/// Pieces 16 to 21: the empty name, flags, channel bits and beacon interval.
std::string extensionColumns(const wiscan &r) {
  std::string text = "\t# (  )\t";
  text += r.flagsText;
  text += '\t';
  if (r.layout040 && r.channelBits.size() < 8)
    text.append(8 - r.channelBits.size(), '0'); // eight digits
  text += r.channelBits;
  text += '\t';
  appendNumber(text, r.beaconInterval);
  if (r.layout040) {
    text += '\t';
    appendNumber(text, r.dataRate);
    text += '\t';
    appendNumber(text, r.lastChannel);
  }
  return text;
}

/// A control byte (below 0x20, and DEL) as a blank: a network line must stay
/// one line of its own columns, and a name can hold any byte (a tab would
/// add a column, which readers that want exactly 13 leave out or read one
/// place off; a line break would split the line).
char onOneLine(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F ? ' ' : c;
}

/// Writes one network line, with or without the extensions, ended by
/// \p end: the position, the network's columns, the signal triple. The
/// line's memory is kept between records, so that it is taken once.
void writeRecordLine(std::ostream &out, const wiscan &r, bool extensions,
                     const char *end) {
  static thread_local std::string line;
  line.clear();
  line += r.latDir;
  line += ' ';
  line += r.latText;
  line += '\t';
  line += r.lonDir;
  line += ' ';
  line += r.lonText;
  line += r.networkText;
  line += r.sigText;
  if (extensions)
    line += r.extensionsText;
  line += end;
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

} // namespace

wiscan translateKW(kismet record) {
  wiscan r;
  r.valid = true;
  setWPosition(r, record.lat, record.lon);
  r.ssid = std::move(record.ssid);
  for (char &c : r.ssid)
    c = onOneLine(c);

  r.flags = 0;
  if (record.type == "infrastructure") {
    r.type = "BBS";
    r.flags += r.flagBits[0];
  } else {
    r.type = "ad-hoc";
    r.flags += r.flagBits[1];
    if (record.type == "probe")
      r.flags += r.flagBits[3];
  }
  r.bssid.reserve(record.bssid.size());
  for (char c : record.bssid)
    r.bssid += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a')
                                      : onOneLine(c);
  if (record.wep == "Yes")
    r.flags += r.flagBits[4];
  r.flagsText = fourHexDigits(static_cast<std::uint32_t>(r.flags));
  r.channelBits = channelBitsOf(record.channel, record.band);
  r.lastChannel = lastChannelOf(record.channel, record.band);
  // Mbit/s to units of 100 kbit/s: 11.0 is 110, 54.0 is 540.
  const double rate = static_cast<double>(record.maxrate) * 10.0;
  r.dataRate = rate >= 0.5 && rate < 1e9
                   ? static_cast<std::int32_t>(std::lround(rate))
                   : 0;

  r.hour = record.firstHour;
  r.minute = record.firstMin;
  r.second = record.firstSec;
  appendTwoDigits(r.timeText, r.hour);
  r.timeText += ':';
  appendTwoDigits(r.timeText, r.minute);
  r.timeText += ':';
  appendTwoDigits(r.timeText, r.second);
  setWSignal(r, record.bestSignal, record.bestNoise);
  r.beaconInterval = 100;
  r.networkText = networkColumns(r);
  r.extensionsText = extensionColumns(r);
  return r;
}

void setWPosition(wiscan &r, double lat, double lon) {
  r.latDir = lat < 0.0 ? 'S' : 'N';
  r.latitude = lat < 0.0 ? lat * -1.0 : lat;
  r.latText = coordinateText(r.latitude);
  r.lonDir = lon < 0.0 ? 'W' : 'E';
  r.longitude = lon < 0.0 ? lon * -1.0 : lon;
  r.lonText = coordinateText(r.longitude);
}

void setWSignal(wiscan &r, std::int32_t signal, std::int32_t noise) {
  r.signal = r.layout040 ? netstumblerLevel(signal) : signal;
  r.noise = r.layout040 ? netstumblerLevel(noise) : noise;
  // Wraps like the 32-bit difference instead of overflowing.
  r.snr = static_cast<std::int32_t>(static_cast<std::uint32_t>(r.signal) -
                                    static_cast<std::uint32_t>(r.noise));
  r.sigText = "[ ";
  appendNumber(r.sigText, r.snr);
  r.sigText += ' ';
  appendNumber(r.sigText, r.signal);
  r.sigText += ' ';
  appendNumber(r.sigText, r.noise);
  r.sigText += " ]";
}

kismet translateWK(wiscan /*record*/) { return kismet(); }

void writeWHeaders(std::ostream &out, char mode, std::string logDate) {
  out << "# $Creator: Network Stumbler Version 0.3.30" << '\n';
  const char *format = nullptr;
  switch (mode) {
  case 'X':
    format = "# $Format: wi-scan";
    break;
  case 'T':
    format = "# $Format: wi-scan with extensions";
    break;
  case 'S':
    format = "# $Format: wi-scan summary with extensions";
    break;
  default:
    return;
  }
  const char *end = mode == 'T' ? "\r\n" : "\n";
  const char *columns =
      mode == 'X' ? "# Latitude\tLongitude\t( SSID )\tType\t( BSSID )\tTime "
                    "(GMT)\t[ SNR Sig Noise ]"
                  : "# Latitude\tLongitude\t( SSID )\tType\t( BSSID )\tTime "
                    "(GMT)\t[ SNR Sig Noise ]\t# ( Name "
                    ")\tFlags\tChannelbits\tBcnIntvl";
  out << format << end << columns << end << "# $DateGMT: " << logDate << end;
}

void writeW4Headers(std::ostream &out, char mode, const std::string &logDate) {
  out << "# $Creator: Network Stumbler Version 0.4.0\r\n"
      << (mode == 'T' ? "# $Format: wi-scan with extensions\r\n"
                      : "# $Format: wi-scan summary with extensions\r\n")
      << "# Latitude\tLongitude\t( SSID )\tType\t( BSSID )\tTime "
         "(GMT)\t[ SNR Sig Noise ]\t# ( Name )\tFlags\tChannelbits\tBcnIntvl"
         "\tDataRate\tLastChannel\r\n"
      << "# $DateGMT: " << logDate << "\r\n";
}

void useW4Layout(wiscan &r) {
  r.layout040 = true;
  if (r.type == "BBS")
    r.type = "BSS"; // an infrastructure network
  // The 0.3.30 lines mark a probe network with the CF-Poll Request bit;
  // 0.4.0's Flags are a beacon's capability field, which a probe request
  // has none of, and its readers take decimal digits only ("000a" is no
  // line to them).
  if ((r.flags & r.flagBits[3]) != 0) {
    r.flags -= r.flagBits[3];
    r.flagsText = fourHexDigits(static_cast<std::uint32_t>(r.flags));
  }
  r.networkText = networkColumns(r);
  r.extensionsText = extensionColumns(r);
  setWSignal(r, r.signal, r.noise);
}

void writeW4Record(std::ostream &out, const wiscan &record) {
  writeRecordLine(out, record, true, "\r\n");
}

void writeWXRecord(std::ostream &out, const wiscan &record) {
  writeRecordLine(out, record, false, "\n");
}

void writeWTRecord(std::ostream &out, const wiscan &record) {
  writeRecordLine(out, record, true, "\r\n");
}

void writeWSRecord(std::ostream &out, const wiscan &record) {
  writeRecordLine(out, record, true, "\n");
}
