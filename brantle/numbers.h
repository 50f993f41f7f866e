// brantle's one number reader. Kismet's logs hold numbers as text, read by
// three rules:
// - the C library's (atoi, atol, strtod): leading white space, a sign, the
//   longest number, the rest ignored, 0 without one (the track's values);
// - the stream's (`in >> value`), where the scanning readers meet a number
//   in the middle of a log and must leave the stream where `>>` leaves it;
// - a field's: a whole delimited field that holds one number and nothing
//   but blanks or tabs around it (the later CSV, netxml and JSON fields).
// All three read the plain decimal forms that nearly every number has
// ([-]digits[.digits]) the same way, directly; both ways give the value of
// the C library's conversion.
#ifndef BRANTLE_NUMBERS_H
#define BRANTLE_NUMBERS_H

#include <cstdint>
#include <istream>
#include <string_view>

class kismet;

/// The atol rule, clamped to 64 bits instead of overflowing.
std::int64_t atolValue(std::string_view text);

/// The atoi rule, clamped to the 32-bit range.
std::int32_t atoiValue(std::string_view text);

/// The decimal strtod rule: [space][sign]digits[.digits][(e|E)[sign]digits];
/// "inf", "nan" and hexadecimal texts are no numbers.
double strtodValue(std::string_view text);

/// `in >> value`: the stream fails where the text is no number.
void extract(std::istream &in, std::int32_t &value);
void extract(std::istream &in, float &value);
void extract(std::istream &in, double &value);

/// extract(); a text that is no number (or is out of range) makes \p rec
/// invalid, and the failure is cleared so that reading goes on.
template <class T> bool readNumber(std::istream &in, T &value, kismet &rec);

/// A field that holds one number and nothing else but blanks or tabs around
/// it; false, with \p value untouched, for any other text.
bool fieldNumber(std::string_view text, std::int32_t &value);
bool fieldNumber(std::string_view text, float &value);
bool fieldNumber(std::string_view text, double &value);

#endif
