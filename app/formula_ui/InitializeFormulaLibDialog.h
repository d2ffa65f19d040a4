// CInitializeFormulaLibDialog ("初始化公式库"): the whole formula library as text. 导 出
// (9001) writes the library into the text box, from where the user copies it; 导 入 (9000)
// checks the text box's text and rebuilds the library from it, compiling every formula and
// logging each step into the read-only log box below.
//
// A rebuild is built aside and takes the library's place only when every declaration was
// made and every formula compiled: a text that fails leaves the library and FormulaLib.dat
// as they were. Directories and formulas whose upper-cased names match a record of the
// same kind keep that record's id and name, so strategies, statistics and charts that refer
// to them still find them; new names are upper-cased (Latin letters). Records the text does
// not declare are dropped only after the user, told their number and names, agrees. The
// rebuilt library is written whole to FormulaLib.dat and announced as changed.
//
// The exported text holds the passwords and plain sources of protected formulas: the export
// asks first whether to write them (with each formula's password) or to leave those
// formulas out. UI thread only.
#pragma once

#include <functional>

#include "app/widgets/DialogBases.h"
#include "app/widgets/SimpleEditCtrl.h"
#include "common/XString.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/controls/Button.h"

// Rebuilds the library from the text, each log line given to `log`; true when the library
// was replaced. When the text leaves out formulas or directories of the library, the
// rebuild names them and asks (a message box owned by `owner`) before it drops them;
// Cancel keeps the library as it is.
bool RebuildFormulaLibraryFromText(const CXStringT& text, const std::function<void(const CXStringT&)>& log,
                                   HWND owner = 0);

class CInitializeFormulaLibDialog : public CStockDialogBase {
 public:
  enum { IDC_TEXT = 1, IDC_LOG = 2, IDC_IMPORT = 9000, IDC_EXPORT = 9001 };

  CInitializeFormulaLibDialog();
  ~CInitializeFormulaLibDialog() override;

  CSimpleEditCtrl m_editText;
  CSimpleEditCtrl m_editLog;
  CAutoFont m_font;
  CButton m_btnImport;
  CButton m_btnExport;

  using CStockDialogBase::DoModal;
  // Modal, captioned "初始化公式库", at (100, 100, 1124, 900).
  int DoModal(CWnd* parent = nullptr);

  void OnImport();
  void OnExport();
  CXStringT LogText();

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
