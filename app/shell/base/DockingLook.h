// The program's docking look: dark pane backgrounds and splitters, olive caption frames with
// yellow button glyphs, and dark tabs in three shapes whose captions ("short,longer,longest")
// show the longest alternative that fits.
//
// Ownership: a pane paint manager owns its tab paint manager, which owns its appearance and
// colour sets. UI thread only.
#pragma once

#include <memory>
#include <vector>

#include "common/XString.h"
#include "platform/qt/docking/Docking.h"
#include "platform/qt/gdi/GdiObjects.h"

// Tab positions along a tab group: where the strip lies.
enum XTPTabPosition { xtpTabPositionTop = 0, xtpTabPositionLeft = 1, xtpTabPositionBottom = 2, xtpTabPositionRight = 3 };

class CStockDockingTabPaintManagerBase {
 public:
  // The colours of every program tab.
  class CStockColorSet {
   public:
    CStockColorSet() { RefreshMetrics(); }
    virtual ~CStockColorSet() = default;
    virtual void RefreshMetrics();
    // Fills a navigation button's face and frames it.
    virtual void FillButton(CDC* dc, const CRect& rect);

    COLORREF m_clrTabOutline = 0;
    COLORREF m_clrNormalFace = 0;
    COLORREF m_clrSelectedFace = 0;
    COLORREF m_clrGradientLight = 0, m_clrGradientDark = 0;
    COLORREF m_clrFrameBorder = 0;
    COLORREF m_clrSelectedText = 0;
    COLORREF m_clrNormalText = 0, m_clrHighlightText = 0, m_clrInactiveText = 0, m_clrDisabledText = 0;
  };

  // How a tab row is laid over its header.
  class CStockAppearanceSet {
   public:
    virtual ~CStockAppearanceSet() = default;
    // The 1-pixel line along the edge of the header that faces the panes.
    virtual void DrawHeaderLine(CDC* dc, const CRect& header, int position);
    // The order tabs are drawn in: up to the selected one, back from the last to it, the
    // selected one on top.
    static std::vector<int> DrawOrder(int count, int selected);

    CRect m_rcHeaderMargin{2, 2, 4, 0};
  };

  CStockDockingTabPaintManagerBase(bool equalWidth, bool fixedWidth, int charCount);
  virtual ~CStockDockingTabPaintManagerBase() = default;
  CStockDockingTabPaintManagerBase(const CStockDockingTabPaintManagerBase&) = delete;
  CStockDockingTabPaintManagerBase& operator=(const CStockDockingTabPaintManagerBase&) = delete;

  // Installs the program's appearance, colours, tab settings and fonts.
  void SetStockAppearance();
  CStockAppearanceSet* GetAppearanceSet() const { return m_appearance.get(); }
  CStockColorSet* GetColorSet() const { return m_colors.get(); }

  // Every font "宋体" 12/6, ClearType, GB2312; `logFont` names the normal weight.
  void SetFontIndirect(const LOGFONT* logFont);
  CFont* GetFont(bool bold, bool vertical);

  // The length of a tab with `caption` in a header `headerLength` long holding `count` tabs.
  int GetTabLength(CDC* dc, const CXStringT& caption, int headerLength, int count);
  // The alternative of `caption` ("a,bb,ccc") that fits `rect`, longest first.
  CXStringT ChooseTabText(CDC* dc, const CXStringT& caption, const CRect& rect) const;
  void DrawTabText(CDC* dc, const CXStringT& caption, const CRect& rect, bool selected, UINT format);
  // Draws a tab group's tab row: header line, then every tab (shape and text).
  void DrawTabControl(CDC* dc, CXTPDockingPaneTabbedContainer* container);
  // The tab's face and outline; each shape draws its own.
  virtual void DrawTabShape(CDC* dc, const CRect& rect, bool selected) = 0;

  bool IsVertical() const { return m_nPosition == xtpTabPositionLeft || m_nPosition == xtpTabPositionRight; }
  // The shape builders' kind for the position: top 3, left 1, bottom 4, right 2.
  int ShapeKind() const;

