// WiGLE CSV logs ("WigleWifi-1.x"): the wardriving log that Kismet writes
// (its wiglecsv log from 2022 on, kismetdb_to_wiglecsv from 2019 on), that
// the WiGLE app exports and that small collectors write.
//
//   WigleWifi-1.4,appRelease=...,model=Kismet,release=2023.07.R2,...
//   MAC,SSID,AuthMode,FirstSeen,Channel,RSSI,CurrentLatitude,...
//   00:1A:70:51:00:01,harbor-view,[ESS],2024-06-15 14:00:03,6,-61,...
// a pre-header, the column names, then one observation a row.
//
// Records are RFC 4180 (a quoted field may hold commas, doubled quotes and
// line ends); columns are found by name, and a pre-header later in the file
// starts a section with columns of its own. A row is one observation of a
// network: the rows of a MAC are its track, and the network is made from
// them as a .kismet access point is made from its packets.
#include "input.h"
#include "kismetdb.h"
#include "numbers.h"
#include "wiglecsv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <utility>

namespace {

char upperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upperAscii(a[i]) != upperAscii(b[i]))
      return false;
  return true;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

/// RFC 4180 records of a stream read in blocks. Lines end with LF or CR LF.
/// A record's fields are views of one buffer, which each record reuses: a
/// field is copied once, a run of bytes at a time.
class csvRecords {
public:
  explicit csvRecords(std::istream &in) : in_(in), block_(1 << 16) {}

  /// The next record, blank lines passed over; false at the end of the
  /// input. The fields stay valid until the next call.
  bool next(std::vector<std::string_view> &fields) {
    for (;;) {
      if (!read(fields))
        return false;
      if (fields.size() > 1 || !fields[0].empty() || quoted_)
        return true;
    }
  }

  /// Whether the record read last ran into the end of the input: inside a
  /// quoted field, or without its line end.
  bool openQuote() const { return openQuote_; }
  bool unended() const { return !ended_; }
  /// The line on which the record read last began, from 1.
  unsigned long line() const { return startLine_; }

private:
  bool refill() {
    if (!in_)
      return false;
    in_.read(block_.data(), static_cast<std::streamsize>(block_.size()));
    got_ = static_cast<std::size_t>(in_.gcount());
    at_ = 0;
    return got_ > 0;
  }
  /// The next byte, or -1 at the end of the input.
  int get() {
    if (at_ == got_ && !refill())
      return -1;
    return static_cast<unsigned char>(block_[at_++]);
  }
  /// Copies bytes up to the first of \p a or \p b into the record; that
  /// byte is consumed and returned, or -1 at the end of the input.
  int copyUntil(char a, char b) {
    for (;;) {
      if (at_ == got_ && !refill())
        return -1;
      const char *from = block_.data() + at_, *to = block_.data() + got_;
      const char *stop = from;
      while (stop != to && *stop != a && *stop != b)
        ++stop;
      record_.append(from, static_cast<std::size_t>(stop - from));
      at_ = static_cast<std::size_t>(stop - block_.data());
      if (stop != to) {
        ++at_;
        return static_cast<unsigned char>(*stop);
      }
    }
  }

  bool read(std::vector<std::string_view> &fields) {
    fields.clear();
    record_.clear();
    bounds_.clear();
    quoted_ = openQuote_ = ended_ = false;
    startLine_ = line_;
    int c = get();
    if (c < 0)
      return false;
    for (;;) {
      const std::size_t start = record_.size();
      if (c == '"') {
        quoted_ = true;
        for (;;) {
          c = copyUntil('"', '\n');
          if (c < 0) {
            openQuote_ = true;
            break;
          }
          if (c == '\n') {
            ++line_;
            record_ += '\n';
            continue;
          }
          c = get(); // after a quote: a doubled quote, or the field's end
          if (c != '"')
            break;
          record_ += '"';
        }
        // Text after the closing quote is kept, as lenient readers do.
        while (c >= 0 && c != ',' && c != '\n') {
          if (c != '\r')
            record_ += static_cast<char>(c);
          c = get();
        }
      } else if (c != ',' && c != '\n') {
        record_ += static_cast<char>(c);
        c = copyUntil(',', '\n');
        if (c != ',' && record_.size() > start && record_.back() == '\r')
          record_.pop_back();
      }
      bounds_.emplace_back(start, record_.size());
      if (c == ',') {
        // Kept between the fields, so that neighbouring fields can be
        // joined again as the text they were.
        record_ += ',';
        c = get();
        continue;
      }
      if (c == '\n') {
        ++line_;
        ended_ = true;
      }
      break;
    }
    for (const auto &[from, to] : bounds_)
      fields.emplace_back(record_.data() + from, to - from);
    return true;
  }

