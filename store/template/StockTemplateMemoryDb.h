// CStockTemplateMemoryDb: the GUI's templates and their pages. A template is a named set
// of pages; a page is one screen of chart and list windows, with its docking layouts (one
// while an index is selected, one for other stocks), chart mode, per-window formulas and
// default periods, its formulas and its indicator-window arrangements. The GUI opens a
// page as a child frame whose window id is the page id.
//
// Templates and pages are records of one type in one container, seen by id (unique), by
// parent template and by kind; equal keys keep their insertion order (ascending id after a
// load). A new record takes 1 in an empty store, else the largest id plus 1, over
// templates and pages together. The store does not check that a parent exists, that names
// are unique or that a page's kind flags exclude each other; the GUI checks names.
//
// Getters that return pointers point into the store: valid until the record is deleted.
// Setters replace the stored record by a changed copy, in place. A "missing page" is an
// id with no record, or with a template's record; lookups then answer the defaults given.
//
// Threading: no lock; every caller is on the GUI thread.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "common/XString.h"
#include "datavault_export.h"
#include "store/archive/ByteArchive.h"
#include "store/frame/MemoryDbBase.h"
#include "store/kline/KLineRecord.h"
#include "store/setting/KlineMode.h"

// A chart window of a page, separately for indexes and for other stocks. The page id is
// that of the page that wrote the entry, so entries copied with a page into another
// template keep the source page's id (and are not found under the copy's).
struct DATAVAULT_EXPORT tag_TEMPLATE_FORMULA_KEY_STRUCT {
  bool _IsIndex = false;
  int32_t _PageId = 0;
  int32_t _WindowId = 0;

  // _IsIndex (one byte), _PageId, _WindowId.
  void Serialize(CByteArchive& ar);
  bool operator<(const tag_TEMPLATE_FORMULA_KEY_STRUCT& other) const;
  bool operator==(const tag_TEMPLATE_FORMULA_KEY_STRUCT& other) const = default;
};

struct DATAVAULT_EXPORT tag_TEMPLATE_FORMULA_VALUE_STRUCT {
  int32_t _FormulaId = -1;
  KLINE_TYPE _DefaultkType = KLINE_TYPE_DAY;

  // _FormulaId, _DefaultkType.
  void Serialize(CByteArchive& ar);
  bool operator==(const tag_TEMPLATE_FORMULA_VALUE_STRUCT& other) const = default;
};

using TemplateFormulaMap = std::map<tag_TEMPLATE_FORMULA_KEY_STRUCT, tag_TEMPLATE_FORMULA_VALUE_STRUCT>;

inline constexpr int kDynamicFormulaWndLayoutCount = 9;

struct DATAVAULT_EXPORT tag_STOCK_TEMPLATE_STRUCT {
  int32_t _Id = 0;
  bool _IsTemplate = true;
  int32_t _ParentTemplateId = 0;  // a page's template; 0 for a template
  CXStringT _Name;
  int32_t _Extra = 0;  // set by no operation; kept and saved
  bool _IsFstPage = false;    // intraday chart
  bool _IsKLinePage = false;  // K-line (technical analysis)
  bool _IsF10Page = false;    // basic data
  bool _IsAddedPage = false;  // made by NewPage rather than NewTemplate
  KLINE_MODE _KLineMode = KLINE_MODE_NONE;
  CXStringT _IndexLayout;  // docking layout while an index is selected
  CXStringT _StockLayout;  // docking layout for every other stock
  TemplateFormulaMap _FormulaMap;
  int32_t _TradeFormulaId = -1;
  int32_t _WckxFormulaId = -1;
  int32_t _ConditionFormulaId = -1;
  int32_t _DefaultLayoutArrayIndex = 1;
  CXStringT _DynamicFormulaWndLayoutXml[kDynamicFormulaWndLayoutCount];

  // The fields above in declaration order; the map as its entries (key, then value) in key
  // order and their count; the nine layout texts without a count.
  void Serialize(CByteArchive& ar);
  bool operator==(const tag_STOCK_TEMPLATE_STRUCT& other) const = default;
};

class DATAVAULT_EXPORT CStockTemplateMemoryDb : public CMemoryDbBase {
 public:
  using RecordPtr = const tag_STOCK_TEMPLATE_STRUCT*;

  // The next free id: 1 when empty, else the largest id plus 1.
  static int32_t MaxId();
  // Inserts the record, or replaces the one of its id. A template's parent is set to 0 in
  // the caller's record first. A page whose parent is 0 is not stored: the message box
  // "Record._ParentTemplateId == 0" says so.
  static void AddRecord(tag_STOCK_TEMPLATE_STRUCT& record);

