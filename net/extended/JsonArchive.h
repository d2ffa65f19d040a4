// CJsonArchive: the JSON layer of the extended-data bodies. An archive holds a JSON value
// and a direction; one Serialize per record type writes the record into a writing archive
// and reads it back from a reading one, member by member in field order.
//
// JSON forms: an int is a JSON integer; a float a JSON real (a number with a fraction or an
// exponent); a date a JSON integer of seconds since 1970 UTC; a text a JSON string in the
// system's multi-byte code page (GBK), never UTF-8; a nested record a JSON object; a vector
// or a fixed array an array of objects {"0": element}; a pair named n the two members
// n + ".f" (the int) and n + ".s".
//
// Reading never fails and trusts nothing: a member that is missing or of another JSON type
// reads as 0 or an empty text, and so does an integer that does not fit its member (an int
// outside 32 bits, a date outside 64) or a real beyond the float range; a nested record that
// is missing, empty or not an object keeps what it held; a vector that is not an array reads
// empty, and each of its rows starts from the row type's defaults; a fixed array fills at
// most its own entries, and the entries a shorter JSON array does not reach keep their
// values; a vector stops at kMaxListRows rows (or fewer, LimitListRows). A text that does not
// parse reads as a document without members.
//
// A reading archive made from a member or an element refers to that part of its parent's
// value, which must outlive it (the readers below keep it so). REQUIRES: one thread at a time.
#pragma once

#include <json/value.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/XString.h"

class CJsonArchive;

// A record with a Serialize(CJsonArchive&, T&) of its own (found by argument lookup).
template <class T>
concept JsonRecord = requires(CJsonArchive& ar, T& record) { Serialize(ar, record); };

class CJsonArchive {
 public:
  // The most rows a vector takes: a page of the whole market is a few thousand, and a body
  // of tiny elements must not make rows of a hundred times its size.
  static constexpr uint32_t kMaxListRows = 1u << 16;

  // A writing archive over an empty value.
  CJsonArchive();
  // A reading archive over `value`, which must outlive it.
  explicit CJsonArchive(const Json::Value& value);
  CJsonArchive(const CJsonArchive&) = delete;
  CJsonArchive& operator=(const CJsonArchive&) = delete;

  // Empties the value and parses `text` into it (comments allowed, any value as the root);
  // on a parse error the value is empty again and the result false. Reading afterwards.
  bool Parse(std::string_view text);
  bool IsWriting() const { return m_writing; }
  const Json::Value& Value() const { return *m_value; }
  // The writing archive's document as jsoncpp's styled text: members in ascending byte order
  // of their keys, three spaces a level, " : " between key and value, a line break at the end.
  std::string StyledText() const;

  // Scalars.
  CJsonArchive& Int(const char* key, int32_t& value);
  CJsonArchive& Float(const char* key, float& value);
  CJsonArchive& Date(const char* key, int64_t& value);
  CJsonArchive& Text(const char* key, CXStringT& value);
  CJsonArchive& Bool(const char* key, bool& value);  // written only; reading leaves it

  // A nested record.
  template <JsonRecord T>
  CJsonArchive& Record(const char* key, T& record) {
    if (m_writing) {
      Put(key, WriteElement(record));
    } else if (const Json::Value* member = Member(key)) {
      ReadElement(*member, record);
    }
    return *this;
  }

  template <class T, class A>
  CJsonArchive& Vector(const char* key, std::vector<T, A>& values) {
    if (m_writing) {
      Put(key, WriteList(values.data(), values.size()));
    } else {
      ReadVector(Member(key), values, m_listLimit);
    }
    return *this;
  }

  // The most rows the vectors of this archive's own members take from now on (a page is
  // read no longer than it was asked for); nested records keep kMaxListRows.
  void LimitListRows(uint32_t rows) { m_listLimit = std::min(rows, kMaxListRows); }

  template <class T, size_t N>
  CJsonArchive& Array(const char* key, T (&values)[N]) {
    return ArrayOf(key, values, N);
  }
  template <class T, size_t N>
  CJsonArchive& Array(const char* key, std::array<T, N>& values) {
    return ArrayOf(key, values.data(), N);
  }

  // A pair of an int and X under the name `name`: the members name + ".f" and name + ".s".
  template <class X>
  CJsonArchive& Pair(const std::string& name, std::pair<int32_t, X>& pair) {
    const std::string first = name + ".f";
    const std::string second = name + ".s";
    Element(first.c_str(), pair.first);
    Element(second.c_str(), pair.second);
    return *this;
  }

