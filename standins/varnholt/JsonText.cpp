/*
 * Builds JSON text by appending to one string, with a single flag deciding where commas go. A
 * finished value or a closed bracket sets the flag, and the next item writes the comma and clears
 * it. Nothing checks the nesting, so callers must pair each begin with its end and follow each key
 * with one value.
 */
#include "standins/varnholt/JsonText.h"

#include <cmath>
#include <cstdio>

#include "platform/core/Encoding.h"

namespace varnholt {

void CJsonText::Separate() {
  if (m_needComma) m_text.push_back(',');
  m_needComma = false;
}

CJsonText& CJsonText::BeginObject() {
  Separate();
  m_text.push_back('{');
  return *this;
}

CJsonText& CJsonText::EndObject() {
  m_text.push_back('}');
  m_needComma = true;
  return *this;
}

CJsonText& CJsonText::BeginArray() {
  Separate();
  m_text.push_back('[');
  return *this;
}

CJsonText& CJsonText::EndArray() {
  m_text.push_back(']');
  m_needComma = true;
  return *this;
}

CJsonText& CJsonText::Key(std::string_view key) {
  // Separate leaves the flag cleared, so the value after the colon gets no comma before it.
  Separate();
  m_text.push_back('"');
  m_text.append(key);
  m_text.append("\":");
  return *this;
}

CJsonText& CJsonText::Wrap() { return BeginObject().Key("0"); }

CJsonText& CJsonText::Unwrap() { return EndObject(); }

CJsonText& CJsonText::Int(int64_t value) {
  Separate();
  m_text.append(std::to_string(value));
  m_needComma = true;
  return *this;
}

CJsonText& CJsonText::Real(double value) {
  Separate();
  // JSON has no notation for infinity or NaN.
  if (!std::isfinite(value)) value = 0;
  // Enough digits for a float to come back exactly, and always a real.
  char buffer[40];
  std::snprintf(buffer, sizeof(buffer), "%.9g", value);
  std::string text(buffer);
  // 3 prints as "3" and becomes "3.0", while "1e+20" already reads as a real.
  if (text.find_first_of(".eE") == std::string::npos) text.append(".0");
  m_text.append(text);
  m_needComma = true;
  return *this;
}

CJsonText& CJsonText::Text(const CXStringT& text) {
  Separate();
  std::string gbk;
  Utf16ToGbk(std::u16string_view(text.data(), text.size()), gbk);
  m_text.push_back('"');
  for (const char c : gbk) {
    // Without the unsigned cast, GBK bytes from 0x80 up could be negative and be taken for control
    // characters.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      m_text.push_back('\\');
      m_text.push_back(c);
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\u%04x", byte);
      m_text.append(escaped);
    } else {
      m_text.push_back(c);
    }
  }
  m_text.push_back('"');
  m_needComma = true;
  return *this;
}

CJsonText& CJsonText::RawValue(std::string_view json) {
  Separate();
  m_text.append(json);
  m_needComma = true;
  return *this;
}

}  // namespace varnholt
