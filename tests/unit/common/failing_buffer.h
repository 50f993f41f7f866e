// A stream buffer that hands out some bytes and then fails as a file does
// on an I/O error: its next read throws, which the stream turns into its bad
// state. The end of a file is told by end-of-file instead.
#ifndef TESTS_UNIT_COMMON_FAILING_BUFFER_H
#define TESTS_UNIT_COMMON_FAILING_BUFFER_H

#include <ios>
#include <streambuf>
#include <string>

class failingBuffer : public std::streambuf {
public:
  explicit failingBuffer(std::string before) : before_(std::move(before)) {
    setg(before_.data(), before_.data(), before_.data() + before_.size());
  }

protected:
  int_type underflow() override {
    throw std::ios_base::failure("read error");
  }

private:
  std::string before_;
};

#endif
