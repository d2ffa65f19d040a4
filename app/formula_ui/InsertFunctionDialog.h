// CInsertFunctionDialog ("插入函数", dialog 238): the formula compiler's built-in functions
// by category, with their help texts. The left list holds "全部函数" and the categories;
// a click on one lists its functions (name and Chinese name) on the right, and a click on
// a function shows its help text below. 确定 (or a double click on a function) ends with
// IDOK and the chosen name in m_strResult, empty when none was marked; 取消 ends with
// IDCANCEL. The formula editor inserts the result at its caret. UI thread only.
#pragma once

#include "common/XString.h"
#include "platform/qt/controls/Controls.h"
#include "platform/qt/dialogs/Dialog.h"
#include "platform/qt/controls/ListCtrl.h"

class CInsertFunctionDialog : public CDialog {
 public:
  enum { IDD = 238, IDC_CATEGORIES = 315, IDC_FUNCTIONS = 326, IDC_HELP_TEXT = 327 };
  static constexpr COLORREF kHelpBackColor = 0xD8E9EC;

  CInsertFunctionDialog();
  ~CInsertFunctionDialog() override;

  CListCtrl m_listCategories;
  CListCtrl m_listFunctions;
  CRichEditCtrl m_editHelp;
  CXStringT m_strResult;  // the chosen function's name, empty until 确定

  void SetupCategoryColumns();
  void FillCategories();
  void SetupFunctionColumns();
  // Lists the functions of a category ("全部函数": all of them) and shows the first one's help.
  void FillFunctions(const CXStringT& category);

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void OnCategoryClick(const NMITEMACTIVATE& click);
  void OnFunctionClick(const NMITEMACTIVATE& click);
  void OnFunctionDblClk(const NMITEMACTIVATE& click);
  // The help text of the function at the list's selection mark.
  void ShowMarkedHelp();
};