  std::istream &in_;
  std::vector<char> block_;
  std::size_t at_ = 0, got_ = 0;
  std::string record_; // the record's fields, one after another
  std::vector<std::pair<std::size_t, std::size_t>> bounds_; // each field's
  unsigned long line_ = 1, startLine_ = 1;
  bool quoted_ = false, openQuote_ = false, ended_ = false;
};

/// The columns that corvane reads, and the names a writer may give them.
enum wigleColumn {
  macColumn,
  ssidColumn,
  authColumn,
  firstSeenColumn,
  channelColumn,
  frequencyColumn,
  rssiColumn,
  latColumn,
  lonColumn,
  altColumn,
  typeColumn,
  wigleColumnCount
};
const char *const columnNames[wigleColumnCount][2] = {
    {"MAC", nullptr},
    {"SSID", nullptr},
    {"AuthMode", nullptr},
    {"FirstSeen", nullptr},
    {"Channel", nullptr},
    {"Frequency", nullptr},
    {"RSSI", nullptr},
    {"CurrentLatitude", "Latitude"},
    {"CurrentLongitude", "Longitude"},
    {"AltitudeMeters", "Altitude"},
    {"Type", nullptr},
};

/// One section of the file: a pre-header's writer and a header's columns.
struct section {
  int at[wigleColumnCount];
  std::size_t names = 0;
  int escapes = 0; // the Kismet name escapes, by db_version; 0 none
  bool wpsMeansPrivacy = false; // Kismet 2025.09's live log
};

/// What a pre-header tells: Kismet's escapes of names, and its 2025.09 live
/// log, which writes "[WPS][ESS]" for every CCMP network.
void readPreHeader(const std::vector<std::string_view> &fields, section &s) {
  std::string_view model, release;
  for (std::size_t i = 1; i < fields.size(); ++i) {
    const std::string_view field = fields[i];
    const std::size_t equals = field.find('=');
    if (equals == std::string_view::npos)
      continue;
    const std::string_view key = trimmed(field.substr(0, equals));
    if (key == "model")
      model = trimmed(field.substr(equals + 1));
    else if (key == "release")
      release = trimmed(field.substr(equals + 1));
  }
  s.escapes = 0;
  s.wpsMeansPrivacy = false;
  if (!equalNoCase(model, "Kismet") || release.empty())
    return;
  // kismetdb_to_wiglecsv ends the release with the database's db_version
  // ("2019.02.01.6", "2023.07.R2.8"): the names are as that database's
  // writer escaped them. The live log ("2023.07.R2", "2025.09.0-b5d5a2d04")
  // escapes as its own release does.
  const std::size_t dot = release.rfind('.');
  const std::string_view last = release.substr(dot + 1);
  const bool numbered = std::count(release.begin(), release.end(), '.') >= 3 &&
                        !last.empty() && last.size() <= 3 &&
                        std::all_of(last.begin(), last.end(), [](char c) {
                          return c >= '0' && c <= '9';
                        });
  if (numbered)
    s.escapes = std::max(1, atoiValue(last));
  else
    s.escapes = atoiValue(release) >= 2023 ? 8 : 7;
  s.wpsMeansPrivacy = release.substr(0, 8) == "2025.09." &&
                      release.find('-') != std::string_view::npos;
}

