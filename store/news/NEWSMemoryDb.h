// CNEWSMemoryDb: the news of the quote server, in the groups that the "news_setup"
// section of the downloaded settings text configures. Each group lists the (category,
// title) requests the quote driver asks the server for, and keeps the items that came
// back, unique by the server's search key. New items get ever lower order numbers, so
// that ascending m_nOrder lists the latest arrivals first across all groups. Titles and
// texts pass through the filters of the settings text, which cut out every match of
// their expressions (bounded work, see SettingsText.h).
//
// Threading: the quote driver's workers merge titles and texts while the main thread
// reads, so the store has a reader-writer lock of its own, held by each operation for
// its own duration only. Items are never removed and do not move; an item's title never
// changes after it is stored, but its text is set when it arrives, and Initialize may
// reallocate the group vector. So a reader on another thread than the driver walks the
// groups and reads items only while it holds ReadLock(). The lock is not recursive: call
// none of the store's operations while holding ReadLock().
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "common/AdvDateTime.h"
#include "common/NewsKey.h"
#include "common/XString.h"
#include "datavault_export.h"
#include "store/frame/MemoryDbBase.h"

struct tag_DUV_NEWS_STRUCT {
  tag_DUV_NEWS_SEARCH_KEY_STRUCT m_Key;
  int32_t m_nOrder = 0;  // arrival order given by the store; lower is newer
  CAdvDateTime m_Time;   // as the server gives it
  CXStringT m_Title;     // after the title filter
  CXStringT m_Content;   // empty until asked for; after the content filter
};

struct tag_DUV_NEWS_GROUP_STRUCT {
  int32_t m_GroupID = 0;
  CXStringT m_GroupName;
  std::vector<std::pair<int32_t, int32_t>> m_AskVector;  // (category id, title id), in settings order
  std::map<tag_DUV_NEWS_SEARCH_KEY_STRUCT, tag_DUV_NEWS_STRUCT> m_NewsMap;
};

class DATAVAULT_EXPORT CNEWSMemoryDb : public CMemoryDbBase {
 public:
  using GroupVector = std::vector<tag_DUV_NEWS_GROUP_STRUCT>;

  // Holds the store's lock shared for as long as the guard lives.
  static std::shared_lock<std::shared_mutex> ReadLock();

  // Appends the groups and filters of the settings text's "news_setup" section: groups
  // without a valid id, name or request count are skipped, and the configured filter
  // expressions join the title and content filters as one alternation, each in
  // parentheses. Called once at start-up; a second call appends everything again.
  static void Initialize(const CXStringT& settingsText);

  // The groups in settings order. Read it under ReadLock() (see above).
  static const GroupVector& GetNEWSContainer();

  // Merges a batch of titles into the first group whose m_GroupID is `groupId`. Each
  // item's title is filtered in the caller's vector first; an item whose key the group
  // holds already is dropped (the stored one stays as it was); a new one is stored with
  // the next lower order number. True when at least one item was new; false, and nothing
  // changed, when no group has that id.
  static bool Add_NEWS_Title(int32_t groupId, std::vector<tag_DUV_NEWS_STRUCT>& items);

  // Stores the text, filtered, as the content of the item with this key in the first
  // group that holds it; false, and nothing stored, when no group does or the filtered
  // text is empty.
  static bool Update_NEWS_Title_Content(const tag_DUV_NEWS_SEARCH_KEY_STRUCT& key, const CXStringT& text);
};
