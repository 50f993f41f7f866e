// Kismet newcore .netxml logs (2009 to 2019) and airodump-ng's netxml,
// parsed as a stream by expat:
//   <wireless-network number="2" type="infrastructure"
//    first-time="Mon Mar  3 14:05:01 2003" last-time="...">
//     <SSID> <encryption>WEP</encryption> <essid cloaked="false">linksys
//            </essid> <info>...</info> </SSID>     the first block counts
//     <BSSID>00:06:25:AA:01:01</BSSID> <channel>6</channel>
//     <snr-info> <max_signal_dbm>-51</max_signal_dbm>
//                <max_noise_dbm>-100</max_noise_dbm> ... </snr-info>
//     <gps-info> <min-lat> <min-lon> ... <max-lat> <max-lon> ... </gps-info>
//     <wireless-client> a station, passed over whole </wireless-client>
//   </wireless-network>
#include "corvane.h"

#include <expat.h>

#include <cstring>
#include <istream>

namespace {

/// A character below 256 as the byte of that value (the log is declared
/// ISO-8859-1; airodump-ng writes each byte of 0x80 and above as a
/// reference to it); any other character keeps its UTF-8 bytes.
std::string bytesOf(std::string_view utf8) {
  std::string bytes;
  bytes.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // Two-byte UTF-8 sequences led by 0xC2 or 0xC3 are folded back to one byte from 0x80 to 0xFF.
    // For example, C3 A9 gives ((0x03 & 0x03) << 6) | (0xA9 & 0x3F) = 0xC0 | 0x29 = 0xE9. A lead
    // byte in the last place has no partner and is copied as it is.
    if ((lead == 0xC2 || lead == 0xC3) && i + 1 < utf8.size()) {
      const auto next = static_cast<unsigned char>(utf8[i + 1]);
      bytes.push_back(static_cast<char>(((lead & 0x03) << 6) | (next & 0x3F)));
      ++i;
    } else {
      bytes.push_back(utf8[i]);
    }
  }
  return bytes;
}

/// Kismet's start values for a signal not yet seen (-256 dBm, RSSI 1024)
/// and 0 are no readings.
bool isReading(std::int32_t value) {
  return value != 0 && value != -256 && value != 1024;
}

// State shared by the expat callbacks through the parser's user data. It describes one network at
// a time and is reset when each wireless-network opens.
struct parse {
  XML_Parser parser = nullptr;
  const std::function<bool(const netxmlNetwork &)> *visit = nullptr;
  bool stopped = false;

  // path is the stack of open element names. networkDepth is the stack size at which the current
  // wireless-network opened, and clientDepth the same for a wireless-client; each is 0 when no
  // such element is open.
  std::vector<std::string> path;
  std::size_t networkDepth = 0;
  std::size_t clientDepth = 0;
  // Character data of the innermost open element, cleared at every start and end tag.
  std::string text;

  netxmlNetwork net;
  // Counts SSID blocks that are direct children of the network. Only the first block's essid, info
  // and encryption are taken.
  int ssidBlocks = 0;
  bool cloaked = false;
  bool encrypted = false;
  std::int32_t signalDbm = 0, noiseDbm = 0, signalRssi = 0, noiseRssi = 0;
  // Set once any child of gps-info ends, so that a network with no GPS block is placed at 0, 0.
  bool boxSeen = false;
  std::int64_t freqPackets = -1; // of the frequency taken so far
};

std::string attributeOf(const XML_Char **attributes, const char *name) {
  // expat passes the attributes as name, value pairs ending in a null pointer. The first match
  // wins, and an absent attribute gives an empty string.
  for (const XML_Char **a = attributes; a && *a; a += 2)
    if (std::strcmp(a[0], name) == 0)
      return bytesOf(a[1]);
  return {};
}

void XMLCALL onStart(void *data, const XML_Char *name,
                     const XML_Char **attributes) {
  auto &p = *static_cast<parse *>(data);
  // The name is pushed even inside a client, so that path depth still matches the end events that
  // onEnd pops.
  p.path.emplace_back(name);
  p.text.clear();
  if (p.clientDepth != 0)
    return;
  const std::string &element = p.path.back();
  // Outside a network only a wireless-network start matters. Its depth is recorded and every
  // per-network field is cleared, because the same parse object serves the whole file.
  if (p.networkDepth == 0) {
    if (element == "wireless-network") {
      p.networkDepth = p.path.size();
      p.net = netxmlNetwork();
      p.net.type = attributeOf(attributes, "type");
      p.net.firstTime = attributeOf(attributes, "first-time");
      p.net.lastTime = attributeOf(attributes, "last-time");
      p.ssidBlocks = 0;
      p.cloaked = p.encrypted = p.boxSeen = false;
      p.signalDbm = p.noiseDbm = p.signalRssi = p.noiseRssi = 0;
      p.freqPackets = -1;
    }
    return;
  }
  // Once clientDepth is set, every start inside the station returns early, so the station's SSID
  // and BSSID never reach the network.
  if (element == "wireless-client")
    p.clientDepth = p.path.size();
  else if (element == "SSID" && p.path.size() == p.networkDepth + 1)
    ++p.ssidBlocks;
  else if (element == "essid" && p.ssidBlocks == 1)
    p.cloaked = attributeOf(attributes, "cloaked") == "true";
}