/// The columns of a header line; \p missing names the first needed column
/// that it lacks.
void readHeader(const std::vector<std::string_view> &fields, section &s,
                std::string &missing) {
  std::fill(std::begin(s.at), std::end(s.at), -1);
  s.names = fields.size();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string_view name = trimmed(fields[i]);
    for (int c = 0; c < wigleColumnCount; ++c)
      if (s.at[c] < 0 &&
          (equalNoCase(name, columnNames[c][0]) ||
           (columnNames[c][1] && equalNoCase(name, columnNames[c][1]))))
        s.at[c] = static_cast<int>(i);
  }
  if (missing.empty())
    for (int c : {macColumn, latColumn, lonColumn})
      if (s.at[c] < 0) {
        missing = columnNames[c][0];
        break;
      }
}

/// A byte that Kismet's CSV writer gives as a backslash and three octal
/// digits: no printable ASCII, or a comma or a quote.
bool mungedByte(int byte) {
  return byte < 0x20 || byte > 0x7E || byte == ',' || byte == '"';
}

} // namespace

std::string wiglecsvName(std::string_view text, int escapes) {
  if (escapes == 0)
    return std::string(text); // the WiGLE app and collectors: the bytes
  if (escapes < 8)
    return kismetName(text, escapes); // one octal form for both layers
  // From 2023 on, the name as Kismet holds it escapes a quote and a
  // backslash with a backslash; its CSV writer then gives the bytes it
  // cannot write as octal escapes. Those are undone first.
  std::string held;
  held.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' &&
        text[i + 1] <= '3' && text[i + 2] >= '0' && text[i + 2] <= '7' &&
        text[i + 3] >= '0' && text[i + 3] <= '7') {
      const int byte = (text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                       (text[i + 3] - '0');
      if (mungedByte(byte)) {
        held.push_back(static_cast<char>(byte));
        i += 3;
        continue;
      }
    }
    held.push_back(text[i]);
  }
  return kismetName(held, escapes);
}

bool wiglecsvPrivacy(std::string_view authMode, bool wpsMeansPrivacy,
                     bool &adhoc) {
  auto alnum = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
           (c >= 'a' && c <= 'z');
  };
  bool privacy = false;
  adhoc = false;
  std::size_t i = 0;
  while (i < authMode.size()) {
    while (i < authMode.size() && !alnum(authMode[i]))
      ++i;
    std::size_t end = i;
    while (end < authMode.size() && alnum(authMode[end]))
      ++end;
    const std::string_view word = authMode.substr(i, end - i);
    i = end;
    // WPA, WPA2, WPA3, WEP and WAPI in any writer's spelling, and the
    // words of their parts.
    const std::string_view head = word.substr(0, 3);
    if (equalNoCase(head, "WPA") || equalNoCase(head, "WEP") ||
        equalNoCase(word, "RSN") || equalNoCase(word, "PSK") ||
        equalNoCase(word, "EAP") || equalNoCase(word, "SAE") ||
        equalNoCase(word, "OWE") ||
        (wpsMeansPrivacy && equalNoCase(word, "WPS")))
      privacy = true;
    else if (equalNoCase(word, "IBSS"))
      adhoc = true;
  }
  return privacy;
}

bool wiglecsvTime(std::string_view text, std::int64_t &seconds) {
  text = trimmed(text);
  std::size_t i = 0;
  auto number = [&](int &value, std::size_t maxDigits) {
    const std::size_t start = i;
    value = 0;
    while (i < text.size() && i - start < maxDigits && text[i] >= '0' &&
           text[i] <= '9')
      value = value * 10 + (text[i++] - '0');
    return i > start;
  };
  auto separator = [&](char c) {
    if (i >= text.size() || text[i] != c)
      return false;
    ++i;
    return true;
  };
  int a, b, c, hour, minute, second;
  if (!number(a, 4))
    return false;
  int year, month, day;
  if (separator('-')) {
    year = a;
    if (!number(month, 2) || !separator('-') || !number(day, 2))
      return false;
  } else if (separator('/')) {
    month = a;
    if (!number(b, 2) || !separator('/') || !number(c, 4))
      return false;
    day = b;
    year = c;
  } else {
    return false;
  }
  if (i >= text.size() || (text[i] != ' ' && text[i] != 'T'))
    return false;
  while (i < text.size() && (text[i] == ' ' || text[i] == 'T'))
    ++i;
  if (!number(hour, 2) || !separator(':') || !number(minute, 2) ||
      !separator(':') || !number(second, 2) || i != text.size())
    return false;
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 ||
      hour > 23 || minute > 59 || second > 60)
    return false;
  // Days since 1970-01-01 of the civil date.
  const int y = month <= 2 ? year - 1 : year;
  const int era = y / 400;
  const int yearOfEra = y - era * 400;
  const int dayOfYear =
      (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra =
      yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  const std::int64_t days =
      static_cast<std::int64_t>(era) * 146097 + dayOfEra - 719468;
  seconds = days * 86400 + hour * 3600 + minute * 60 + second;
  return true;
}

