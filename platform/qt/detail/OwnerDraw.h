// Whether a control's class draws its own items: WM_DRAWITEM reflected to the control
// goes to its DrawItem first; the base DrawItem marks that no subclass overrides it, and
// from then on the parent draws without asking.
#pragma once

namespace qtlayer {

class COwnerDrawProbe {
 public:
  // Runs `drawItem` (the control's virtual DrawItem) unless the class is known not to
  // draw; true when a subclass drew.
  template <class DrawItem>
  bool Offer(DrawItem&& drawItem) {
    if (!m_ownDraw) return false;
    m_baseDrawItem = false;
    drawItem();
    if (!m_baseDrawItem) return true;
    m_ownDraw = false;
    return false;
  }
  // Called by the base DrawItem.
  void MarkBase() { m_baseDrawItem = true; }

 private:
  bool m_ownDraw = true;
  bool m_baseDrawItem = false;
};

}  // namespace qtlayer