void finishNetwork(parse &p) {
  netxmlNetwork &n = p.net;
  // A network with no SSID block leaves ssid empty, so it gets the same placeholder as a cloaked
  // one.
  if (n.ssid.empty() || p.cloaked)
    n.ssid = "<no ssid>"; // no SSID block (a probe), cloaked or empty
  n.encrypted = p.encrypted;
  // dBm readings win over RSSI, and noise is read on the same scale as the chosen signal. For
  // example, signalDbm -256, signalRssi 40 and noiseRssi 10 give signal 40, noise 10 and quality
  // 30.
  const bool dbm = isReading(p.signalDbm);
  const std::int32_t signal = dbm                       ? p.signalDbm
                              : isReading(p.signalRssi) ? p.signalRssi
                                                        : 0;
  const std::int32_t noise = dbm || signal == 0
                                 ? (isReading(p.noiseDbm) ? p.noiseDbm : 0)
                                 : (isReading(p.noiseRssi) ? p.noiseRssi : 0);
  n.signal = signal;
  n.noise = noise;
  n.quality = signal != 0 && noise != 0 ? signal - noise : 0;
  // A minimum above its maximum means the start values were never replaced by a fix.
  if (!p.boxSeen || strtodRule(n.minLat) > strtodRule(n.maxLat) ||
      strtodRule(n.minLon) > strtodRule(n.maxLon))
    n.minLat = n.minLon = n.maxLat = n.maxLon = "0";
  // A false return from the visitor stops expat. p.stopped lets readNetxml tell that stop apart
  // from damage.
  if (!(*p.visit)(n)) {
    p.stopped = true;
    XML_StopParser(p.parser, XML_FALSE);
  }
}

/// <freqmhz>MHz packets</freqmhz>, one element a frequency: the band is
/// that of the frequency with the most packets, the first of several.
void takeFrequency(parse &p) {
  const std::string_view text = p.text;
  const double mhz = strtodRule(text);
  // For "2437 120" the number after the first blank is the packet count, here 120. A lone
  // frequency counts 0 packets, and because freqPackets starts at -1 it is still taken first.
  const std::size_t blank =
      text.find_first_of(" \t", text.find_first_not_of(" \t\r\n"));
  const std::int64_t packets =
      blank == std::string_view::npos ? 0 : atolRule(text.substr(blank));
  // The strict comparison keeps the earlier of two frequencies with equal counts.
  if (mhz > 0.0 && packets > p.freqPackets) {
    p.net.freqMhz = mhz;
    p.freqPackets = packets;
  }
}

// Called at the end of each element inside a network other than the network itself. depth is then
// at least 2, so parent is always valid. Depth relative to networkDepth separates direct children
// from grandchildren.
void leaf(parse &p) {
  const std::size_t depth = p.path.size();
  const std::string &name = p.path[depth - 1];
  const std::string &parent = p.path[depth - 2];
  netxmlNetwork &n = p.net;
  if (depth == p.networkDepth + 1) {
    if (name == "BSSID")
      n.bssid = bytesOf(p.text);
    else if (name == "channel")
      n.channel = p.text;
    else if (name == "freqmhz")
      takeFrequency(p);
  } else if (depth == p.networkDepth + 2 && parent == "SSID" &&
             p.ssidBlocks == 1) {
    if (name == "essid")
      n.ssid = bytesOf(p.text);
    else if (name == "info")
      n.info = bytesOf(p.text);
    else if (name == "encryption")
      p.encrypted = p.encrypted || p.text != "None";
  } else if (depth == p.networkDepth + 2 && parent == "snr-info") {
    if (name == "max_signal_dbm")
      p.signalDbm = atoiRule(p.text);
    else if (name == "max_noise_dbm")
      p.noiseDbm = atoiRule(p.text);
    else if (name == "max_signal_rssi")
      p.signalRssi = atoiRule(p.text);
    else if (name == "max_noise_rssi")
      p.noiseRssi = atoiRule(p.text);
  } else if (depth == p.networkDepth + 2 && parent == "gps-info") {
    p.boxSeen = true;
    if (name == "min-lat")
      n.minLat = p.text;
    else if (name == "min-lon")
      n.minLon = p.text;
    else if (name == "max-lat")
      n.maxLat = p.text;
    else if (name == "max-lon")
      n.maxLon = p.text;
  }
}

