// The registry of built-in functions: one APITYPE record per function (name, category,
// Chinese name, help text, result and parameter types, opcode and the flags that steer the
// compiler), filled once from the function table and read-only afterwards, so lookups may
// run on any thread. The formula editor lists the functions by category and shows their
// help texts; the compiler checks every call against its record.
#pragma once

#include <cstddef>
#include <map>
#include <string_view>
#include <vector>

#include "common/SafeAllocator.h"
#include "common/XString.h"
#include "formula/compiler/AsmOpType.h"
#include "formula/compiler/NameIndex.h"
#include "reckoner_export.h"

struct tag_BUILTIN_FUNCTION_ROW;

// One built-in function.
class RECKONER_EXPORT APITYPE {
 public:
  using PARAMETERS = std::vector<DATATYPE, SafeAllocator<DATATYPE>>;

  APITYPE() = default;

  DATATYPE GetRetType() const { return m_retType; }
  const PARAMETERS& GetParameterVector() const { return m_parameters; }
  const CXStringT& GetFunctionName() const { return m_name; }
  const CXStringT& GetFunctionType() const { return m_type; }  // the category text
  const CXStringT& GetFunctionChineseName() const { return m_chineseName; }
  const CXStringT& GetHelpText() const { return m_helpText; }
  AsmOpType GetOpFunction() const { return m_opcode; }
  bool IsUnLimitParameter() const { return m_unlimited; }
  bool IsIgnoreLastParameter() const { return m_ignoreLast; }
  double GetApiLastDefaultVal() const { return m_lastDefault; }
  bool IsReference() const { return m_reference; }
  bool IsFuture() const { return m_future; }
  bool IsDrawLine() const { return m_drawLine; }
  bool IsGraphApi() const { return m_graphic; }
  bool IsTradeApi() const { return m_trade; }
  bool IsExplainApi() const { return m_explain; }

  // The last parameter may be left out; the compiler then passes `value`.
  APITYPE& SetApiLastDefaultParameter(double value) {
    m_ignoreLast = true;
    m_lastDefault = value;
    return *this;
  }
  APITYPE& SetIsGraphicApi(bool value = true) {
    m_graphic = value;
    return *this;
  }
  APITYPE& SetIsTradeApi(bool value = true) {
    m_trade = value;
    return *this;
  }
  APITYPE& SetIsExplainApi(bool value = true) {
    m_explain = value;
    return *this;
  }

 private:
  friend class CSystemApiInfo;
  friend class CFunctionContainer;

  void SetRetType(DATATYPE type) { m_retType = type; }
  void AddParameter(DATATYPE type) { m_parameters.push_back(type); }
  void SetFunctionName(const CXStringT& name) { m_name = name; }
  void SetFunctionType(const CXStringT& type) { m_type = type; }
  void SetFunctionChineseName(const CXStringT& name) { m_chineseName = name; }
  void SetHelpText(const CXStringT& text) { m_helpText = text; }
  void SetOpFunction(AsmOpType opcode) { m_opcode = opcode; }
  void SetUnLimitParameter(bool value) { m_unlimited = value; }
  void SetReference(bool value) { m_reference = value; }
  void SetFuture(bool value) { m_future = value; }
  void SetDrawLine(bool value) { m_drawLine = value; }

  DATATYPE m_retType = DATATYPE_NONE;
  PARAMETERS m_parameters;
  CXStringT m_name;
  CXStringT m_type;
  CXStringT m_chineseName;
  CXStringT m_helpText;
  AsmOpType m_opcode = ASM_NONE;
  bool m_unlimited = false;
  bool m_ignoreLast = false;
  double m_lastDefault = -1.7976931348623157e308;  // the lowest finite double
  bool m_reference = false;
  bool m_future = false;
  bool m_drawLine = false;
  bool m_graphic = false;
  bool m_trade = false;
  bool m_explain = false;
};

using API_TEXT_LIST = std::vector<CXStringT, SafeAllocator<CXStringT>>;
using API_RECORD_LIST = std::vector<const APITYPE*, SafeAllocator<const APITYPE*>>;