  // Fields in order: equal-width flag, fixed-width flag, character count.
  BYTE m_bEqualWidth;
  BYTE m_bFixedWidth;
  int m_nCharCount;

  int m_nPosition = xtpTabPositionBottom;
  bool m_bShowEllipsis = true;
  bool m_bClearType = false;
  bool m_bBoldNormal = false;
  CSize m_szNavigateButton{14, 15};

 protected:
  // The rectangle a tab is drawn in: the selected tab reaches towards the panes.
  CRect ShapeRect(const CRect& rect, bool selected) const;

 private:
  std::unique_ptr<CStockAppearanceSet> m_appearance;
  std::unique_ptr<CStockColorSet> m_colors;
  CFont m_fontNormal, m_fontBold, m_fontVertNormal, m_fontVertBold;
};

class CStockDocking_Rectangle_TabPaintManager : public CStockDockingTabPaintManagerBase {
 public:
  explicit CStockDocking_Rectangle_TabPaintManager(bool equalWidth = false, bool fixedWidth = false, int charCount = 2)
      : CStockDockingTabPaintManagerBase(equalWidth, fixedWidth, charCount) {}
  void DrawTabShape(CDC* dc, const CRect& rect, bool selected) override;
};

class CStockDocking_Round_TabPaintManager : public CStockDockingTabPaintManagerBase {
 public:
  explicit CStockDocking_Round_TabPaintManager(bool equalWidth = false, bool fixedWidth = false, int charCount = 2)
      : CStockDockingTabPaintManagerBase(equalWidth, fixedWidth, charCount) {}
  void DrawTabShape(CDC* dc, const CRect& rect, bool selected) override;
};

class CStockDocking_RoundTail_TabPaintManager : public CStockDockingTabPaintManagerBase {
 public:
  explicit CStockDocking_RoundTail_TabPaintManager(bool equalWidth = false, bool fixedWidth = false, int charCount = 2)
      : CStockDockingTabPaintManagerBase(equalWidth, fixedWidth, charCount) {}
  void DrawTabShape(CDC* dc, const CRect& rect, bool selected) override;
};

// The pane look of every docking manager of the program.
class CStockDockingPanePaintManager : public CXTPDockingPanePaintManager {
 public:
  CStockDockingPanePaintManager();

  // Takes ownership; the tab strips of every group lie where the tab manager says.
  void SetTabPaintManager(CStockDockingTabPaintManagerBase* tabs);
  CStockDockingTabPaintManagerBase* GetTabPaintManager() const { return m_tabs.get(); }

  void DrawSplitter(CDC* dc, const CRect& rect) override;
  void DrawTabbedContainer(CDC* dc, CXTPDockingPaneTabbedContainer* container) override;
  void DrawCaption(CDC* dc, CXTPDockingPaneTabbedContainer* container) override;
  int GetTabLength(CXTPDockingPaneTabbedContainer* container, int index) override;

  // The close glyph: an X two pixels thick around (x, y).
  static void DrawCloseGlyph(CDC* dc, CPoint centre, COLORREF colour);

  COLORREF m_clrActiveCaptionText = RGB(255, 255, 255);
  COLORREF m_clrInactiveCaptionText = RGB(192, 192, 192);
  CFont m_fntCaption;

 private:
  std::unique_ptr<CStockDockingTabPaintManagerBase> m_tabs;
};

// The program's tab group; the flag is copied from its manager and never set here.
class CStockDockingPaneTabbedContainer : public CXTPDockingPaneTabbedContainer {
 public:
  explicit CStockDockingPaneTabbedContainer(CXTPDockingPaneManager* manager, bool flag = false)
      : CXTPDockingPaneTabbedContainer(manager), m_bFlag(flag) {}
  BYTE m_bFlag;
};

// Orients the program's tab shapes; one for the process.
class CExtremeToolKitHelper {
 public:
  static CExtremeToolKitHelper& Instance();
  // The shape builders' kind for a tab position: top 3, left 1, bottom 4, right 2.
  int TabShapeKind(int position) const;

 private:
  CExtremeToolKitHelper() = default;
};