void XMLCALL onEnd(void *data, const XML_Char * /*name*/) {
  auto &p = *static_cast<parse *>(data);
  const std::size_t depth = p.path.size();
  // Inside a client only the client's own end clears clientDepth; the ends of its children are
  // passed over.
  if (p.clientDepth != 0) {
    if (depth == p.clientDepth)
      p.clientDepth = 0;
  } else if (p.networkDepth != 0) {
    if (depth == p.networkDepth) {
      p.networkDepth = 0;
      finishNetwork(p);
    } else {
      leaf(p);
    }
  }
  // The pop comes after the handling, because leaf reads the ending element's name from the top of
  // path.
  p.path.pop_back();
  p.text.clear();
}

void XMLCALL onText(void *data, const XML_Char *text, int length) {
  auto &p = *static_cast<parse *>(data);
  // expat may deliver one element's text in several pieces, so pieces are appended. Text outside a
  // network or inside a client is dropped.
  if (p.networkDepth != 0 && p.clientDepth == 0)
    p.text.append(text, static_cast<std::size_t>(length));
}

} // namespace

ns1Record netxmlNetwork::record() const {
  networkTexts texts;
  texts.type = type;
  texts.ssid = ssid;
  texts.bssid = bssid;
  texts.info = info;
  texts.channel = channel;
  texts.wep = encrypted ? "Yes" : "No";
  texts.firstTime = firstTime;
  texts.lastTime = lastTime;
  texts.minLat = minLat;
  texts.minLon = minLon;
  texts.maxLat = maxLat;
  texts.maxLon = maxLon;
  // The texts go through the same conversion as the CSV logs. The signal fields are then replaced
  // with the numbers already worked out in finishNetwork.
  ns1Record r = ns1RecordOf(texts); // the log's own texts
  r.maxSignal = signal;
  r.minNoise = noise;
  r.maxSnr = quality;
  // A <channel> of 1000 or more is a frequency in MHz.
  std::int32_t number = atoiRule(channel);
  double mhz = freqMhz;
  // A channel of "2412" makes mhz 2412 and takes the channel number from channelOfMhz. Otherwise
  // the band comes from the frequency chosen among the freqmhz elements.
  if (number >= 1000) {
    mhz = number;
    number = channelOfMhz(mhz);
  }
  r.channel = ns1ChannelOf(number, bandOfMhz(mhz));
  return r;
}

netxmlResult
readNetxml(std::istream &in,
           const std::function<bool(const netxmlNetwork &)> &visit) {
  netxmlResult result;
  parse p;
  p.visit = &visit;
  p.parser = XML_ParserCreate(nullptr);
  if (!p.parser) {
    result.damageLine = 1;
    return result;
  }
  XML_SetUserData(p.parser, &p);
  XML_SetElementHandler(p.parser, onStart, onEnd);
  XML_SetCharacterDataHandler(p.parser, onText);
  std::vector<char> block(1 << 16);
  for (;;) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const int got = static_cast<int>(in.gcount());
    // Only bad() ends the loop as a read failure. End of file sets failbit, so a short last block
    // is still parsed.
    if (in.bad()) {
      result.readFailed = true;
      break;
    }
    // The call with no bytes and isFinal set lets expat report elements left open at the end of
    // the log.
    const bool last = got == 0;
    const XML_Status status = XML_Parse(p.parser, block.data(), got, last);
    // This is checked before the status, because a stopped parser makes XML_Parse return an error.
    if (p.stopped) {
      result.stopped = true;
      break;
    }
    if (status == XML_STATUS_ERROR) {
      result.damageLine = XML_GetCurrentLineNumber(p.parser);
      break;
    }
    if (last)
      break;
  }
  XML_ParserFree(p.parser);
  return result;
}

namespace {

/// A netxml log: the count is of the networks that close before any damage,
/// and those are written before the damage is reported.
class netxmlSource : public trackedSource {
public:
  using trackedSource::trackedSource;

  void forEach(const visitor &visit) override {
    const netxmlResult read = readNetxml(log_, [&](const netxmlNetwork &n) {
      return visit(n.record(), pointsOf(n.bssid));
    });
    // Only the read failure is taken from this pass; damageLine_ is set by countRecords alone.
    readFailed_ = read.readFailed;
  }

  // A read failure hides damage, matching the order of checks in failure().
  bool damaged() const override { return !readFailed_ && damageLine_ != 0; }

  std::string failure() const override {
    if (readFailed_)
      return "Error: cannot read " + logPath_;
    if (damageLine_ != 0)
      return "Error: " + logPath_ + " is damaged at line " +
             std::to_string(damageLine_);
    return "";
  }

protected:
  bool countRecords(std::int32_t &count) override {
    // Parses the whole log only to count closed networks, so the count stops at the first damage
    // and the damage line is known from this pass.
    const netxmlResult read = readNetxml(log_, [&](const netxmlNetwork &) {
      ++count;
      return true;
    });
    damageLine_ = read.damageLine;
    return !read.readFailed;
  }

private:
  unsigned long damageLine_ = 0;
  bool readFailed_ = false;
};

} // namespace

std::unique_ptr<ns1Source> openNetxmlSource(const std::string &logPath,
                                            const std::string &trackPath,
                                            std::string & /*refusal*/) {
  return std::make_unique<netxmlSource>(logPath, trackPath);
}