  // Any member by its kind: int32_t, float, int64_t (a date), CXStringT, a record, a vector.
  template <class T>
  CJsonArchive& Element(const char* key, T& value) {
    if constexpr (std::is_same_v<T, int32_t>) {
      return Int(key, value);
    } else if constexpr (std::is_same_v<T, float>) {
      return Float(key, value);
    } else if constexpr (std::is_same_v<T, int64_t>) {
      return Date(key, value);
    } else if constexpr (std::is_same_v<T, CXStringT>) {
      return Text(key, value);
    } else if constexpr (IsVector<T>::value) {
      return Vector(key, value);
    } else {
      return Record(key, value);
    }
  }

 private:
  template <class T>
  struct IsVector : std::false_type {};
  template <class T, class A>
  struct IsVector<std::vector<T, A>> : std::true_type {};

  // The member of the value, or null when there is none or the value is no object.
  const Json::Value* Member(const char* key) const;
  void Put(const char* key, Json::Value value);

  // Scalar conversions of one JSON value, with the fallbacks of the header comment.
  static int32_t ToInt(const Json::Value* value);
  static float ToFloat(const Json::Value* value);
  static int64_t ToDate(const Json::Value* value);
  static CXStringT ToText(const Json::Value* value);
  static Json::Value FromText(const CXStringT& text);

  // One element in its own form, and back.
  template <class T>
  static Json::Value WriteElement(T& value) {
    if constexpr (std::is_same_v<T, int32_t>) {
      return Json::Value(value);
    } else if constexpr (std::is_same_v<T, float>) {
      return Json::Value(static_cast<double>(value));
    } else if constexpr (std::is_same_v<T, int64_t>) {
      return Json::Value(static_cast<Json::Int64>(value));
    } else if constexpr (std::is_same_v<T, CXStringT>) {
      return FromText(value);
    } else if constexpr (IsVector<T>::value) {
      return WriteList(value.data(), value.size());
    } else {
      CJsonArchive nested;
      Serialize(nested, value);
      return std::move(nested.m_owned);
    }
  }
  template <class T>
  static void ReadElement(const Json::Value& value, T& target) {
    if constexpr (std::is_same_v<T, int32_t>) {
      target = ToInt(&value);
    } else if constexpr (std::is_same_v<T, float>) {
      target = ToFloat(&value);
    } else if constexpr (std::is_same_v<T, int64_t>) {
      target = ToDate(&value);
    } else if constexpr (std::is_same_v<T, CXStringT>) {
      target = ToText(&value);
    } else if constexpr (IsVector<T>::value) {
      ReadVector(&value, target);
    } else {
      // A record: only a non-empty object is read; anything else leaves it as it is.
      if (!value.isObject() || value.empty()) return;
      CJsonArchive nested(value);
      Serialize(nested, target);
    }
  }

  // An array of {"0": element}.
  template <class T>
  static Json::Value WriteList(T* values, size_t count) {
    Json::Value list(Json::arrayValue);
    for (size_t i = 0; i < count; ++i) {
      Json::Value wrapped(Json::objectValue);
      wrapped["0"] = WriteElement(values[i]);
      list.append(std::move(wrapped));
    }
    return list;
  }
  // The "0" member of an array element, or null.
  static const Json::Value* Wrapped(const Json::Value& element);

  template <class T, class A>
  static void ReadVector(const Json::Value* list, std::vector<T, A>& values, uint32_t limit = kMaxListRows) {
    values.clear();
    if (list == nullptr || !list->isArray()) return;
    const Json::ArrayIndex size = std::min<Json::ArrayIndex>(list->size(), limit);
    values.reserve(size);
    for (Json::ArrayIndex i = 0; i < size; ++i) {
      // Every row from the defaults: a row that lacks members never repeats the one before.
      values.emplace_back();
      if (const Json::Value* inner = Wrapped((*list)[i])) ReadElement(*inner, values.back());
    }
  }

  template <class T>
  CJsonArchive& ArrayOf(const char* key, T* values, size_t count) {
    if (m_writing) {
      Put(key, WriteList(values, count));
      return *this;
    }
    const Json::Value* list = Member(key);
    if (list == nullptr || !list->isArray()) return *this;
    // Entries past the record's own are not there to be written.
    const size_t size = std::min<size_t>(list->size(), count);
    for (size_t i = 0; i < size; ++i) {
      const Json::Value* inner = Wrapped((*list)[static_cast<Json::ArrayIndex>(i)]);
      if constexpr (IsVector<T>::value) {
        ReadVector(inner, values[i]);
      } else if (inner != nullptr) {
        ReadElement(*inner, values[i]);
      } else {
        ReadElement(Json::Value::nullSingleton(), values[i]);
      }
    }
    return *this;
  }

  Json::Value m_owned;
  const Json::Value* m_value;
  bool m_writing;
  uint32_t m_listLimit = kMaxListRows;
};
