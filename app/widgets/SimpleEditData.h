// The text editor's model: its lines, the cache of their pixel widths, and the undo and
// redo history made of small reversible actions grouped one group per user command.
//
// Line convention: every line but the last ends with exactly one carriage return, the last
// has none, and no line holds a line feed. Positions are (line, column) from 0, columns in
// UTF-16 units. Every change goes through the store's primitives, which keep the width
// cache exact and, while recording is on, hand one action to the history; undo and redo
// play the actions back on the lines directly and never record. UI thread only.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "common/XString.h"

class CSimpleEditCtrl;
class CSimpleEditDataContainer;

// A multiset of the widths of all lines, seeded with one width 0 that never leaves it, so
// that the largest width is always defined. Counts are stored minus one.
class CLineWidthManager {
 public:
  CLineWidthManager() { Reset(); }
  virtual ~CLineWidthManager() = default;

  void AddWidth(int width);
  // A width not in the cache is ignored.
  void RemoveWidth(int width);
  int GetMaxWidth() const;
  void Reset();

  const std::map<int, int>& Widths() const { return m_mapWidths; }

 private:
  std::map<int, int> m_mapWidths;
};

class CEditActionBase {
 public:
  CEditActionBase(CSimpleEditDataContainer* data, int line, int column)
      : nLine(line), nColumn(column), pData(data) {}
  virtual ~CEditActionBase() = default;
  virtual void Undo() = 0;
  virtual void Redo() = 0;

  int nLine;
  int nColumn;  // -1 for whole-line actions
  CSimpleEditDataContainer* pData;

 protected:
  // The shared halves of the action pairs; each keeps the width cache exact.
  void EraseChars(int count);
  void InsertText(const CXStringT& text);
  void InsertWholeLine(const CXStringT& text);
  void DeleteWholeLine();
};

class CAddSingleChar_Action : public CEditActionBase {
 public:
  CAddSingleChar_Action(CSimpleEditDataContainer* data, int line, int column, int ch)
      : CEditActionBase(data, line, column), chChar(ch) {}
  void Undo() override { EraseChars(1); }
  void Redo() override { InsertText(CXStringT(1, static_cast<char16_t>(chChar))); }
  const int chChar;
};

class CDeleteSingleCharAction : public CEditActionBase {
 public:
  CDeleteSingleCharAction(CSimpleEditDataContainer* data, int line, int column, int ch)
      : CEditActionBase(data, line, column), chChar(ch) {}
  void Undo() override { InsertText(CXStringT(1, static_cast<char16_t>(chChar))); }
  void Redo() override { EraseChars(1); }
  const int chChar;
};

class CInsertMultiCharsAction : public CEditActionBase {
 public:
  CInsertMultiCharsAction(CSimpleEditDataContainer* data, int line, int column, CXStringT text)
      : CEditActionBase(data, line, column), strText(std::move(text)) {}
  void Undo() override { EraseChars(static_cast<int>(strText.size())); }
  void Redo() override { InsertText(strText); }
  const CXStringT strText;
};

class CDeleteMultiCharsAction : public CEditActionBase {
 public:
  CDeleteMultiCharsAction(CSimpleEditDataContainer* data, int line, int column, CXStringT text)
      : CEditActionBase(data, line, column), strText(std::move(text)) {}
  void Undo() override { InsertText(strText); }
  void Redo() override { EraseChars(static_cast<int>(strText.size())); }
  const CXStringT strText;
};

class CInsertStringLineAction : public CEditActionBase {
 public:
  CInsertStringLineAction(CSimpleEditDataContainer* data, int line, CXStringT text)
      : CEditActionBase(data, line, -1), strText(std::move(text)) {}
  void Undo() override { DeleteWholeLine(); }
  void Redo() override { InsertWholeLine(strText); }
  const CXStringT strText;
};

class CDeleteLineAction : public CEditActionBase {
 public:
  CDeleteLineAction(CSimpleEditDataContainer* data, int line, CXStringT text)
      : CEditActionBase(data, line, -1), strText(std::move(text)) {}
  void Undo() override { InsertWholeLine(strText); }
  void Redo() override { DeleteWholeLine(); }
  const CXStringT strText;
};

class CReplaceLineAction : public CEditActionBase {
 public:
  CReplaceLineAction(CSimpleEditDataContainer* data, int line, CXStringT oldText, CXStringT newText)
      : CEditActionBase(data, line, -1), strOld(std::move(oldText)), strNew(std::move(newText)) {}
  void Undo() override;
  void Redo() override;
  const CXStringT strOld;
  const CXStringT strNew;
};

using EditActionPtr = std::shared_ptr<CEditActionBase>;

