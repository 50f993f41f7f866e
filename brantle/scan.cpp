/*
 * Helpers for reading log text. takeLine reads raw lines, readTime and fieldTime split a
 * day-month-date-clock-year stamp into fields, logDateAfterDayName and detectionRunDate build a
 * year-month-day string from a header, decodeReferences turns character references back into text,
 * and attributeValue picks one attribute out of a tag. dropStartBox clears bounds that no point
 * has widened.
 */
#include "scan.h"
#include "classes.h"
#include "input.h"
#include "memory.h"
#include "numbers.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace {

const char *const monthTable[][2] = {
    {"Jan", "01-"}, {"Feb", "02-"}, {"Mar", "03-"}, {"Apr", "04-"},
    {"May", "05-"}, {"Jun", "06-"}, {"Jul", "07-"}, {"Aug", "08-"},
    {"Sep", "09-"}, {"Oct", "10-"}, {"Nov", "11-"}, {"Dec", "12-"}};

// Unknown month words, including differing case, give "00-" rather than failing.
std::string monthText(const std::string &word) {
  for (const auto &row : monthTable)
    if (word == row[0])
      return row[1];
  return "00-";
}

} // namespace

bool isNetworkType(const std::string &type) {
  return type == "infrastructure" || type == "probe" || type == "data" ||
         type == "ad-hoc";
}

// Reads straight from the buffer up to '\n', which is dropped; a '\r' stays in the line.
std::string takeLine(std::istream &in) {
  std::string line;
  if (!in.good()) {
    in.setstate(std::ios::failbit);
    return line;
  }
  std::streambuf *buf = in.rdbuf();
  for (;;) {
    int c = buf->sbumpc();
    // Failbit is set only when end of input comes before any byte, so a last line "ab" with no
    // newline is returned with just eofbit, and a read loop stops on the following call.
    if (c == std::char_traits<char>::eof()) {
      in.setstate(line.empty() ? std::ios::eofbit | std::ios::failbit
                               : std::ios::eofbit);
      break;
    }
    if (c == '\n')
      break;
    line.push_back(static_cast<char>(c));
  }
  return line;
}

bool readTime(std::istream &in, std::string &day, std::string &month,
              std::int32_t &date, std::int32_t &hour, std::int32_t &min,
              std::int32_t &sec, std::int32_t &year) {
  if (!(in >> day >> month))
    return false;
  extract(in, date);
  extract(in, hour);
  if (!in)
    return false;
  // Drops the single separator between clock fields, normally ':'.
  skipOne(in);
  extract(in, min);
  if (!in)
    return false;
  skipOne(in);
  extract(in, sec);
  extract(in, year);
  return static_cast<bool>(in);
}

void skipOne(std::istream &in) { in.get(); }

bool fieldTime(std::string_view text, std::string &day, std::string &month,
               std::int32_t &date, std::int32_t &hour, std::int32_t &min,
               std::int32_t &sec, std::int32_t &year) {
  const std::string copy(text);
  memoryBuffer buffer(copy);
  std::istream in(&buffer);
  return readTime(in, day, month, date, hour, min, sec, year);
}

std::string logDateAfterDayName(std::istream &in, char separator) {
  std::string month, day, minutesSeconds;
  in >> month;
  std::string date = monthText(month);
  in >> day;
  // A one-digit day is padded, so "Mar" and "3" give "03-03".
  date += day.size() == 1 ? "0" + day : day;
  // The hour is skipped up to ':', then minutes and seconds are read as one word and not used.
  common::skipThis(in, ':');
  in >> minutesSeconds;
  std::string year = common::getThis(in, separator);
  // A damaged log may lack the separator for many lines; the date stays on
  // its own header line.
  year.erase(std::min(year.find_first_of("\r\n"), year.size()));
  return year + "-" + date;
}

// Bounds still at these starting extremes mean no point was recorded.
void dropStartBox(kismet &rec) {
  if (rec.minLat == 90.0 && rec.minLon == 180.0 && rec.maxLat == -90.0 &&
      rec.maxLon == -180.0)
    rec.minLat = rec.minLon = rec.maxLat = rec.maxLon = 0.0;
}

std::string detectionRunDate(const std::string &path) {
  // <detection-run kismet-version="2.8.0" start-time="Mon Mar  3 ...
  inputFile in(path);
  std::string word;
  // Skips words up to the tag; without it the stream fails and later reads yield empty strings.
  while (in >> word && word != "<detection-run") {
  }
  in >> word;
  common::skipThis(in, '"');
  in >> word;
  return logDateAfterDayName(in, '"');
}

std::string decodeReferences(const std::string &text) {
  static const char *const named[][2] = {{"&amp;", "&"},
                                         {"&lt;", "<"},
                                         {"&gt;", ">"},
                                         {"&quot;", "\""},
                                         {"&apos;", "'"}};
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '&') {
      out.push_back(text[i++]);
      continue;
    }
    bool decoded = false;
    for (const auto &ref : named) {
      std::size_t len = std::char_traits<char>::length(ref[0]);
      if (text.compare(i, len, ref[0]) == 0) {
        out += ref[1];
        i += len;
        decoded = true;
        break;
      }
    }
    // A numeric reference needs digits, a closing ';' within eight digits and a code from 1 to
    // 127; "&#0;" or "&#65" is copied as plain text, one '&' at a time.
    if (!decoded && text.compare(i, 2, "&#") == 0) {
      std::size_t j = i + 2;
      bool hex = j < text.size() && (text[j] == 'x' || text[j] == 'X');
      if (hex)
        ++j;
      std::size_t digitsStart = j;
      long code = 0;
      while (j < text.size() && j - digitsStart < 8 &&
             (hex ? std::isxdigit(static_cast<unsigned char>(text[j]))
                  : std::isdigit(static_cast<unsigned char>(text[j])))) {
        code = code * (hex ? 16 : 10) + common::getHexChar(text[j]);
        ++j;
      }
      if (j > digitsStart && j < text.size() && text[j] == ';' && code >= 1 &&
          code <= 127) {
        out.push_back(static_cast<char>(code));
        i = j + 1;
        decoded = true;
      }
    }
    if (!decoded)
      out.push_back(text[i++]);
  }
  return out;
}

std::string attributeValue(const std::string &text, std::string_view name) {
  std::string found;
  bool seen = false;
  forEachAttribute(text, [&](std::string_view n, std::string_view value) {
    // The first attribute of that name wins; an absent one and an empty value both return "".
    if (!seen && n == name) {
      seen = true;
      found = std::string(value);
    }
  });
  return found;
}
