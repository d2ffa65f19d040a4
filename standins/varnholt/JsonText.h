// The extended-data server's own JSON text: objects and arrays written as they go, texts
// in GBK (the bytes '"' and '\' escaped wherever they fall, also inside a character),
// reals always with a fraction or an exponent, dates as integers of seconds, vectors and
// fixed arrays as arrays of {"0": element}, a pair named n as the members n.f and n.s.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/XString.h"

namespace varnholt {

class CJsonText {
 public:
  const std::string& Text() const { return m_text; }

  CJsonText& BeginObject();
  CJsonText& EndObject();
  CJsonText& BeginArray();
  CJsonText& EndArray();
  // A member's key; the value follows.
  CJsonText& Key(std::string_view key);
  // An array element {"0": value}: Wrap, the value, Unwrap.
  CJsonText& Wrap();
  CJsonText& Unwrap();

  CJsonText& Int(int64_t value);
  CJsonText& Real(double value);
  CJsonText& Text(const CXStringT& text);
  CJsonText& RawValue(std::string_view json);

  // Members in one call.
  CJsonText& Int(std::string_view key, int64_t value) { return Key(key).Int(value); }
  CJsonText& Real(std::string_view key, double value) { return Key(key).Real(value); }
  CJsonText& Text(std::string_view key, const CXStringT& text) { return Key(key).Text(text); }

 private:
  void Separate();

  std::string m_text;
  bool m_needComma = false;
};

}  // namespace varnholt