  static bool ExistID(int32_t id);
  static bool ExistTemplateName(const CXStringT& name);
  // A record whose parent is the template has exactly that name.
  static bool ExistPageName(int32_t templateId, const CXStringT& name);
  // The first template of that name in kind order, or null.
  static RecordPtr GetTemplateByName(const CXStringT& name);
  static RecordPtr GetTemplateFromID(int32_t id);
  static RecordPtr GetPageFromID(int32_t id);
  // The name of the record; empty when there is none.
  static CXStringT GetName(int32_t id);

  // These clear the vector, fill it with copies and return the count: every record in
  // ascending id; the templates in kind order; the records whose parent is the id, in
  // parent order (with 0: the templates).
  static size_t GetAll(std::vector<tag_STOCK_TEMPLATE_STRUCT>& records);
  static size_t GetTemplate(std::vector<tag_STOCK_TEMPLATE_STRUCT>& records);
  static size_t GetPage(int32_t templateId, std::vector<tag_STOCK_TEMPLATE_STRUCT>& records);

  // The first page of the template (parent order) with that kind flag; -1 when none.
  static int32_t GetFstPageID(int32_t templateId);
  static int32_t GetKLinePageID(int32_t templateId);
  static int32_t GetF10PageID(int32_t templateId);

  // A template and its three pages " 分时走势 ", " 技术分析 ", " 基本资料 " on the next ids;
  // returns the template's id.
  static int32_t NewTemplate(const CXStringT& name);
  // A new template (default fields, the name) with a whole copy of every page of the
  // source, in parent order, on new ids: (true, its id). (false, -1) and nothing made when
  // the source is not a template or has no page.
  static std::pair<bool, int32_t> NewTemplateFromExistTemplate(const CXStringT& name, int32_t sourceId);
  // A page of the template (not checked) with default fields; returns its id.
  static int32_t NewPage(int32_t templateId, const CXStringT& name);
  // Removes the records whose parent is the id, then the record of the id; true when the
  // latter existed.
  static bool DeleteTemplate(int32_t id);
  // Removes the record of the id whatever its kind (a template's pages stay); true when
  // it existed.
  static bool DeletePage(int32_t id);

  // The layout for indexes (`isIndex`) or for other stocks; empty for a missing page.
  static CXStringT GetLayoutString(int32_t pageId, bool isIndex);
  static void SetLayoutString(int32_t pageId, bool isIndex, const CXStringT& layout);
  // KLINE_MODE_NONE for a missing page.
  static KLINE_MODE GetPageKLineMode(int32_t pageId);

  // The chart window's entry: -1 and KLINE_TYPE_YEAR when the page or the entry is
  // missing. The setters create the entry (-1, day) when missing, then write their field;
  // nothing for a missing page.
  static int32_t GetFormulaID(bool isIndex, int32_t pageId, int32_t windowId);
  static void SetFormulaID(bool isIndex, int32_t pageId, int32_t windowId, int32_t formulaId);
  static KLINE_TYPE GetDefaultkType(bool isIndex, int32_t pageId, int32_t windowId);
  static void SetDefaultkType(bool isIndex, int32_t pageId, int32_t windowId, KLINE_TYPE type);

  // 3 for a missing page.
  static int32_t GetDefaultLayoutArrayIndex(int32_t pageId);
  static void SetDefaultLayoutArrayIndex(int32_t pageId, int32_t index);
  // Arrangements 0 to 8; empty, and nothing written, for a missing page or another index.
  static CXStringT GetDynamicFormulaWndLayoutXml(int32_t pageId, int32_t index);
  static void SetDynamicFormulaWndLayoutXml(int32_t pageId, int32_t index, const CXStringT& xml);

  // -1 for a missing page; the setters do nothing then.
  static int32_t GetTradeFormulaIDInPage(int32_t pageId);
  static void SetTradeFormulaIDInPage(int32_t pageId, int32_t formulaId);
  static int32_t GetWckxFormulaIDInPage(int32_t pageId);
  static void SetWckxFormulaIDInPage(int32_t pageId, int32_t formulaId);
  static int32_t GetConditionFormulaIDInPage(int32_t pageId);
  static void SetConditionFormulaIDInPage(int32_t pageId, int32_t formulaId);

  // Sets every entry of every page that names one of the formulas (a chart window's formula,
  // the page's trading, coloured-K-line and condition formula) back to -1, as if none had
  // been chosen: for deleted formulas, whose ids the library may hand to new formulas, which
  // the pages would then show in their place. Answers how many entries changed.
  static int ForgetFormulaIDs(const std::set<int32_t>& formulaIds);
};
