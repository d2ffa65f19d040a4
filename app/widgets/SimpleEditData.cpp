/*
 * Applies every change to the editor's lines and makes those changes reversible. The container's
 * editing functions alter the lines through the Raw functions, which also swap the changed line's
 * old width for its new one in the width cache. While bRecording is set, they add a matching
 * action to the history's pending group as well. A command runs as BeginEdit, any number of
 * changes, then CommitEdit, which turns the pending actions into one undo group. Undo and redo
 * move whole groups between two stacks and replay them through the Raw functions, so playback
 * records nothing.
 */
#include "app/widgets/SimpleEditData.h"

#include <algorithm>

// ---- width cache ----

void CLineWidthManager::AddWidth(int width) {
  auto it = m_mapWidths.find(width);
  if (it != m_mapWidths.end()) {
    ++it->second;
  } else {
    m_mapWidths.emplace(width, 0);
  }
}

void CLineWidthManager::RemoveWidth(int width) {
  auto it = m_mapWidths.find(width);
  if (it == m_mapWidths.end()) return;
  if (it->second == 0) {
    m_mapWidths.erase(it);
  } else {
    --it->second;
  }
}

// The map is ordered by width, so its last key is the largest.
int CLineWidthManager::GetMaxWidth() const { return m_mapWidths.empty() ? 0 : m_mapWidths.rbegin()->first; }

void CLineWidthManager::Reset() {
  m_mapWidths.clear();
  m_mapWidths.emplace(0, 1);
}

// ---- actions ----

void CEditActionBase::EraseChars(int count) { pData->RawEraseChars(nLine, nColumn, count); }
void CEditActionBase::InsertText(const CXStringT& text) { pData->RawInsertChars(nLine, nColumn, text); }
void CEditActionBase::InsertWholeLine(const CXStringT& text) { pData->RawInsertLine(nLine, text); }
void CEditActionBase::DeleteWholeLine() { pData->RawDeleteLine(nLine); }

void CReplaceLineAction::Undo() { pData->RawSetLine(nLine, strOld); }
void CReplaceLineAction::Redo() { pData->RawSetLine(nLine, strNew); }

// The order matters because each action's line and column fit only the text as it stood right
// after that action. Actions A, B, C are undone as C, B, A and land in dequeUndone in that order,
// so RedoAll, which also takes from the back, starts with A.
void CActionGroup::UndoAll() {
  while (!dequeDone.empty()) {
    EditActionPtr action = dequeDone.back();
    action->Undo();
    dequeUndone.push_back(action);
    dequeDone.pop_back();
  }
}

void CActionGroup::RedoAll() {
  while (!dequeUndone.empty()) {
    EditActionPtr action = dequeUndone.back();
    action->Redo();
    dequeDone.push_back(action);
    dequeUndone.pop_back();
  }
}

CActionHelper& CActionHelper::Instance() {
  static CActionHelper helper;
  return helper;
}

// ---- history ----

void CActionManager::RecordAddChar(int line, int col, int ch) {
  Append(CActionHelper::Instance().Make<CAddSingleChar_Action>(pData, line, col, ch));
}

void CActionManager::RecordDeleteChar(int line, int col, int ch) {
  Append(CActionHelper::Instance().Make<CDeleteSingleCharAction>(pData, line, col, ch));
}

void CActionManager::RecordInsertChars(int line, int col, const CXStringT& text) {
  Append(CActionHelper::Instance().Make<CInsertMultiCharsAction>(pData, line, col, text));
}

void CActionManager::RecordDeleteChars(int line, int from, int to) {
  const CXStringT& text = pData->GetLine(line);
  // The clamp keeps a reversed range from turning into a huge unsigned count; it records an empty
  // cut instead.
  CXStringT cut = text.substr(static_cast<size_t>(from), static_cast<size_t>(std::max(0, to - from)));
  Append(CActionHelper::Instance().Make<CDeleteMultiCharsAction>(pData, line, from, std::move(cut)));
}

void CActionManager::RecordInsertLine(int line, const CXStringT& text) {
  Append(CActionHelper::Instance().Make<CInsertStringLineAction>(pData, line, text));
}

void CActionManager::RecordDeleteLine(int line, const CXStringT& text) {
  Append(CActionHelper::Instance().Make<CDeleteLineAction>(pData, line, text));
}

void CActionManager::RecordReplaceLine(int line, const CXStringT& newText) {
  Append(CActionHelper::Instance().Make<CReplaceLineAction>(pData, line, pData->GetLine(line), newText));
}

void CActionManager::BeginEdit(int line, int col) {
  groupPending.dequeDone.clear();
  groupPending.nBeforeLine = line;
  groupPending.nBeforeColumn = col;
  // Groups waiting for redo hold positions in the text as undo left it, so they cannot be replayed
  // once a new command changes that text.
  dequeRedo.clear();
}

bool CActionManager::CommitEdit(int line, int col) {
  if (groupPending.dequeDone.empty()) return false;
  groupPending.nAfterLine = line;
  groupPending.nAfterColumn = col;
  // The pending group is copied, not emptied. The next BeginEdit clears it, so each commit needs
  // its own BeginEdit or the same actions would be pushed again.
  auto group = CActionHelper::Instance().MakeGroup();
  group->dequeDone = groupPending.dequeDone;
  group->dequeUndone = groupPending.dequeUndone;
  group->nBeforeLine = groupPending.nBeforeLine;
  group->nBeforeColumn = groupPending.nBeforeColumn;
  group->nAfterLine = groupPending.nAfterLine;
  group->nAfterColumn = groupPending.nAfterColumn;
  dequeUndo.push_back(std::move(group));
  return true;
}

