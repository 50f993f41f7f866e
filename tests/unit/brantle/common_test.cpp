// The scanning helpers every reader relies on.
#include "classes.h"
#include "numbers.h"
#include "scan.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One row of the getThis table. The input is scanned up to delim, and next is what a following
// in.get() must return: the byte after the consumed delimiter, or EOF once the stream is used up.
struct scanCase {
  const char *name;
  std::string input;
  char delim;
  std::string text; // what getThis returns
  int next;         // the next character after it, or EOF
};

// Google Test finds this PrintTo by argument-dependent lookup and uses it to print a parameter, so
// a failing case shows its name rather than a dump of the struct.
void PrintTo(const scanCase &c, std::ostream *os) { *os << c.name; }

// Taken together, the rows pin down getThis. It drops leading spaces but not tabs, and it keeps
// trailing spaces and carriage returns. It consumes the delimiter and gives empty text when the
// delimiter comes first or the stream is empty. For example, "  ab c ;x" with ';' gives "ab c "
// and leaves 'x'. The 0xFF input is split into adjacent literals because a hex escape is greedy:
// "\xffb" would be read as one escape.
const scanCase getThisCases[] = {
    {"DropsOnlyLeadingSpaces", "  ab c ;x", ';', "ab c ", 'x'},
    {"KeepsLeadingTab", "\tab;x", ';', "\tab", 'x'},
    {"KeepsCarriageReturn", "ab\r\nx", '\n', "ab\r", 'x'},
    {"RunsToTheEndWithoutDelimiter", "  abc", ';', "abc", EOF},
    {"DelimiterFirstGivesEmpty", ";x", ';', "", 'x'},
    {"EmptyStream", "", ';', "", EOF},
    {"Byte255IsOrdinary",
     "a\xff"
     "b;",
     ';',
     "a\xff"
     "b",
     EOF},
};

class getThisTable : public testing::TestWithParam<scanCase> {};

// Reading one more character after getThis shows that the delimiter itself was consumed and
// nothing past it.
TEST_P(getThisTable, ReturnsTextAndConsumesDelimiter) {
  const scanCase &c = GetParam();
  std::istringstream in(c.input);
  EXPECT_EQ(common::getThis(in, c.delim), c.text);
  int next = in.get();
  // get() returns the byte as a non-negative int, so a byte 0xFF comes back as 255. The expected
  // char is widened through unsigned char for the same reason, and EOF is left as it is.
  EXPECT_EQ(next, c.next == EOF ? EOF : static_cast<unsigned char>(c.next));
}

// The name generator turns each param.name into the test's suffix, so every name must be a valid
// Google Test identifier, which is why they are written in CamelCase.
INSTANTIATE_TEST_SUITE_P(common, getThisTable, testing::ValuesIn(getThisCases),
                         [](const auto &info) { return info.param.name; });

// skipThis reads through the first delimiter. With no delimiter it reads to the end and sets eof,
// and a further call on that stream sets failbit as well.
TEST(skipThis, ConsumesThroughDelimiterOrToTheEnd) {
  std::istringstream in("ab\xff;c");
  // The 0xFF byte before ';' does not stop the scan, so the next character is 'c'.
  common::skipThis(in, ';');
  EXPECT_EQ(in.get(), 'c');
  std::istringstream none("abc");
  common::skipThis(none, ';');
  EXPECT_TRUE(none.eof());
  common::skipThis(none, ';'); // an exhausted stream stays exhausted
  EXPECT_TRUE(none.fail());
}

// The two calls together read a quoted value. skipThis passes the opening quote and getThis stops
// at the closing one. Only the closing quote is consumed, so the space after it is still the next
// character.
TEST(skipThis, ThenGetThisReadsAQuotedValue) {
  std::istringstream in("a=\"b c\" d");
  common::skipThis(in, '"');
  EXPECT_EQ(common::getThis(in, '"'), "b c");
  EXPECT_EQ(in.get(), ' ');
  EXPECT_EQ(in.get(), 'd');
}

// Each character adds one hex digit, and the total wraps at 32 bits. "1A" is 1*16+10 = 26,
// "100000000" is 16^8 = 2^32, which wraps to 0, and "1g" is 1*16+0 = 16.
TEST(getHexStr, ReadsHexadecimalModulo32Bits) {
  EXPECT_EQ(common::getHexStr("1A"), 26);
  EXPECT_EQ(common::getHexStr("ff"), 255);
  EXPECT_EQ(common::getHexStr(""), 0);
  EXPECT_EQ(common::getHexStr("100000000"), 0);
  EXPECT_EQ(common::getHexStr("1g"), 16); // not a digit: counts as 0
  EXPECT_EQ(common::getHexChar('z'), 0);
}

