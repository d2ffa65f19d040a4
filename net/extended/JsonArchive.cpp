/*
 * Moves single members between a record's fields and a JSON value, in the direction held by
 * m_writing. The scalar methods share one path: writing goes through Put into m_owned, reading
 * goes through Member to a To... conversion that turns an unusable value into 0 or empty text.
 * m_value is what gets read: m_owned after default construction or Parse, or a value owned
 * elsewhere when the archive was made over one.
 */
#include "net/extended/JsonArchive.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cmath>
#include <exception>
#include <limits>

#include "platform/core/Encoding.h"

namespace {

// An integer of the document: JSON integers, unsigned integers and booleans only (a real
// such as 3.0 is none, whatever its value).
bool IsIntegerType(const Json::Value& value) {
  const Json::ValueType type = value.type();
  return type == Json::intValue || type == Json::uintValue || type == Json::booleanValue;
}

}  // namespace

CJsonArchive::CJsonArchive() : m_owned(Json::nullValue), m_value(&m_owned), m_writing(true) {}

CJsonArchive::CJsonArchive(const Json::Value& value) : m_value(&value), m_writing(false) {}

bool CJsonArchive::Parse(std::string_view text) {
  m_owned = Json::Value();
  // An archive made over another value still points there, so it is turned to its own value before
  // the text is read into it.
  m_value = &m_owned;
  m_writing = false;
  bool parsed = false;
  try {
    Json::Reader reader;  // comments allowed, any value as the root
    parsed = reader.parse(text.data(), text.data() + text.size(), m_owned, false);
  } catch (const std::exception&) {
    parsed = false;  // nesting past the reader's depth limit
  }
  // A failed parse can leave the members read before the error; clearing them keeps half a
  // document from being taken for a whole one.
  if (!parsed) m_owned = Json::Value();
  return parsed;
}

std::string CJsonArchive::StyledText() const { return Json::StyledWriter().write(*m_value); }

const Json::Value* CJsonArchive::Member(const char* key) const {
  // jsoncpp's find accepts only an object or null, so arrays and scalars are turned away first.
  if (!m_value->isObject()) return nullptr;
  return m_value->find(key, key + std::char_traits<char>::length(key));
}

void CJsonArchive::Put(const char* key, Json::Value value) {
  // The first member turns the null value into an object; a record that writes no member stays
  // null.
  if (!m_owned.isObject()) m_owned = Json::Value(Json::objectValue);
  m_owned[key] = std::move(value);
}

const Json::Value* CJsonArchive::Wrapped(const Json::Value& element) {
  static constexpr char kKey[] = "0";
  if (!element.isObject()) return nullptr;
  return element.find(kKey, kKey + 1);
}

int32_t CJsonArchive::ToInt(const Json::Value* value) {
  if (value == nullptr || !IsIntegerType(*value)) return 0;
  // isInt is false for a boolean, so without this line true would read as 0, not 1.
  if (value->isBool()) return value->asBool() ? 1 : 0;
  // The range check comes before asInt, which throws on overflow: 3000000000 reads as 0.
  return value->isInt() ? value->asInt() : 0;
}

float CJsonArchive::ToFloat(const Json::Value* value) {
  // The type decides, not the value: 3.0 reads as 3, but a plain 3 is an integer and reads as 0.
  if (value == nullptr || value->type() != Json::realValue) return 0;
  const double number = value->asDouble();
  // A real beyond the float range has no float to become.
  if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) return 0;
  return static_cast<float>(number);
}

int64_t CJsonArchive::ToDate(const Json::Value* value) {
  if (value == nullptr || !IsIntegerType(*value)) return 0;
  if (value->isBool()) return value->asBool() ? 1 : 0;
  return value->isInt64() ? value->asInt64() : 0;
}

CXStringT CJsonArchive::ToText(const Json::Value* value) {
  if (value == nullptr || value->type() != Json::stringValue) return {};
  const char* begin = nullptr;
  const char* end = nullptr;
  // Taking both ends keeps text after an embedded zero character.
  value->getString(&begin, &end);
  std::u16string wide;
  GbkToUtf16(std::string_view(begin, static_cast<size_t>(end - begin)), wide);
  return CXStringT(wide.begin(), wide.end());
}

Json::Value CJsonArchive::FromText(const CXStringT& text) {
  std::string narrow;
  Utf16ToGbk(std::u16string_view(text.data(), text.size()), narrow);
  return Json::Value(narrow);
}

CJsonArchive& CJsonArchive::Int(const char* key, int32_t& value) {
  if (m_writing) {
    Put(key, Json::Value(value));
  } else {
    value = ToInt(Member(key));
  }
  return *this;
}

CJsonArchive& CJsonArchive::Float(const char* key, float& value) {
  if (m_writing) {
    Put(key, Json::Value(static_cast<double>(value)));
  } else {
    value = ToFloat(Member(key));
  }
  return *this;
}

CJsonArchive& CJsonArchive::Date(const char* key, int64_t& value) {
  if (m_writing) {
    Put(key, Json::Value(static_cast<Json::Int64>(value)));
  } else {
    value = ToDate(Member(key));
  }
  return *this;
}

CJsonArchive& CJsonArchive::Text(const char* key, CXStringT& value) {
  if (m_writing) {
    Put(key, FromText(value));
  } else {
    value = ToText(Member(key));
  }
  return *this;
}

CJsonArchive& CJsonArchive::Bool(const char* key, bool& value) {
  if (m_writing) Put(key, Json::Value(value));
  return *this;
}
