/*
 * Builds the registry of built-in functions from a table of rows and answers lookups by name and
 * by category. The constructor passes each row to Register, which has one of the
 * Register...Function helpers make the record, adds the row's extra marks and hands it to the
 * container. The container keeps the records in one list, and its name and category indexes hold
 * only positions in that list. Lookups return pointers or references into the list, so the results
 * must not outlive the registry or a Clear.
 */
#include "formula/compiler/SystemApiInfo.h"

#include <iterator>
#include <set>
#include <string>

#include "formula/compiler/BuiltinFunctionTable.h"
#include "formula/compiler/CompileState.h"
#include "formula/compiler/CompilerException.h"
#include "guicommon/Panecommon.h"

// Changes only a to z, in place; Chinese characters and full-width letters pass through unchanged,
// so the length stays the same.
void UpperCaseAscii(CXStringT& text) {
  for (char16_t& unit : text) {
    if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
  }
}

// ---- CFunctionContainer

void CFunctionContainer::Clear() {
  // Both indexes hold positions in `m_entries`, so all three have to be emptied together.
  m_nameIndex.Clear();
  m_typeIndex.clear();
  m_entries.clear();
}

// Upper-cases the name in the caller's record too, then stores a copy. The stored name must be
// upper-cased because lookups compare it with an upper-cased key. If a name is added twice, the
// name index moves to the later record, while the earlier one still shows up in the lists by
// category and of all functions.
void CFunctionContainer::Add(APITYPE& record) {
  UpperCaseAscii(record.m_name);
  m_entries.push_back(record);
  const size_t position = m_entries.size() - 1;
  m_nameIndex.Put(record.m_name, static_cast<int>(position), [this](int at) { return NameAt(at); });
  // A multimap inserts behind the elements with an equal key.
  m_typeIndex.emplace(record.m_type, position);
}

// Finds a name in whatever ASCII case it is written; null when it is unknown.
const APITYPE* CFunctionContainer::operator[](std::u16string_view name) const {
  // Every call of the compiler looks a name up: upper-cased on the stack when it fits.
  char16_t buffer[64];
  CXStringT longKey;
  std::u16string_view key;
  // A name of exactly 64 units still fits the buffer; one of 65 goes through `longKey`. Both are
  // declared outside the branches because `key` is only a view and must stay valid until Find
  // returns.
  if (name.size() <= std::size(buffer)) {
    for (size_t i = 0; i < name.size(); ++i) {
      const char16_t unit = name[i];
      buffer[i] = unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
    }
    key = std::u16string_view(buffer, name.size());
  } else {
    longKey.assign(name.data(), name.size());
    UpperCaseAscii(longKey);
    key = longKey;
  }
  const int position = m_nameIndex.Find(key, [this](int at) { return NameAt(at); });
  return position < 0 ? nullptr : &m_entries[static_cast<size_t>(position)];
}

// Appends each category once, in the sort order of the set and not in table order; what `types`
// already holds is kept.
void CFunctionContainer::GetAllFunctionType(API_TEXT_LIST& types) const {
  std::set<CXStringT> distinct;
  for (const auto& [type, position] : m_typeIndex) distinct.insert(type);
  types.reserve(types.size() + distinct.size());
  for (const CXStringT& type : distinct) types.push_back(type);
}

// Appends the records of one category in the order they were added, which the multimap preserves
// among equal keys. An unknown category appends nothing.
void CFunctionContainer::GetFunctionUnderType(const CXStringT& type, API_RECORD_LIST& records) const {
  const auto [first, last] = m_typeIndex.equal_range(type);
  for (auto it = first; it != last; ++it) records.push_back(&m_entries[it->second]);
}

void CFunctionContainer::GetAllFunction(API_RECORD_LIST& records) const {
  for (const APITYPE& record : m_entries) records.push_back(&record);
}

// ---- CSystemApiInfo

APITYPE CSystemApiInfo::RegisterFunction(const CXStringT& name, const CXStringT& type, const CXStringT& chineseName,
                                         const CXStringT& helpText, DATATYPE result, AsmOpType opcode,
                                         const char* letters) {
  APITYPE record;
  record.SetRetType(result);
  record.SetFunctionName(name);
  record.SetFunctionType(type);
  record.SetFunctionChineseName(chineseName);
  record.SetHelpText(helpText);
  record.SetOpFunction(opcode);
  // One parameter per letter, in order: "NNS" gives number, number, string, and an empty text
  // gives none. Other letters are skipped. `letters` must not be null, as the loop reads it at
  // once.
  for (const char* letter = letters; *letter != '\0'; ++letter) {
    if (*letter == 'N') record.AddParameter(DATATYPE_NUMBER);
    if (*letter == 'S') record.AddParameter(DATATYPE_STRING);
  }
  return record;
}

APITYPE CSystemApiInfo::RegisterNumberParmUnlimitNumberFunction(const CXStringT& name, const CXStringT& type,
                                                                const CXStringT& chineseName,
                                                                const CXStringT& helpText, DATATYPE result,
                                                                AsmOpType opcode, const char* letters) {
  // Only numbers may follow, so only "N" counts.
  std::string numeric;
  for (const char* letter = letters; *letter != '\0'; ++letter) {
    if (*letter == 'N') numeric += 'N';
  }
  // The helper reads the letters during the call only, so the pointer into the local `numeric` is
  // enough. A row with "NSN" would register two number parameters.
  APITYPE record = RegisterFunction(name, type, chineseName, helpText, result, opcode, numeric.c_str());
  record.SetUnLimitParameter(true);
  return record;
}

