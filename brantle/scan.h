// The scanning that every Kismet log reader of brantle shares: lines,
// times, dates, network types, XML attributes and references.
#ifndef BRANTLE_SCAN_H
#define BRANTLE_SCAN_H

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <type_traits>

/// infrastructure, probe, data or ad-hoc: the network types a record may
/// carry.
bool isNetworkType(const std::string &type);

/// One character, whatever it is.
void skipOne(std::istream &in);

/// The characters through the next line feed (or to the end), without it.
/// Fails the stream when nothing at all was left to read.
std::string takeLine(std::istream &in);

/// A Kismet time as day name, month name, day, hh:mm:ss and year. False when
/// one of its parts cannot be read.
bool readTime(std::istream &in, std::string &day, std::string &month,
              std::int32_t &date, std::int32_t &hour, std::int32_t &min,
              std::int32_t &sec, std::int32_t &year);

/// A field that holds a Kismet time (readTime).
bool fieldTime(std::string_view text, std::string &day, std::string &month,
               std::int32_t &date, std::int32_t &hour, std::int32_t &min,
               std::int32_t &sec, std::int32_t &year);

/// The survey date, year-month-day, from a Kismet time whose day name \p in
/// has just passed; the year runs to \p separator.
std::string logDateAfterDayName(std::istream &in, char separator);

/// The survey date of an XML log of either generation, from the start-time
/// of its <detection-run element.
std::string detectionRunDate(const std::string &path);

class kismet;

/// Kismet 3.x to 2008 starts a network's box at latitude 90 and longitude
/// 180 over -90 and -180, and keeps it so when it never had a fix: such a
/// box is no position, and becomes the zero box that a log without GPS
/// has. Any other box stays.
void dropStartBox(kismet &rec);

/// Decodes &amp; &lt; &gt; &quot; &apos; and &#N; / &#xH; for code points 1
/// to 127, left to right in one pass; any other reference stays as written.
std::string decodeReferences(const std::string &text);

/// The value of the first NAME="VALUE" attribute called \p name; empty when
/// there is none.
std::string attributeValue(const std::string &text, std::string_view name);

/// Calls \p visit(name, value) for every NAME="VALUE" in \p text, in order;
/// a \p visit that returns bool stops the scan by returning false.
/// A name runs back from its '=' to a blank, quote, '<', '>', '/' or '='. A
/// value without its closing quote was cut off (a log or track that ends in
/// the middle of a line): it is no value, and the attribute counts as absent.
template <class Visit>
void forEachAttribute(std::string_view text, Visit visit) {
  auto endsName = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
           c == '\r' || c == '"' || c == '<' || c == '>' || c == '/' ||
           c == '=';
  };
  std::size_t at = 0;
  while ((at = text.find("=\"", at)) != std::string_view::npos) {
    std::size_t nameStart = at;
    while (nameStart > 0 && !endsName(text[nameStart - 1]))
      --nameStart;
    std::size_t valueStart = at + 2;
    std::size_t close = text.find('"', valueStart);
    if (close == std::string_view::npos)
      return;
    const std::string_view name = text.substr(nameStart, at - nameStart);
    const std::string_view value = text.substr(valueStart, close - valueStart);
    if constexpr (std::is_same_v<decltype(visit(name, value)), bool>) {
      if (!visit(name, value))
        return;
    } else {
      visit(name, value);
    }
    at = close;
  }
}

#endif
