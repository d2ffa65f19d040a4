// A small painter of a handful of values as three-dimensional boxes standing behind a flat
// three-dimensional platform (the dock): each value printed above its box, each name written
// on the dock's front face. Not a window: its owner gives it the items whenever the values
// change and a rectangle just before each Draw. Drawn with GDI+ on the owner's DC.
//
// C3DBox is one box: its front face, a depth offset to the back face (to the upper right
// by default), six faces in one of five colour presets and a shared alpha. The faces are
// numbered 0 bottom, 1 left, 2 back, 3 top, 4 right, 5 front.
//
// UI thread only. Item boxes are shared by the copies of their item.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "guicommon/dialogkit/GdiPath.h"
#include "common/XString.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/gdi/Dc.h"

class C3DBox {
 public:
  static constexpr int kFaceCount = 6;
  static constexpr int kPresetCount = 5;

  C3DBox();
  virtual ~C3DBox() = default;

  CRect m_rcFront{0, 0, 0, 0};
  int m_nDepthX = 20;
  int m_nDepthY = -15;
  BYTE m_nAlpha = 148;
  COLORREF m_crEdge = 0;
  std::array<COLORREF, kFaceCount> m_crFaces{};
  // Each face's closed polygon (the first point repeated) and its path.
  std::array<std::array<PointF, 5>, kFaceCount> m_points{};
  std::array<CGdiPath, kFaceCount> m_paths;

  // Colours of preset 0 to 4; another index changes nothing.
  void SetPreset(int index);
  // Places the front face and the depth, and rebuilds the faces.
  void SetFront(const CRect& front, int depthX, int depthY);
  void BuildFaces();
  // A bar: edges, faces 0 to 4 filled, the front in a white-to-face gradient.
  void Draw(CDC* dc) const;
  // The dock: edges, faces 0, 1, 2 and 4 filled, a dark front and a four-stop top.
  void DrawAsDock(CDC* dc) const;

  // The colour with an alpha, as GDI+ takes it.
  static ARGB ToArgb(COLORREF color, BYTE alpha);

 private:
  void DrawEdges(CDC* dc) const;
  void FillFace(CDC* dc, int face) const;
};

struct BarItem {
  CXStringT name;
  int width = 0;       // pixels
  int nameHeight = 0;  // pixels
  std::shared_ptr<C3DBox> box = std::make_shared<C3DBox>();
  int preset = 0;
  float value = 0;
};

class C3DBarAndDockGrapher {
 public:
  static constexpr int kDockDepthX = 60;
  static constexpr int kDockDepthY = -30;

  C3DBarAndDockGrapher();
  virtual ~C3DBarAndDockGrapher() = default;

  CRect m_rcClient{0, 0, 0, 0};
  CAutoFont m_font{u"宋体", 12, 6, false};
  std::shared_ptr<C3DBox> m_spDock;
  CRect m_rcDock{0, 0, 0, 0};
  int m_nBarDepthX = 20;
  int m_nBarDepthY = -15;
  int m_nTopMargin = 20;
  int m_nBarWidth = 0;
  int m_nBarGap = 0;
  RectF m_rcBars;
  float m_fMaxValue = 0;
  std::vector<BarItem> m_items;
  const std::vector<BarItem>& GetItems() const { return m_items; }

  // Replaces the bars; an item's preset (0 to 4) colours its box.
  void SetItems(const BarItem* items, int count);
  // Places the dock and lays the bars out.
  void SetRect(const CRect& rect);
  void Draw(CDC* dc);

 private:
  void Layout();
};
