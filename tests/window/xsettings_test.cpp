// Reading the desktop's double-click rules from an XSETTINGS property.
#include "window/x11/xsettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace sf {
namespace {

// Builds an _XSETTINGS_SETTINGS value in either byte order.
class Settings {
 public:
  // The byte order chosen here sets how every later 16- and 32-bit field is written, and which
  // order byte Bytes puts at the head.
  explicit Settings(bool big_endian) : big_(big_endian) {}

  // An entry of type 0 holding the value's 32-bit pattern, so a negative number such as -400 is
  // written as its two's-complement bits and read back as the same signed value only if the reader
  // treats it as signed.
  Settings& Integer(const std::string& name, std::int32_t value) {
    Header(0, name);
    Card32(static_cast<std::uint32_t>(value));
    ++count_;
    return *this;
  }
  // An entry of type 1: a 32-bit length and then the text padded to a multiple of four bytes, so
  // "Adwaita" (7 bytes) is followed by one zero byte.
  Settings& String(const std::string& name, const std::string& value) {
    Header(1, name);
    Card32(static_cast<std::uint32_t>(value.size()));
    Padded(value);
    ++count_;
    return *this;
  }
  // An entry of type 2 with eight filler bytes, so a reader must know that kind's fixed size to
  // step past it to what follows.
  Settings& Colour(const std::string& name) {
    Header(2, name);
    body_.insert(body_.end(), 8, 0x7F);
    ++count_;
    return *this;
  }

  // The header is built in a second Settings of the same order so that Card32 writes in that
  // order: the order byte (1 big-endian, 0 little-endian), three zero bytes, a serial and the
  // entry count, 12 bytes in all, and only then the entries.
  std::vector<std::uint8_t> Bytes() const {
    Settings head(big_);
    head.body_ = {static_cast<std::uint8_t>(big_ ? 1 : 0), 0, 0, 0};
    head.Card32(7);  // serial
    head.Card32(count_);
    std::vector<std::uint8_t> all = head.body_;
    all.insert(all.end(), body_.begin(), body_.end());
    return all;
  }

 private:
  // Each entry starts with its type, one zero byte, the name's 16-bit length in the chosen order,
  // the name padded to four bytes and a 32-bit serial.
  void Header(std::uint8_t type, const std::string& name) {
    body_.push_back(type);
    body_.push_back(0);
    const auto length = static_cast<std::uint16_t>(name.size());
    if (big_) {
      body_.push_back(static_cast<std::uint8_t>(length >> 8));
      body_.push_back(static_cast<std::uint8_t>(length));
    } else {
      body_.push_back(static_cast<std::uint8_t>(length));
      body_.push_back(static_cast<std::uint8_t>(length >> 8));
    }
    Padded(name);
    Card32(3);  // last-change serial
  }
  // Most significant byte first when big-endian: 250 becomes 00 00 00 FA, and FA 00 00 00
  // otherwise.
  void Card32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      body_.push_back(static_cast<std::uint8_t>(v >> (big_ ? 24 - 8 * i : 8 * i)));
  }
  // The outer modulo keeps a length already a multiple of four from gaining four zeros: 8 bytes
  // get none, 5 get three.
  void Padded(const std::string& text) {
    body_.insert(body_.end(), text.begin(), text.end());
    body_.insert(body_.end(), (4 - text.size() % 4) % 4, 0);
  }

  bool big_;
  // The number of entries appended, written into the header by Bytes.
  std::uint32_t count_ = 0;
  // The entries only; Bytes prepends the header.
  std::vector<std::uint8_t> body_;
};

// The wanted integers follow a string and a colour entry, so the reader must step over each kind
// correctly in each byte order.
TEST(xsettings_test, finds_integers_past_other_kinds_in_either_byte_order) {
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    const auto bytes = Settings(big)
                           .String("Net/ThemeName", "Adwaita")
                           .Colour("Gtk/Colour")
                           .Integer("Net/DoubleClickDistance", 7)
                           .Integer("Net/DoubleClickTime", 250)
                           .Bytes();
    EXPECT_EQ(XSettingsInteger(bytes, "Net/DoubleClickTime"), 250);
    EXPECT_EQ(XSettingsInteger(bytes, "Net/DoubleClickDistance"), 7);
    EXPECT_EQ(XSettingsInteger(bytes, "Net/ThemeName"), std::nullopt) << "a string";
    EXPECT_EQ(XSettingsInteger(bytes, "Net/CursorBlinkTime"), std::nullopt) << "absent";
  }
}

TEST(xsettings_test, malformed_data_gives_nothing) {
  const auto whole =
      Settings(false).String("Gtk/FontName", "Sans 10").Integer("Net/DoubleClickTime", 250).Bytes();
  // Cut anywhere before the value's last byte, the setting must not be read.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(size));
    EXPECT_EQ(XSettingsInteger(cut, "Net/DoubleClickTime"), std::nullopt) << size << " bytes";
  }
  auto bad_order = whole;
  // An order byte of 2 is neither of the two values Bytes writes.
  bad_order[0] = 2;
  EXPECT_EQ(XSettingsInteger(bad_order, "Net/DoubleClickTime"), std::nullopt);
  // The 12-byte header, the string entry's 4-byte head, its 12-byte name "Gtk/FontName" needing no
  // padding and its 4-byte serial put the value's length at offset 32; little-endian, that is its
  // low byte, so 7 becomes 255.
  auto huge_string = whole;
  huge_string[12 + 4 + 12 + 4] = 0xFF;  // the string's length, past the end of the data
  EXPECT_EQ(XSettingsInteger(huge_string, "Net/DoubleClickTime"), std::nullopt);
}

// Out-of-range values fall back to the default, and setting one rule leaves the other at its
// default; times are kept from 100 to 5000 and distances from 0 to 100, both ends included.
TEST(xsettings_test, click_rules_take_only_what_a_desktop_could_mean) {
  const DoubleClickRules defaults;
  struct Case {
    const char* name;
    std::int32_t value;
    int expected;  // milliseconds, or pixels; -1: the default
  };
  const Case times[] = {
      {"usual", 250, 250},    {"shortest", 100, 100},   {"longest", 5000, 5000},
      {"too short", 99, -1},  {"too long", 5001, -1},   {"zero", 0, -1},
      {"negative", -400, -1}, {"largest", INT_MAX, -1},
  };
  for (const Case& c : times) {
    SCOPED_TRACE(c.name);
    const auto rules =
        XSettingsClickRules(Settings(false).Integer("Net/DoubleClickTime", c.value).Bytes());
    EXPECT_EQ(rules.time.count(), c.expected >= 0 ? c.expected : defaults.time.count());
    EXPECT_EQ(rules.distance, defaults.distance);
  }
  const Case distances[] = {
      {"usual", 7, 7},       {"none", 0, 0},       {"longest", 100, 100},
      {"too long", 101, -1}, {"negative", -1, -1}, {"largest", INT_MAX, -1},
  };
  for (const Case& c : distances) {
    SCOPED_TRACE(c.name);
    const auto rules =
        XSettingsClickRules(Settings(true).Integer("Net/DoubleClickDistance", c.value).Bytes());
    EXPECT_EQ(rules.distance, c.expected >= 0 ? c.expected : defaults.distance);
    EXPECT_EQ(rules.time, defaults.time);
  }
  // No data at all gives both defaults.
  const auto none = XSettingsClickRules({});
  EXPECT_EQ(none.time, defaults.time);
  EXPECT_EQ(none.distance, defaults.distance);
}

}  // namespace
}  // namespace sf