bool wiglecsvChannel(std::string_view channel, std::string_view frequency,
                     std::int32_t &number, channelBand &band) {
  number = 0;
  band = channelBand::unknown;
  // A frequency is in MHz; Kismet gives the kHz of a packet that is no
  // 802.11 packet, and its unreleased 1.6 log the kHz of every network.
  auto ofFrequency = [&](double f) {
    if (f >= 100000.0)
      f /= 1000.0;
    if (f != std::floor(f) || f > 100000.0)
      return false;
    const auto mhz = static_cast<std::int32_t>(f);
    if (mhz == 2484) {
      number = 14, band = channelBand::ghz24;
    } else if (mhz >= 2412 && mhz <= 2472 && (mhz - 2407) % 5 == 0) {
      number = (mhz - 2407) / 5, band = channelBand::ghz24;
    } else if (mhz >= 4910 && mhz <= 4980 && mhz % 5 == 0) {
      number = (mhz - 4000) / 5, band = channelBand::ghz5;
    } else if (mhz >= 5030 && mhz <= 5895 && mhz % 5 == 0) {
      number = (mhz - 5000) / 5, band = channelBand::ghz5;
    } else if (mhz == 5935 ||
               (mhz >= 5955 && mhz <= 7115 && (mhz - 5950) % 5 == 0)) {
      number = mhz == 5935 ? 2 : (mhz - 5950) / 5, band = channelBand::ghz6;
    } else {
      return false; // no 802.11 channel
    }
    return true;
  };
  const double mhz = strtodValue(frequency);
  if (mhz > 0.0)
    return ofFrequency(mhz);
  const std::int64_t given = atolValue(channel);
  if (given >= 1000)
    return ofFrequency(static_cast<double>(given));
  if (given < 1)
    return false;
  // Kismet numbers a 6 GHz channel (MHz - 5000) / 5, as in its databases
  // of 2019 to 2022.
  kismetdbChannel(channel, 0.0, number, band);
  return true;
}

namespace {

std::string upperCase(std::string_view text) {
  std::string upper(text);
  for (char &c : upper)
    c = upperAscii(c);
  return upper;
}

/// Networks by their MAC as a number: an open-addressing table, at most half
/// full, so that a row's lookup reads one slot.
class macTable {
public:
  /// The network of \p key, or \p next, which it becomes, where it has
  /// none yet (\p isNew).
  /// Asks the processor to fetch the slot of \p key ahead of find().
  void prefetch(std::uint64_t key) const {
    if (!slots_.empty())
      __builtin_prefetch(&slots_[slotOf(key)]);
  }

  std::uint32_t find(std::uint64_t key, std::uint32_t next, bool &isNew) {
    if (2 * (used_ + 1) > slots_.size())
      grow();
    std::size_t at = slotOf(key);
    while (slots_[at].index != empty && slots_[at].key != key)
      at = (at + 1) & (slots_.size() - 1);
    isNew = slots_[at].index == empty;
    if (isNew) {
      slots_[at] = {key, next};
      ++used_;
    }
    return slots_[at].index;
  }

private:
  static constexpr std::uint32_t empty = 0xFFFFFFFF;
  struct slot {
    std::uint64_t key = 0;
    std::uint32_t index = empty;
  };
  std::size_t slotOf(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 20) &
           (slots_.size() - 1);
  }
  void grow() {
    std::vector<slot> old(slots_.empty() ? 1024 : 2 * slots_.size());
    old.swap(slots_);
    for (const slot &s : old)
      if (s.index != empty) {
        std::size_t at = slotOf(s.key);
        while (slots_[at].index != empty)
          at = (at + 1) & (slots_.size() - 1);
        slots_[at] = s;
      }
  }
  std::vector<slot> slots_;
  std::size_t used_ = 0;
};

} // namespace

