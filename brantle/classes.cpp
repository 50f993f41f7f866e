#include "classes.h"
#include "files.h"
#include "input.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <utility>

int common::fileCheck(std::string path) {
  // Only a regular file is opened: a FIFO without a writer would block the
  // run, and a device such as /dev/zero never ends.
  if (!isRegularFile(path))
    return 0;
  inputFile in(path);
  std::string word;
  int usable = (in >> word) ? 1 : 0;
  return usable;
}

// Both scanners read the stream buffer directly, one character at a time,
// and leave the stream in the state that an unformatted get() at the end of
// the input leaves: end of file and failed.
void common::skipThis(std::istream &in, char delim) {
  if (!in.good()) {
    in.setstate(std::ios::failbit);
    return;
  }
  std::streambuf *buf = in.rdbuf();
  const int wanted = static_cast<unsigned char>(delim);
  for (;;) {
    int c = buf->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(std::ios::eofbit | std::ios::failbit);
      return;
    }
    if (c == wanted)
      return;
  }
}

std::string common::getThis(std::istream &in, char delim) {
  std::string text;
  if (!in.good()) {
    in.setstate(std::ios::failbit);
    return text;
  }
  std::streambuf *buf = in.rdbuf();
  const int wanted = static_cast<unsigned char>(delim);
  bool leading = true;
  for (;;) {
    int c = buf->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(std::ios::eofbit | std::ios::failbit);
      break;
    }
    if (c == wanted)
      break;
    if (leading && c == ' ')
      continue; // only the spaces in front go
    leading = false;
    text.push_back(static_cast<char>(c));
  }
  return text;
}

int common::getHexChar(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return 0;
}

std::int32_t common::getHexStr(std::string s) {
  std::uint32_t value = 0;
  for (char c : s)
    value = value * 16u + static_cast<std::uint32_t>(getHexChar(c));
  return static_cast<std::int32_t>(value);
}

namespace {

/// A final mix, so that the low bits index the table well.
std::uint64_t mixed(std::uint64_t h) {
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ULL;
  return h ^ (h >> 32);
}

constexpr std::uint64_t packedBit = 1ULL << 63;

/// A key's tag. A BSSID as Kismet writes it (17 characters, upper-case
/// hexadecimal pairs joined by ':') is its 48 bits with the top bit set, so
/// that equal tags are equal keys; any other key has its hash (FNV-1a)
/// with the top bit clear, and its text decides.
std::uint64_t tagOf(std::string_view key) {
  if (key.size() == 17) {
    std::uint64_t packed = 0;
    std::size_t i = 0;
    for (; i < 17; ++i) {
      const char c = key[i];
      if (i % 3 == 2) {
        if (c != ':')
          break;
      } else if (c >= '0' && c <= '9') {
        packed = packed << 4 | static_cast<std::uint64_t>(c - '0');
      } else if (c >= 'A' && c <= 'F') {
        packed = packed << 4 | static_cast<std::uint64_t>(c - 'A' + 10);
      } else {
        break;
      }
    }
    if (i == 17)
      return packedBit | packed;
  }
  std::uint64_t h = 14695981039346656037ULL;
  for (unsigned char c : key)
    h = (h ^ c) * 1099511628211ULL;
  return mixed(h) & ~packedBit;
}

} // namespace

const gpsGroups::slot *gpsGroups::lookup(std::string_view key,
                                         std::uint64_t tag) const {
  if (table_.empty())
    return nullptr;
  const std::size_t mask = table_.size() - 1;
  for (std::size_t i = mixed(tag) & mask;; i = (i + 1) & mask) {
    const slot &s = table_[i];
    if (s.key == noKey)
      return nullptr;
    if (s.tag == tag && ((tag & packedBit) != 0 || keys_[s.key].key == key))
      return &s;
  }
}

std::size_t gpsGroups::freeSlot(std::uint64_t tag) const {
  const std::size_t mask = table_.size() - 1;
  std::size_t i = mixed(tag) & mask;
  while (table_[i].key != noKey)
    i = (i + 1) & mask;
  return i;
}

const gpsGroups::slot &gpsGroups::keySlot(std::string_view key,
                                          std::size_t newGroup, bool &isNew) {
  const std::uint64_t tag = tagOf(key);
  const slot *found = lookup(key, tag);
  isNew = found == nullptr;
  if (found)
    return *found;
  if (2 * (keys_.size() + 1) > table_.size()) {
    std::vector<slot> old(std::max<std::size_t>(64, 2 * table_.size()));
    old.swap(table_);
    for (const slot &s : old)
      if (s.key != noKey)
        table_[freeSlot(s.tag)] = s;
  }
  slot &s = table_[freeSlot(tag)];
  s.tag = tag;
  s.key = static_cast<std::uint32_t>(keys_.size());
  s.first = static_cast<std::uint32_t>(newGroup);
  keys_.push_back({std::string(key), {}});
  return s;
}

const std::vector<std::size_t> &gpsGroups::find(std::string_view bssid) const {
  static const std::vector<std::size_t> none;
  const slot *found = lookup(bssid, tagOf(bssid));
  return found ? keys_[found->key].groups : none;
}

const std::string &gpsGroups::key(std::size_t g) const {
  return keys_[groupKeys_[g]].key;
}

void gpsGroups::clear() {
  groups.clear();
  table_.clear();
  keys_.clear();
  groupKeys_.clear();
  openGroup("");
  groups[0].emplace_back();
}

std::size_t gpsGroups::openGroup(std::string_view bssid) {
  bool isNew = false;
  const slot &key = keySlot(bssid, groups.size(), isNew);
  keys_[key.key].groups.push_back(groups.size());
  groupKeys_.push_back(key.key);
  groups.emplace_back();
  return groups.size() - 1;
}

std::size_t gpsGroups::groupOf(std::string_view bssid) {
  const slot *found = lookup(bssid, tagOf(bssid));
  return found ? found->first : openGroup(bssid);
}

void gpsGroups::addPoint(std::string_view bssid, const kisgps &point) {
  groups[groupOf(bssid)].push_back(point);
}

bool kismet::sanityCheck() const {
  return minLat != 0.0 && maxLat != 0.0 && minLon != 0.0 && maxLon != 0.0;
}

bool wiscan::sanityCheck() const {
  bool sane = true;
  if (latitude == 0.0)
    sane = false;
  if (longitude == 0.0)
    sane = false;
  return sane;
}

void supplementSignal(kismet &record, const gpsGroups &track) {
  if (track.groups.empty()) {
    record.bestSignal = 0;
    record.bestNoise = 0;
    record.bestQuality = 0;
    return;
  }
  const std::vector<std::size_t> &matches = track.find(record.bssid);
  if (matches.empty())
    return;
  const kisgps &first = track.groups[matches.back()].front();
  record.bestSignal = first.signal;
  record.bestNoise = first.noise;
  record.bestQuality = first.quality;
}

void fillUnsetMaximum(kismet &rec) {
  if (rec.maxLat == 0.0 && rec.minLat != 0.0)
    rec.maxLat = rec.minLat;
  if (rec.maxLon == 0.0 && rec.minLon != 0.0)
    rec.maxLon = rec.minLon;
}
