// The cross-sectional statistics (横向统计) dialogs.
//
// CHxtjDialog ("横向统计管理", dialog 239): the stored statistics by name, with comment and
// last calculation time; 新建 and 修改 run the definition editor, 删除 removes one after a
// question, 计算单项 and 全部计算 compute one or every statistic with the statistics
// engine, 数据浏览 shows a statistic's values. A calculation runs on worker threads: the
// dialog shows the row's progress cell, keeps its command buttons disabled and refuses to
// close until the run has ended. Definitions are written to Hxtj.dat at once.
//
// CDialogHXTJManagerFormulaEditor ("横向统计定义", dialog 240): one definition's name,
// comment, formula (a technical indicator or a condition formula), parameters, output
// line, period, calculation mode, rule for stocks without data and stock range. The
// caller sets m_pRecord; creation fails without one. OK writes the edited fields into it.
//
// CDialogHxtjResultBrowser ("横向统计结果一览", dialog 241): one statistic's values per
// period end for the period picked, "非法值" where a period holds no valid value.
//
// Run each through CSpecialControlWndBase<T>. UI thread only.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "app/formula_ui/FormulaPickerTree.h"
#include "app/formula_ui/ScrollWnd.h"
#include "app/formula_ui/StockRangeChecklist.h"
#include "app/widgets/XListCtrl.h"
#include "platform/qt/dialogs/Dialog.h"
#include "store/stat/HXTJMemoryDb.h"
#include "store/stat/HxtjRecord.h"

class CDialogHxtjResultBrowser : public CDialog {
 public:
  enum { IDD = 241, IDC_LIST = 318, IDC_PERIOD = 349 };

  CDialogHxtjResultBrowser();
  ~CDialogHxtjResultBrowser() override;

  void SetRecord(HxtjRecordPtr record) { m_pRecord = std::move(record); }
  void FillList(int period);

  CListCtrl m_list;
  CComboBox m_period;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  HxtjRecordPtr m_pRecord;
};

class CDialogHXTJManagerFormulaEditor : public CDialog {
 public:
  enum {
    IDD = 240,
    IDC_NAME = 298,
    IDC_TREE = 329,
    IDC_OUTPUT = 332,
    IDC_MODE = 333,
    IDC_RULE_PREVIOUS = 335,
    IDC_RULE_SKIP = 338,
    IDC_ADJUSTED = 341,
    IDC_RULE_INITIAL = 342,
    IDC_INITIAL = 301,
    IDC_PARAM_GROUP = 294,
    IDC_RANGE = 317,
    IDC_RANGE_BUTTON = 343,
    IDC_PERIOD = 344,
    IDC_COMMENT = 346,
    IDC_FORM = 99,
  };

  CDialogHXTJManagerFormulaEditor();
  ~CDialogHXTJManagerFormulaEditor() override;

  tag_ZBHXTJ_LIBRARY_STRUCT* m_pRecord = nullptr;  // not owned
  CHxtjFormulaTreeCtrl m_tree;
  CComboBox m_output;
  CComboBox m_mode;
  CComboBox m_period;
  CHxtjStockClassifyListCtrl m_list;
  CScrollWnd m_form;
  std::unique_ptr<tag_STOCK_FORMULALIBRARY_STRUCT> m_formula;
  int m_nHiddenHeight = 0;

  void OnOK() override;
  void OnRule(int rule);
  void OnRangeButton();
  // The missing-data rule the radio buttons show.
  int SelectedRule() const;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CHxtjDialog : public CDialog {
 public:
  enum {
    IDD = 239,
    IDC_LIST = 316,
    IDC_NEW = 328,
    IDC_EDIT = 280,
    IDC_DELETE = 285,
    IDC_CALC_ONE = 331,
    IDC_CALC_ALL = 330,
    IDC_BROWSE = 337,
  };

  CHxtjDialog();
  ~CHxtjDialog() override;

  CXListCtrl m_list;

  void FillList();
  HxtjRecordPtr GetSelectedRecord();
  void EnableButtons(bool enable);
  // Handles the window system's waiting input and paints; false when a quit was asked.
  bool PumpMessages();
  void CalcHxtjItem();
  void CalcAll();
  void OnNew();
  void OnEdit();
  void OnDelete();
  void OnBrowse();
  bool IsCalculating() const { return m_bCalculating; }

  // The editor's and the browser's modal runs (the tests script them).
  virtual int RunEditor(tag_ZBHXTJ_LIBRARY_STRUCT& record);
  virtual int RunBrowser(HxtjRecordPtr record);
  // The thread a calculation runs on; throws std::system_error when the system refuses one.
  virtual std::thread StartCalcThread(std::function<void()> work);

  void OnCancel() override;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  // Stores an edited definition; a renamed one no longer keeps its old name. Its row is
  // selected in the refilled list, so that the next command works on it. When the table
  // cannot take it, the user is told and the library keeps what it held: false.
  bool Store(const tag_ZBHXTJ_LIBRARY_STRUCT& record, const CXStringT& oldName);
  void SelectRow(const CXStringT& name);

  bool m_bCalculating = false;
};