// The table: the records in registration order, indexed by name and by category. The
// indexes hold positions, so the list may grow while the table is filled.
class RECKONER_EXPORT CFunctionContainer {
 public:
  CFunctionContainer() = default;

  // Empties both indexes and the list.
  void Clear();
  // Registers the record; upper-cases the name inside the caller's record first. A name
  // registered twice keeps both records, and the name index points at the later one.
  void Add(APITYPE& record);
  // The record of that name, whatever its case; null when there is none.
  const APITYPE* operator[](std::u16string_view name) const;

  // Each listing appends to the output (never clears it).
  void GetAllFunctionType(API_TEXT_LIST& types) const;  // distinct categories, UTF-16 order
  void GetFunctionUnderType(const CXStringT& type, API_RECORD_LIST& records) const;  // registration order
  void GetAllFunction(API_RECORD_LIST& records) const;                               // registration order

 private:
  std::u16string_view NameAt(int position) const { return m_entries[static_cast<size_t>(position)].m_name.View(); }

  std::vector<APITYPE, SafeAllocator<APITYPE>> m_entries;
  CNameIndex m_nameIndex;  // upper-cased name to position in m_entries
  std::multimap<CXStringT, size_t> m_typeIndex;
};

class RECKONER_EXPORT CSystemApiInfo {
 public:
  // Builds the table of the 165 built-ins.
  CSystemApiInfo();

  // The record of a registered name; otherwise throws the compile error
  // "函数<%s>不存在，请检查！" (the name as passed) for the compiler's current line.
  const APITYPE& GetApi(const CXStringT& name) const;
  // The record or null, whatever the name's case.
  const APITYPE* FindApi(std::u16string_view name) const { return m_functions[name]; }
  // Upper-cases `name` in place; true with the help text in `text` when it is registered,
  // else false with `text` untouched.
  bool GetApiExplainText(CXStringT& name, CXStringT& text) const;
  // True for a registered function that takes no parameters.
  bool ExistNoneParameterApi(const CXStringT& name) const;

  void GetAllFunctionType(API_TEXT_LIST& types) const { m_functions.GetAllFunctionType(types); }
  void GetFunctionUnderType(const CXStringT& type, API_RECORD_LIST& records) const {
    m_functions.GetFunctionUnderType(type, records);
  }
  void GetAllFunction(API_RECORD_LIST& records) const { m_functions.GetAllFunction(records); }

 private:
  // The registration variants. `letters` names each parameter: "N" numeric, "S" string;
  // any other letter (and "S" for the unlimited variant) adds nothing.
  static APITYPE RegisterFunction(const CXStringT& name, const CXStringT& type, const CXStringT& chineseName,
                                  const CXStringT& helpText, DATATYPE result, AsmOpType opcode, const char* letters);
  static APITYPE RegisterNumberParmUnlimitNumberFunction(const CXStringT& name, const CXStringT& type,
                                                         const CXStringT& chineseName, const CXStringT& helpText,
                                                         DATATYPE result, AsmOpType opcode, const char* letters);
  static APITYPE RegisterDrawLineFunction(const CXStringT& name, const CXStringT& type, const CXStringT& chineseName,
                                          const CXStringT& helpText, DATATYPE result, AsmOpType opcode, bool future,
                                          const char* letters);
  static APITYPE RegisterReferenceFunction(const CXStringT& name, const CXStringT& type,
                                           const CXStringT& chineseName, const CXStringT& helpText, DATATYPE result,
                                           AsmOpType opcode, const char* letters);
  static APITYPE RegisterFutureFunction(const CXStringT& name, const CXStringT& type, const CXStringT& chineseName,
                                        const CXStringT& helpText, DATATYPE result, AsmOpType opcode,
                                        const char* letters);

  void Register(const tag_BUILTIN_FUNCTION_ROW& row);

  CFunctionContainer m_functions;
};

// Upper-cases a to z in place, nothing else (the C locale's mapping).
void UpperCaseAscii(CXStringT& text);