void wiglecsvContent::points(std::size_t network,
                             std::vector<kisgps> &out) const {
  out.clear();
  for (std::uint32_t k = start_[network]; k != start_[network + 1]; ++k) {
    const std::uint32_t i = order_[k];
    const storedPoint &p = store_[i >> blockBits][i & blockMask];
    kisgps point;
    point.timeSec = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(p.time, INT32_MIN, INT32_MAX));
    point.lat = p.lat;
    point.lon = p.lon;
    point.alt = p.alt;
    point.signal = p.signal;
    out.push_back(point);
  }
}

std::size_t wiglecsvContent::pointCount(std::size_t network) const {
  return start_[network + 1] - start_[network];
}

wiglecsvContent readWiglecsv(std::istream &in) {
  wiglecsvContent log;
  csvRecords records(in);
  std::vector<std::string_view> fields;
  section s;
  std::fill(std::begin(s.at), std::end(s.at), -1);
  bool haveHeader = false, headerNext = false;
  // A network by its MAC: a number where the text is a MAC address, else
  // the text in upper case.
  macTable byNumber;
  std::unordered_map<std::string, std::uint32_t> byText;
  // What every row of a network changes, in one place: a row reads and
  // writes one network's entry here, and its record only while the record
  // has yet to learn its name or channel.
  struct running {
    double minLat = 0.0, minLon = 0.0, maxLat = 0.0, maxLon = 0.0;
    std::int64_t seen[2] = {0, 0};
    std::int32_t fixSignal = 0, anySignal = 0;
    bool fixed = false, named = false, channelKnown = false, timeKnown = false;
    bool encrypted = false, adhoc = false;
  };
  std::vector<running> open;
  std::uint32_t stored = 0;

  while (records.next(fields)) {
    if (fields[0].substr(0, 10) == "WigleWifi-") {
      readPreHeader(fields, s);
      headerNext = true;
      continue;
    }
    if (headerNext || !haveHeader) {
      readHeader(fields, s, log.missing);
      haveHeader = true;
      headerNext = false;
      continue;
    }
    // A last record that the end of the file cut short is no observation.
    if (records.openQuote() || (records.unended() && fields.size() < s.names)) {
      log.damageLine = records.line();
      break;
    }
    // Some writers put an SSID's commas into the row as they are: the
    // fields beyond the header's belong to the SSID.
    if (fields.size() > s.names && s.at[ssidColumn] >= 0) {
      const std::size_t extra = fields.size() - s.names;
      const auto at = static_cast<std::size_t>(s.at[ssidColumn]);
      const std::string_view last = fields[at + extra];
      fields[at] =
          std::string_view(fields[at].data(),
                           static_cast<std::size_t>(last.data() + last.size() -
                                                    fields[at].data()));
      fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(at + 1),
                   fields.begin() +
                       static_cast<std::ptrdiff_t>(at + 1 + extra));
    }
    auto field = [&](wigleColumn c) -> std::string_view {
      const int at = s.at[c];
      return at >= 0 && static_cast<std::size_t>(at) < fields.size()
                 ? fields[static_cast<std::size_t>(at)]
                 : std::string_view();
    };
    const std::string_view type = trimmed(field(typeColumn));
    if (!type.empty() && !equalNoCase(type, "WIFI"))
      continue; // Bluetooth, cell towers
    const std::string_view mac = trimmed(field(macColumn));
    if (mac.empty())
      continue;
    // The network's entries are in memory that rows reach in no order: they
    // are fetched while the row's numbers are read.
    std::uint64_t number;
    const bool isMac = macKey(mac, number);
    if (isMac)
      byNumber.prefetch(number);
    std::int64_t time = 0;
    const bool timed = wiglecsvTime(field(firstSeenColumn), time);
    const std::int32_t rssi = atoiValue(field(rssiColumn));
    const std::string_view latText = trimmed(field(latColumn));
    const std::string_view lonText = trimmed(field(lonColumn));
    const bool located = !latText.empty() && !lonText.empty();
    const double lat = located ? strtodValue(latText) : 0.0;
    const double lon = located ? strtodValue(lonText) : 0.0;
    const bool fix = located && !(lat == 0.0 && lon == 0.0) &&
                     std::isfinite(lat) && std::isfinite(lon);
    const auto next = static_cast<std::uint32_t>(log.networks.size());
    std::uint32_t index;
    bool isNew;
    if (isMac) {
      index = byNumber.find(number, next, isNew);
    } else {
      const auto found = byText.emplace(upperCase(mac), next);
      index = found.first->second;
      isNew = found.second;
    }
    if (isNew) {
      log.networks.emplace_back();
      log.networks.back().bssid = upperCase(mac);
      open.emplace_back();
    }
    // The running entry is fetched while the row's words are read.
    __builtin_prefetch(&open[index]);
    bool adhoc = false;
    const bool privacy =
        wiglecsvPrivacy(field(authColumn), s.wpsMeansPrivacy, adhoc);
    const double alt = fix ? strtodValue(field(altColumn)) : 0.0;
    running &r = open[index];
    if (!r.named) {
      wiglecsvNetwork &n = log.networks[index];
      n.ssid = wiglecsvName(field(ssidColumn), s.escapes);
      r.named = !n.ssid.empty();
    }
    r.encrypted = r.encrypted || privacy;
    r.adhoc = r.adhoc || adhoc;
    if (!r.channelKnown)
      r.channelKnown = wiglecsvChannel(
          field(channelColumn), field(frequencyColumn),
          log.networks[index].channel, log.networks[index].band);
    if (timed) {
      if (!r.timeKnown || time < r.seen[0])
        r.seen[0] = time;
      if (!r.timeKnown || time > r.seen[1])
        r.seen[1] = time;
      r.timeKnown = true;
    }
    if (rssi != 0 && (r.anySignal == 0 || rssi > r.anySignal))
      r.anySignal = rssi; // 0 is no reading
    if (!fix || stored == wiglecsvContent::noPoint)
      continue;
    if ((stored & wiglecsvContent::blockMask) == 0)
      log.store_.push_back(std::make_unique<wiglecsvContent::storedPoint[]>(
          wiglecsvContent::blockMask + 1));
    wiglecsvContent::storedPoint &point =
        log.store_[stored >> wiglecsvContent::blockBits]
                  [stored & wiglecsvContent::blockMask];
    point.time = time;
    point.lat = lat;
    point.lon = lon;
    point.alt = alt;
    point.signal = rssi;
    point.network = index;
    ++stored;
    if (!r.fixed) {
      r.fixed = true;
      r.minLat = r.maxLat = lat;
      r.minLon = r.maxLon = lon;
    } else {
      r.minLat = std::min(r.minLat, lat);
      r.maxLat = std::max(r.maxLat, lat);
      r.minLon = std::min(r.minLon, lon);
      r.maxLon = std::max(r.maxLon, lon);
    }
    if (rssi != 0 && (r.fixSignal == 0 || rssi > r.fixSignal))
      r.fixSignal = rssi;
  }
  log.readFailed = in.bad();
  // Each network's points in file order, one run of the point order each:
  // counted, then placed.
  log.start_.assign(log.networks.size() + 1, 0);
  for (std::uint32_t i = 0; i < stored; ++i)
    ++log.start_[log.store_[i >> wiglecsvContent::blockBits]
                           [i & wiglecsvContent::blockMask]
                               .network +
                 1];
  for (std::size_t n = 1; n < log.start_.size(); ++n)
    log.start_[n] += log.start_[n - 1];
  log.order_.resize(stored);
  {
    std::vector<std::uint32_t> placed(log.start_.begin(), log.start_.end() - 1);
    for (std::uint32_t i = 0; i < stored; ++i)
      log.order_[placed[log.store_[i >> wiglecsvContent::blockBits]
                                  [i & wiglecsvContent::blockMask]
                                      .network]++] = i;
  }
  // The strongest reading where the network was heard with a fix, else
  // anywhere; a network never heard with a fix has no position.
  for (std::size_t i = 0; i < log.networks.size(); ++i) {
    wiglecsvNetwork &n = log.networks[i];
    const running &r = open[i];
    n.signal = r.fixSignal != 0 ? r.fixSignal : r.anySignal;
    n.encrypted = r.encrypted;
    n.adhoc = r.adhoc;
    n.minLat = r.minLat;
    n.minLon = r.minLon;
    n.maxLat = r.maxLat;
    n.maxLon = r.maxLon;
    n.seen[0] = r.seen[0];
    n.seen[1] = r.seen[1];
  }
  return log;
}