// One user command: its actions as performed (and as undone) and the caret around it.
class CActionGroup {
 public:
  virtual ~CActionGroup() = default;

  std::deque<EditActionPtr> dequeDone;
  std::deque<EditActionPtr> dequeUndone;
  int nBeforeLine = -1;
  int nBeforeColumn = -1;
  int nAfterLine = -1;
  int nAfterColumn = -1;

  // Newest first, each into dequeUndone.
  void UndoAll();
  // Oldest first, back into dequeDone.
  void RedoAll();
};

// The factory of the actions and groups; one for the life of the program.
class CActionHelper {
 public:
  virtual ~CActionHelper() = default;
  static CActionHelper& Instance();

  template <class Action, class... Args>
  EditActionPtr Make(Args&&... args) const {
    return std::make_shared<Action>(std::forward<Args>(args)...);
  }
  std::shared_ptr<CActionGroup> MakeGroup() const { return std::make_shared<CActionGroup>(); }
};

class CActionManager {
 public:
  explicit CActionManager(CSimpleEditDataContainer* data) : pData(data) {}
  virtual ~CActionManager() = default;

  CActionGroup groupPending;
  std::deque<std::shared_ptr<CActionGroup>> dequeUndo;
  std::deque<std::shared_ptr<CActionGroup>> dequeRedo;
  CSimpleEditDataContainer* pData;

  void RecordAddChar(int line, int col, int ch);
  void RecordDeleteChar(int line, int col, int ch);
  void RecordInsertChars(int line, int col, const CXStringT& text);
  // Copies the characters from..to (exclusive) of the line as they are now.
  void RecordDeleteChars(int line, int from, int to);
  void RecordInsertLine(int line, const CXStringT& text);
  void RecordDeleteLine(int line, const CXStringT& text);
  // Copies the line's current text as the old one.
  void RecordReplaceLine(int line, const CXStringT& newText);

  // Starts a command: empties the pending actions and the redo stack.
  void BeginEdit(int line, int col);
  // Pushes the pending actions as one group; false (and nothing pushed) when there are none.
  bool CommitEdit(int line, int col);
  // Callers check that the stack is not empty. Each returns the caret to restore.
  std::pair<int, int> Undo();
  std::pair<int, int> Redo();
  bool CanUndo() const { return !dequeUndo.empty(); }
  bool CanRedo() const { return !dequeRedo.empty(); }
  void ClearHistory();

 private:
  void Append(EditActionPtr action) { groupPending.dequeDone.push_back(std::move(action)); }
};

class CSimpleEditDataContainer {
 public:
  CSimpleEditDataContainer();
  virtual ~CSimpleEditDataContainer();
  CSimpleEditDataContainer(const CSimpleEditDataContainer&) = delete;
  CSimpleEditDataContainer& operator=(const CSimpleEditDataContainer&) = delete;

  std::vector<std::unique_ptr<CXStringT>> vecLines;
  CLineWidthManager widthManager;
  CSimpleEditCtrl* pOwner = nullptr;
  CActionManager actionManager;
  bool bRecording = true;
  // The one measurement the store needs: the pixel width of a whole line with the owner's
  // font. The editor sets it; without it every line measures 0.
  std::function<int(const CXStringT&)> fnMeasureLine;

  int GetLineCount() const { return static_cast<int>(vecLines.size()); }
  const CXStringT& GetLine(int line) const { return *vecLines[static_cast<size_t>(line)]; }

  void InsertLine(int line, const CXStringT& text);
  void DeleteLine(int line);
  void ReplaceLine(int line, const CXStringT& text);
  void InsertChar(int line, int col, char16_t ch);
  // False, with nothing changed or recorded, at or beyond the end of the last line.
  bool DeleteChar(int line, int col);
  void InsertChars(int line, int col, const CXStringT& text);
  void DeleteChars(int line, int from, int to);
  // The number of lines, and nothing changed, when `other` is not a line.
  int JoinLines(int line, int other);
  void SplitLine(int line, int col);
  // No lines, a fresh width cache, and no undo or redo history.
  void Reset();

  // Unrecorded changes for the actions; each keeps the width cache exact.
  void RawInsertLine(int line, const CXStringT& text);
  void RawDeleteLine(int line);
  void RawSetLine(int line, const CXStringT& text);
  void RawInsertChars(int line, int col, const CXStringT& text);
  void RawEraseChars(int line, int col, int count);

  int MeasureLine(const CXStringT& text) const { return fnMeasureLine ? fnMeasureLine(text) : 0; }

 private:
  CXStringT& Line(int line) { return *vecLines[static_cast<size_t>(line)]; }
};