std::pair<int, int> CActionManager::Undo() {
  auto group = dequeUndo.back();
  group->UndoAll();
  dequeUndo.pop_back();
  dequeRedo.push_back(group);
  return {group->nBeforeLine, group->nBeforeColumn};
}

std::pair<int, int> CActionManager::Redo() {
  auto group = dequeRedo.back();
  group->RedoAll();
  dequeRedo.pop_back();
  dequeUndo.push_back(group);
  return {group->nAfterLine, group->nAfterColumn};
}

void CActionManager::ClearHistory() {
  dequeUndo.clear();
  dequeRedo.clear();
}

// ---- line store ----

CSimpleEditDataContainer::CSimpleEditDataContainer() : actionManager(this) {}

CSimpleEditDataContainer::~CSimpleEditDataContainer() = default;

void CSimpleEditDataContainer::InsertLine(int line, const CXStringT& text) {
  RawInsertLine(line, text);
  if (bRecording) actionManager.RecordInsertLine(line, text);
}

void CSimpleEditDataContainer::DeleteLine(int line) {
  // Recording comes first because it copies the line's text, which the next step destroys.
  // ReplaceLine and DeleteChars keep the same order for the same reason.
  if (bRecording) actionManager.RecordDeleteLine(line, GetLine(line));
  RawDeleteLine(line);
}

void CSimpleEditDataContainer::ReplaceLine(int line, const CXStringT& text) {
  if (bRecording) actionManager.RecordReplaceLine(line, text);
  RawSetLine(line, text);
}

void CSimpleEditDataContainer::InsertChar(int line, int col, char16_t ch) {
  RawInsertChars(line, col, CXStringT(1, ch));
  if (bRecording) actionManager.RecordAddChar(line, col, ch);
}

bool CSimpleEditDataContainer::DeleteChar(int line, int col) {
  const CXStringT& text = GetLine(line);
  // Only the last line can have the caret past its end; no column lies beyond a line's
  // carriage return, but a stray one must not read outside the line either.
  if (col >= static_cast<int>(text.size())) return false;
  const char16_t ch = text[static_cast<size_t>(col)];
  if (bRecording) actionManager.RecordDeleteChar(line, col, ch);
  RawEraseChars(line, col, 1);
  // Without its carriage return the line would break the line convention, so the following line is
  // pulled up into it. With "ab\r" and "cd", deleting column 2 leaves "abcd" and records three
  // actions: the character, the replaced line and the deleted line.
  if (ch == u'\r') JoinLines(line, line + 1);
  return true;
}

void CSimpleEditDataContainer::InsertChars(int line, int col, const CXStringT& text) {
  RawInsertChars(line, col, text);
  if (bRecording) actionManager.RecordInsertChars(line, col, text);
}

void CSimpleEditDataContainer::DeleteChars(int line, int from, int to) {
  if (bRecording) actionManager.RecordDeleteChars(line, from, to);
  RawEraseChars(line, from, std::max(0, to - from));
}

int CSimpleEditDataContainer::JoinLines(int line, int other) {
  if (other >= GetLineCount()) return GetLineCount();
  // The first line must already have lost its carriage return, as in DeleteChar, or the return
  // would end up inside the joined line.
  ReplaceLine(line, GetLine(line) + GetLine(other));
  DeleteLine(other);
  return GetLineCount();
}

void CSimpleEditDataContainer::SplitLine(int line, int col) {
  if (col == 0) {
    // A split at the start only needs an empty line above; the existing line moves down unchanged.
    InsertLine(line, u"\r");
    return;
  }
  const CXStringT& text = GetLine(line);
  // Both halves are copied before the original line is deleted. Splitting "abcd\r" at 2 gives
  // "ab\r" and "cd\r"; the right half keeps whatever ending the line had, so splitting the last
  // line still leaves a last line without a carriage return.
  const CXStringT right = text.substr(static_cast<size_t>(col));
  const CXStringT left = text.substr(0, static_cast<size_t>(col)) + u"\r";
  InsertLine(line + 1, right);
  DeleteLine(line);
  InsertLine(line, left);
}

void CSimpleEditDataContainer::Reset() {
  vecLines.clear();
  widthManager.Reset();
  actionManager.ClearHistory();
}

void CSimpleEditDataContainer::RawInsertLine(int line, const CXStringT& text) {
  // The index may equal the line count, which appends. Each string has its own allocation, so
  // references from GetLine to other lines survive the vector's growth.
  vecLines.insert(vecLines.begin() + line, std::make_unique<CXStringT>(text));
  widthManager.AddWidth(MeasureLine(text));
}

void CSimpleEditDataContainer::RawDeleteLine(int line) {
  widthManager.RemoveWidth(MeasureLine(GetLine(line)));
  vecLines.erase(vecLines.begin() + line);
}

void CSimpleEditDataContainer::RawSetLine(int line, const CXStringT& text) {
  widthManager.RemoveWidth(MeasureLine(GetLine(line)));
  Line(line) = text;
  widthManager.AddWidth(MeasureLine(text));
}

void CSimpleEditDataContainer::RawInsertChars(int line, int col, const CXStringT& text) {
  // The old width is found by measuring again, so it has to be taken before the text changes, and
  // fnMeasureLine must still give the value it gave when the line was added. Otherwise a stale
  // width stays in the cache.
  widthManager.RemoveWidth(MeasureLine(GetLine(line)));
  Line(line).insert(static_cast<size_t>(col), text);
  widthManager.AddWidth(MeasureLine(GetLine(line)));
}

void CSimpleEditDataContainer::RawEraseChars(int line, int col, int count) {
  widthManager.RemoveWidth(MeasureLine(GetLine(line)));
  Line(line).erase(static_cast<size_t>(col), static_cast<size_t>(count));
  widthManager.AddWidth(MeasureLine(GetLine(line)));
}
