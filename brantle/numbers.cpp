#include "numbers.h"
#include "classes.h"
#include "memory.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// Reads the plain decimal form at \p begin: [-]digits, and for a fraction
/// [.digits]. The end of it, with \p value set, or nullptr where the text
/// there is not of that form or its value does not fit.
template <class T>
const char *plainNumber(const char *begin, const char *end, T &value) {
  const char *p = begin;
  if (p < end && *p == '-')
    ++p;
  const char *digits = p;
  while (p < end && isDigit(*p))
    ++p;
  if (p == digits)
    return nullptr;
  if constexpr (std::is_floating_point_v<T>) {
    if (p < end && *p == '.') {
      const char *fraction = ++p;
      while (p < end && isDigit(*p))
        ++p;
      if (p == fraction)
        return nullptr;
    }
  }
  T parsed{};
  const auto [stop, error] = std::from_chars(begin, p, parsed);
  if (error != std::errc() || stop != p)
    return nullptr;
  value = parsed;
  return p;
}

template <class T> void extractNumber(std::istream &in, T &value) {
  auto *held = in.good() ? dynamic_cast<scanBuffer *>(in.rdbuf()) : nullptr;
  if (held) {
    // White space in front is passed over, as `>>` passes it over. A plain
    // number that ends before the held bytes do, and is followed by no
    // character that `>>` would go on with, is taken directly.
    const char *begin = held->next();
    const char *end = held->end();
    while (begin < end && isSpace(*begin))
      ++begin;
    held->skip(static_cast<std::size_t>(begin - held->next()));
    T parsed{};
    const char *p = plainNumber(begin, end, parsed);
    const bool goesOn = p && p < end &&
                        (isDigit(*p) || *p == '.' || *p == 'e' || *p == 'E' ||
                         *p == 'x' || *p == 'X' || *p == '+' || *p == '-');
    if (p && p < end && !goesOn) {
      value = parsed;
      held->skip(static_cast<std::size_t>(p - begin));
      return;
    }
  }
  in >> value;
}

template <class T> bool numberOfField(std::string_view text, T &value) {
  std::size_t begin = 0;
  while (begin < text.size() && (text[begin] == ' ' || text[begin] == '\t'))
    ++begin;
  std::size_t end = text.size();
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
    --end;
  const char *last = text.data() + end;
  T parsed{};
  if (plainNumber(text.data() + begin, last, parsed) == last) {
    value = parsed;
    return true;
  }
  // Any other form as the stream reads it, with nothing after it.
  const std::string copy(text);
  memoryBuffer buffer(copy);
  std::istream in(&buffer);
  in >> parsed;
  if (in.fail())
    return false;
  for (int c; (c = in.rdbuf()->sbumpc()) != std::char_traits<char>::eof();)
    if (c != ' ' && c != '\t')
      return false;
  value = parsed;
  return true;
}

/// Where the number of a C-rule text starts: after its leading white space
/// and its sign, which \p negative tells.
std::size_t afterSpaceAndSign(std::string_view text, bool &negative) {
  std::size_t i = 0;
  while (i < text.size() && isSpace(text[i]))
    ++i;
  negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    negative = text[i++] == '-';
  return i;
}

} // namespace

/// The atol rule, clamped to 64 bits instead of overflowing.
std::int64_t atolValue(std::string_view text) {
  bool negative = false;
  std::size_t i = afterSpaceAndSign(text, negative);
  constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
  std::int64_t value = 0; // accumulated negative, so the minimum fits
  for (; i < text.size() && isDigit(text[i]); ++i) {
    int digit = text[i] - '0';
    value = value < (lowest + digit) / 10 ? lowest : value * 10 - digit;
  }
  if (negative)
    return value;
  return value == lowest ? std::numeric_limits<std::int64_t>::max() : -value;
}

/// The atoi rule, clamped to the 32-bit range.
std::int32_t atoiValue(std::string_view text) {
  std::int64_t v = atolValue(text);
  if (v < std::numeric_limits<std::int32_t>::min())
    return std::numeric_limits<std::int32_t>::min();
  if (v > std::numeric_limits<std::int32_t>::max())
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

/// The decimal strtod rule: [space][sign]digits[.digits][(e|E)[sign]digits];
/// "inf", "nan" and hexadecimal texts are no numbers.
double strtodValue(std::string_view text) {
  bool negative = false;
  std::size_t i = afterSpaceAndSign(text, negative);
  const std::size_t start = i;
  std::size_t digits = 0;
  while (i < text.size() && isDigit(text[i]))
    ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    std::size_t j = i + 1;
    while (j < text.size() && isDigit(text[j]))
      ++j, ++digits;
    if (digits > 0)
      i = j;
  }
  if (digits == 0)
    return 0.0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-'))
      ++j;
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j]))
        ++j;
      i = j;
    }
  }
  std::string_view number = text.substr(start, i - start);
  double value = 0.0;
  auto [end, ec] =
      std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc() || end != number.data() + number.size())
    value = std::strtod(std::string(number).c_str(), nullptr);
  return negative ? -value : value;
}

void extract(std::istream &in, std::int32_t &value) {
  extractNumber(in, value);
}
void extract(std::istream &in, float &value) { extractNumber(in, value); }
void extract(std::istream &in, double &value) { extractNumber(in, value); }

template <class T> bool readNumber(std::istream &in, T &value, kismet &rec) {
  extract(in, value);
  if (!in.fail())
    return true;
  rec.valid = false;
  in.clear();
  return false;
}
template bool readNumber(std::istream &, std::int32_t &, kismet &);
template bool readNumber(std::istream &, float &, kismet &);
template bool readNumber(std::istream &, double &, kismet &);

bool fieldNumber(std::string_view text, std::int32_t &value) {
  return numberOfField(text, value);
}
bool fieldNumber(std::string_view text, float &value) {
  return numberOfField(text, value);
}
bool fieldNumber(std::string_view text, double &value) {
  return numberOfField(text, value);
}
