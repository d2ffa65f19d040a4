// Property sheets: a dialog with a row of tabs, one page (a child dialog from its own
// template) shown at a time, and the buttons 确定, 取消 and 应用.
//
// Pages are made when first shown. Switching asks the page being left (OnKillActive: its
// data exchange by default; FALSE keeps it) and then the page being shown (OnSetActive).
// 应用 (ID_APPLY_NOW) is enabled once a page calls SetModified(TRUE); it, like 确定, first
// asks the active page to leave, then calls OnApply of every made page that was modified
// (a FALSE answer shows that page and stops); 确定 then ends the sheet with IDOK. 取消
// calls OnCancel of the made pages and ends it with IDCANCEL. Enter and Escape in a page
// reach the sheet.
#pragma once

#include <memory>
#include <vector>

#include "platform/qt/dialogs/Dialog.h"

inline constexpr UINT ID_APPLY_NOW = 0x3021;

class CPropertySheet;

class PLATFORM_QT_EXPORT CPropertyPage : public CDialog {
 public:
  // The tab shows the template's caption.
  explicit CPropertyPage(CDialogTemplate dialogTemplate);

  // Marks the page changed (or not) and enables 应用 while any page is changed.
  void SetModified(BOOL changed = TRUE);
  BOOL IsModified() const { return m_modified; }
  CPropertySheet* GetSheet() const { return m_sheet; }

  // TRUE lets the page be shown.
  virtual BOOL OnSetActive();
  // The page is being left or its data is about to be applied: takes its data
  // (UpdateData(TRUE)); FALSE keeps the page shown.
  virtual BOOL OnKillActive();
  // Applies the page's data; the default calls OnOK and answers TRUE.
  virtual BOOL OnApply();

 protected:
  // 确定 and 取消 of the sheet reach every made page here; neither ends anything.
  void OnOK() override;
  void OnCancel() override;

 private:
  friend class CPropertySheet;
  CPropertySheet* m_sheet = nullptr;
  BOOL m_modified = FALSE;
};

class PLATFORM_QT_EXPORT CPropertySheet : public CDialog {
 public:
  explicit CPropertySheet(const char16_t* caption, CWnd* parent = nullptr, UINT selectPage = 0);
  ~CPropertySheet() override;

  // The page stays the caller's; add pages before DoModal.
  void AddPage(CPropertyPage* page);
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CPropertyPage* GetPage(int index) const;
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const { return m_active; }
  // FALSE when the active page refused to be left, the new one refused to be shown, or
  // the index is out of range.
  BOOL SetActivePage(int index);
  int DoModal() override;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;

 private:
  friend class CPropertyPage;
  class CTabStrip;
  void PageModified();
  bool Apply();
  CRect PageRect() const;

  std::vector<CPropertyPage*> m_pages;
  std::unique_ptr<CTabStrip> m_tabs;
  int m_active = -1;
  UINT m_startPage = 0;
};