// fileCheck gives 1 only when the path holds at least one non-whitespace character. A missing
// file, an empty file, a file of only spaces, tabs and newlines, and a directory all give 0.
TEST(fileCheck, NeedsOneWord) {
  const std::string dir = scratchFolder() + "/";
  // The temporary ofstream is flushed and closed at the end of the full expression, so the file is
  // complete before fileCheck opens it.
  auto write = [&](const char *name, const char *content) {
    std::ofstream(dir + name) << content;
    return dir + name;
  };
  EXPECT_EQ(common::fileCheck(dir + "no-such-file"), 0);
  EXPECT_EQ(common::fileCheck(write("empty.txt", "")), 0);
  EXPECT_EQ(common::fileCheck(write("blank.txt", "\n \n\t\n")), 0);
  EXPECT_EQ(common::fileCheck(write("letter.txt", "a")), 1);
  EXPECT_EQ(common::fileCheck(dir), 0); // a directory holds no word
}

} // namespace

namespace {

// A field's number: what a stream reads with operator>>, followed by
// nothing but blanks and tabs. The common plain forms are read without a
// stream; every text must give what the stream gives.
template <class T> bool streamNumber(const std::string &text, T &value) {
  // Reference reader: operator>> skips any leading whitespace, including '\n', and after the
  // number only blanks and tabs may follow. "7 " gives true, while "12a" and "7\r" give false
  // because 'a' and '\r' remain.
  std::istringstream in(text);
  in >> value;
  // failbit covers both text with no number and a value out of range for T.
  if (in.fail())
    return false;
  // After the number, any character other than ' ' or '\t' counts as trailing text and fails the
  // read.
  for (int c; (c = in.get()) != EOF;)
    if (c != ' ' && c != '\t')
      return false;
  return true;
}

// Runs both readers on one text. They must agree on success, and on success the values must match
// byte for byte. memcmp is used instead of ==, so -0.0 against 0.0 and differing NaN bit patterns
// count as mismatches.
template <class T> void expectSameAsStream(const std::string &text) {
  T fast{}, slow{};
  const bool fastOk = fieldNumber(text, fast);
  const bool slowOk = streamNumber(text, slow);
  // An ASSERT failure returns from this helper only, so the value comparison is skipped when the
  // success flags differ.
  ASSERT_EQ(fastOk, slowOk) << '"' << text << '"';
  if (fastOk) {
    EXPECT_EQ(std::memcmp(&fast, &slow, sizeof fast), 0)
        << '"' << text << "\" " << fast << " " << slow;
  }
}

} // namespace

// The fixed texts cover sign combinations, surrounding whitespace, exponents, hex and comma forms,
// the int32 limits, values beyond float and double range, the words inf and nan, and long
// fractions near rounding boundaries.
TEST(fieldNumber, ReadsEveryTextAsTheStreamDoes) {
  std::vector<std::string> texts = {"0",
                                    "-0",
                                    "7",
                                    " 7",
                                    "7 ",
                                    "\t7\t",
                                    "+7",
                                    "+-7",
                                    "-+7",
                                    "--7",
                                    "07",
                                    "",
                                    " ",
                                    "-",
                                    ".",
                                    "-.",
                                    "5.",
                                    ".5",
                                    "-.5",
                                    "5.5.5",
                                    "1e5",
                                    "1E-5",
                                    "1e",
                                    "0x1A",
                                    "1,5",
                                    "7\r",
                                    "\n7",
                                    "12a",
                                    "2147483647",
                                    "2147483648",
                                    "-2147483648",
                                    "-2147483649",
                                    "999999999",
                                    "1000000000",
                                    "99999999999999999999",
                                    "3.4028235e38",
                                    "3.5e38",
                                    "1e-50",
                                    "1e400",
                                    "inf",
                                    "nan",
                                    "40.712345",
                                    "-74.005676",
                                    "11.000000",
                                    "0.1000000000000000055511151231257827",
                                    "123456789012345678901234567890.5"};
  // Plain decimals of every length, with and without fractions.
  std::uint64_t seed = 42;
  // There are 3000 pseudo-random plain decimals from a fixed seed, so every run checks the same
  // texts.
  for (int i = 0; i < 3000; ++i) {
    // A linear congruential step. The multiplication wraps modulo 2^64 because the type is
    // unsigned.
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top 4 bits (0..15) taken % 12 and plus 1 give 1..12 integer digits. For example, 13
    // gives 13 % 12 + 1 = 2 digits.
    const int digits = 1 + static_cast<int>(seed >> 60) % 12;
    // The top 8 bits % 22 give 0..21 fraction digits, and 0 means no decimal point is written.
    const int fraction = static_cast<int>(seed >> 56) % 22;
    std::string text = (seed >> 40) % 3 == 0 ? "-" : "";
    // Each digit comes from a different shift of the same seed. The shift d*4 % 40 stays below 40,
    // so it always lies within the 64-bit value.
    for (int d = 0; d < digits; ++d)
      text += static_cast<char>('0' + (seed >> (d * 4 % 40)) % 10);
    if (fraction > 0) {
      text += '.';
      for (int d = 0; d < fraction; ++d)
        text += static_cast<char>('0' + (seed >> (d * 3 % 50)) % 10);
    }
    texts.push_back(text);
  }
  // Each text is checked as int32, float and double, since fieldNumber has a separate path for
  // each type.
  for (const std::string &text : texts) {
    expectSameAsStream<std::int32_t>(text);
    expectSameAsStream<float>(text);
    expectSameAsStream<double>(text);
  }
}
