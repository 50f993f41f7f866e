// Scanning pieces that every Kismet log reader of brantle uses.
#ifndef BRANTLE_SCAN_H
#define BRANTLE_SCAN_H

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

/// infrastructure, probe, data or ad-hoc: the network types a record may
/// carry.
bool isNetworkType(const std::string &type);

/// The characters through the next line feed (or to the end), without it.
/// Fails the stream when nothing at all was left to read.
std::string takeLine(std::istream &in);

/// A Kismet time as day name, month name, day, hh:mm:ss and year. False when
/// one of its parts cannot be read.
bool readTime(std::istream &in, std::string &day, std::string &month,
              std::int32_t &date, std::int32_t &hour, std::int32_t &min,
              std::int32_t &sec, std::int32_t &year);

/// A field that holds one number and nothing else but blanks around it.
bool fieldNumber(std::string_view text, std::int32_t &value);
bool fieldNumber(std::string_view text, float &value);
bool fieldNumber(std::string_view text, double &value);

/// A field that holds a Kismet time (readTime).
bool fieldTime(std::string_view text, std::string &day, std::string &month,
               std::int32_t &date, std::int32_t &hour, std::int32_t &min,
               std::int32_t &sec, std::int32_t &year);

/// The survey date, year-month-day, from a Kismet time whose day name \p in
/// has just passed; the year runs to \p separator.
std::string logDateAfterDayName(std::istream &in, char separator);

#endif