APITYPE CSystemApiInfo::RegisterDrawLineFunction(const CXStringT& name, const CXStringT& type,
                                                 const CXStringT& chineseName, const CXStringT& helpText,
                                                 DATATYPE result, AsmOpType opcode, bool future, const char* letters) {
  APITYPE record = RegisterFunction(name, type, chineseName, helpText, result, opcode, letters);
  record.SetDrawLine(true);
  // Set from the argument, so one helper serves both the plain and the future drawing variant.
  record.SetFuture(future);
  return record;
}

APITYPE CSystemApiInfo::RegisterReferenceFunction(const CXStringT& name, const CXStringT& type,
                                                  const CXStringT& chineseName, const CXStringT& helpText,
                                                  DATATYPE result, AsmOpType opcode, const char* letters) {
  APITYPE record = RegisterFunction(name, type, chineseName, helpText, result, opcode, letters);
  record.SetReference(true);
  return record;
}

APITYPE CSystemApiInfo::RegisterFutureFunction(const CXStringT& name, const CXStringT& type,
                                               const CXStringT& chineseName, const CXStringT& helpText,
                                               DATATYPE result, AsmOpType opcode, const char* letters) {
  APITYPE record = RegisterFunction(name, type, chineseName, helpText, result, opcode, letters);
  record.SetFuture(true);
  return record;
}

void CSystemApiInfo::Register(const tag_BUILTIN_FUNCTION_ROW& row) {
  const CXStringT name(row.Name);
  const CXStringT type(row.Category);
  const CXStringT chineseName(row.ChineseName);
  CXStringT helpText;
  if (row.HelpText != nullptr) {
    helpText = row.HelpText;
  } else {
    // FINANCE: one line per field of the finance record.
    for (int i = 0; i < kFinanceFieldCount; ++i) {
      // Fields count from 0 in the array but from 1 in the formula language, so element 0 is
      // described as FINANCE(1).
      helpText += CXStringT().Format(u"FINANCE(%d) %s\r\n", i + 1, DUV_Finance_Field_Info[i].lpszCaption);
    }
  }

  APITYPE record;
  // A new variant needs its own case here; without one the row would be added as a
  // default-constructed record.
  switch (row.Variant) {
    case VARIANT_PLAIN:
      record = RegisterFunction(name, type, chineseName, helpText, row.Result, row.Opcode, row.Parameters);
      break;
    case VARIANT_UNLIMITED:
      record = RegisterNumberParmUnlimitNumberFunction(name, type, chineseName, helpText, row.Result, row.Opcode,
                                                       row.Parameters);
      break;
    case VARIANT_REFERENCE:
      record = RegisterReferenceFunction(name, type, chineseName, helpText, row.Result, row.Opcode, row.Parameters);
      break;
    case VARIANT_FUTURE:
      record = RegisterFutureFunction(name, type, chineseName, helpText, row.Result, row.Opcode, row.Parameters);
      break;
    case VARIANT_DRAWLINE:
    case VARIANT_DRAWLINE_FUTURE:
      record = RegisterDrawLineFunction(name, type, chineseName, helpText, row.Result, row.Opcode,
                                        row.Variant == VARIANT_DRAWLINE_FUTURE, row.Parameters);
      break;
  }
  // `Also` is a set of bits, so one row can carry several marks. They come after the switch
  // because each case assigns a whole new record, which would wipe marks set earlier.
  if ((row.Also & ALSO_GRAPHIC) != 0) record.SetIsGraphicApi();
  if ((row.Also & ALSO_TRADE) != 0) record.SetIsTradeApi();
  if ((row.Also & ALSO_EXPLAIN) != 0) record.SetIsExplainApi();
  if ((row.Also & ALSO_LAST_OPTIONAL) != 0) record.SetApiLastDefaultParameter(row.LastDefault);
  m_functions.Add(record);
}

CSystemApiInfo::CSystemApiInfo() {
  m_functions.Clear();
  // Table order matters: it fixes the order of the function lists and, for a repeated name, lets
  // the later row win the lookup.
  for (const tag_BUILTIN_FUNCTION_ROW& row : BuiltinFunctionRows()) Register(row);
}

// For use during a compile: an unknown name raises an error that carries the current source line.
// The other lookups report it through their return value.
const APITYPE& CSystemApiInfo::GetApi(const CXStringT& name) const {
  const APITYPE* record = m_functions[name];
  if (record == nullptr) throw CCompilerException::AtLine(CurrentSourceLine(), u"函数<%s>不存在，请检查！", name);
  return *record;
}

// `name` comes back upper-cased even when nothing is found; `text` is changed only on success.
bool CSystemApiInfo::GetApiExplainText(CXStringT& name, CXStringT& text) const {
  UpperCaseAscii(name);
  const APITYPE* record = m_functions[name];
  if (record == nullptr) return false;
  text = record->GetHelpText();
  return true;
}

// False for an unknown name as well as for a function with parameters, so the smart-format command
// can ask about any identifier, variables included, before it adds "()".
bool CSystemApiInfo::ExistNoneParameterApi(const CXStringT& name) const {
  const APITYPE* record = m_functions[name];
  return record != nullptr && record->GetParameterVector().empty();
}