bool startsAsWiglecsv(const std::string &path) {
  return firstBytes(path, 10) == "WigleWifi-";
}

wiglecsvReader::wiglecsvReader(wiglecsvContent content)
    : content_(std::move(content)) {
  hasPoints_ = !content_.store_.empty();
}

std::string wiglecsvReader::surveyDate() {
  // The day of the first row of any network, in UTC.
  bool any = false;
  std::int64_t first = 0;
  for (const wiglecsvNetwork &n : content_.networks)
    if (n.seen[0] != 0 && (!any || n.seen[0] < first)) {
      first = n.seen[0];
      any = true;
    }
  if (!any)
    return "0000-00-00";
  std::string day, month;
  std::int32_t date = 0, hour = 0, min = 0, sec = 0, year = 0;
  setKismetTime(first, day, month, date, hour, min, sec, year);
  static const char *const months[] = {"Jan", "Feb", "Mar", "Apr",
                                       "May", "Jun", "Jul", "Aug",
                                       "Sep", "Oct", "Nov", "Dec"};
  int m = 1;
  while (m < 12 && month != months[m - 1])
    ++m;
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(year), m,
                static_cast<int>(date));
  return text;
}

bool wiglecsvReader::next(kismet &rec) {
  if (next_ >= content_.networks.size())
    return false;
  wiglecsvNetwork &n = content_.networks[next_++];
  // Made as a .kismet access point is made from its packets alone.
  rec = kismet();
  rec.valid = n.bssid.size() == 17;
  rec.number = static_cast<std::int32_t>(next_);
  rec.bssid = n.bssid;
  setKismetTime(n.seen[0], rec.firstDay, rec.firstMonth, rec.firstDate,
                rec.firstHour, rec.firstMin, rec.firstSec, rec.firstYear);
  setKismetTime(n.seen[1], rec.lastDay, rec.lastMonth, rec.lastDate,
                rec.lastHour, rec.lastMin, rec.lastSec, rec.lastYear);
  rec.minLat = n.minLat;
  rec.minLon = n.minLon;
  rec.maxLat = n.maxLat;
  rec.maxLon = n.maxLon;
  rec.type = n.adhoc ? "ad-hoc" : "infrastructure";
  rec.ssid = n.ssid.empty() ? "<no ssid>" : n.ssid;
  rec.info = "None";
  rec.channel = n.channel;
  rec.band = n.band;
  if (rec.channel < 1)
    rec.valid = false; // a channel no row told
  rec.wep = n.encrypted ? "Yes" : "No";
  rec.bestSignal = n.signal;
  content_.points(next_ - 1, current_);
  return true;
}

std::string wiglecsvReader::failure() const {
  return content_.damageLine == 0 ? ""
                                  : "*ERROR = DAMAGED LOG, READ UP TO LINE " +
                                        std::to_string(content_.damageLine);
}

std::unique_ptr<logReader> openWiglecsvLog(const std::string &path,
                                           const logKind & /*kind*/,
                                           const gpsGroups & /*track*/,
                                           std::string &refusal) {
  // The whole log is read before anything is written: its rows are
  // grouped into networks, and a header without a needed column refuses it.
  inputFile in(path);
  wiglecsvContent content = readWiglecsv(in);
  if (!in.is_open() || content.readFailed) {
    refusal = "*ERROR = INVALID INPUT FILE";
    return nullptr;
  }
  if (!content.missing.empty()) {
    refusal = "*ERROR = UNKNOWN LOG LAYOUT, MISSING COLUMN " + content.missing;
    return nullptr;
  }
  return std::make_unique<wiglecsvReader>(std::move(content));
}

std::string wiglecsvLogDate(const std::string &path) {
  inputFile in(path);
  return wiglecsvReader(readWiglecsv(in)).surveyDate();
}
