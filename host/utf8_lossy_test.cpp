#include "utf8_lossy.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubpartOnce) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"plain /voice-previews/kore.wav", "plain /voice-previews/kore.wav"},
      {"a\xC3\xA7\xC3\xA3o \xE2\x80\xA8 \xF0\x9F\x8E\xA4", "a\xC3\xA7\xC3\xA3o \xE2\x80\xA8 \xF0\x9F\x8E\xA4"},
      {"\xC3(", r + "("},                       // lead without its continuation
      {"\xFF", r},                              // never a UTF-8 byte
      {"\x80x", r + "x"},                       // stray continuation
      {"\xE2\x82", r},                          // truncated at the end: one replacement
      {"\xE2\x82x", r + "x"},                   // truncated in the middle
      {"\xC0\xAF", r + r},                      // overlong form
      {"\xE0\x80\xAF", r + r + r},              // overlong three-byte form
      {"\xED\xA0\x80", r + r + r},              // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},      // past U+10FFFF
      {"\xF0\x9F\x8E", r},                      // truncated four-byte form
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace morvane
