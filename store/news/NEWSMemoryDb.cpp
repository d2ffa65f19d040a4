/*
 * Holds the news groups with their titles and texts, and the filters that cut matching parts out
 * of both. Initialize reads the groups and filter expressions from the settings text,
 * Add_NEWS_Title files titles under a group, and Update_NEWS_Title_Content puts the text to a
 * title already stored. They share one state behind one lock. The last two check their target
 * under a shared lock, run the filter with no lock held, then lock exclusively and look the target
 * up again.
 */
#include "store/news/NEWSMemoryDb.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "store/news/NewsDetail.h"
#include "store/news/SettingsText.h"

namespace {

struct NewsState {
  std::shared_mutex lock;
  CNEWSMemoryDb::GroupVector groups;
  CXStringT titlePattern;
  CXStringT contentPattern;
  // Compiled from the patterns; null while a pattern is empty. Shared so that the
  // workers filter outside the lock.
  std::shared_ptr<const CBoundedRegex> titleFilter;
  std::shared_ptr<const CBoundedRegex> contentFilter;
  int32_t order = 0;  // the last order number given; shared by all groups
};

NewsState& State() {
  static NewsState state;
  return state;
}

CXStringT Numbered(const char16_t* prefix, int32_t number, const char16_t* suffix = u"") {
  return CXStringT(prefix) + CXStringT().Format(u"%d", number) + suffix;
}

// Joins the non-empty expressions "<prefix>1" ... "<prefix>m" into `pattern` as
// "(e1)|(e2)|...", then drops one trailing "|".
void AppendFilters(const CXStringT& section, const char16_t* countKey, const char16_t* prefix, CXStringT& pattern) {
  const int32_t count = GetConfigIntValue(section, countKey, -1);
  for (const int32_t i : news_detail::FindKeyNumbers(section, prefix, count)) {
    const CXStringT expression = GetConfigValue(section, Numbered(prefix, i), CXStringT());
    if (expression.empty()) continue;
    pattern += u"(" + expression + u")";
    // The bar is added before it is known whether a later expression is empty. With a count of 3
    // and the third empty, the pattern ends up as "(a)|(b)|"; left in place, that last bar would
    // add an empty alternative.
    if (i < count) pattern += u"|";
  }
  if (!pattern.empty() && pattern.back() == u'|') pattern.pop_back();
}

std::shared_ptr<const CBoundedRegex> Compile(const CXStringT& pattern) {
  if (pattern.empty()) return nullptr;
  return std::make_shared<const CBoundedRegex>(pattern);
}

// The pointer goes into the vector, which Initialize may reallocate, so it is good only while the
// lock is held.
tag_DUV_NEWS_GROUP_STRUCT* FindGroup(CNEWSMemoryDb::GroupVector& groups, int32_t groupId) {
  const auto it = std::find_if(groups.begin(), groups.end(), [groupId](const tag_DUV_NEWS_GROUP_STRUCT& group) {
    return group.m_GroupID == groupId;
  });
  return it == groups.end() ? nullptr : &*it;
}

}  // namespace

// The caller must keep the returned lock for as long as it reads the container. The mutex is not
// recursive: calling a method that stores something while holding it would block forever.
std::shared_lock<std::shared_mutex> CNEWSMemoryDb::ReadLock() {
  return std::shared_lock<std::shared_mutex>(State().lock);
}

void CNEWSMemoryDb::Initialize(const CXStringT& settingsText) {
  // Everything is read before the lock is taken: the readers are bounded, but slow on a
  // large text, and the workers should not wait for them.
  const CXStringT section = GetNewsSetupSection(settingsText);
  GroupVector groups;
  const int32_t groupCount = GetConfigIntValue(section, u"number_of_newsgroup", 0);
  for (const int32_t p : news_detail::FindKeyNumbers(section, u"groupid_", groupCount)) {
    tag_DUV_NEWS_GROUP_STRUCT group;
    group.m_GroupID = GetConfigIntValue(section, Numbered(u"groupid_", p), -1);
    // A group without a valid id, name or ask count is left out whole, while a bad ask entry below
    // costs only that entry.
    if (group.m_GroupID < 0) continue;
    group.m_GroupName = GetConfigValue(section, Numbered(u"groupname_", p), CXStringT());
    if (group.m_GroupName.empty()) continue;
    const int32_t askCount = GetConfigIntValue(section, Numbered(u"group_", p, u"_ask_count"), -1);
    if (askCount < 0) continue;
    // With p = 2 and h = 3 the keys are group_cid_2_3 and group_tid_2_3; both must be present for
    // the pair to count.
    const CXStringT cidPrefix = Numbered(u"group_cid_", p, u"_");
    for (const int32_t h : news_detail::FindKeyNumbers(section, cidPrefix, askCount)) {
      const int32_t category = GetConfigIntValue(section, cidPrefix + CXStringT().Format(u"%d", h), -1);
      if (category < 0) continue;
      const int32_t title =
          GetConfigIntValue(section, Numbered(u"group_tid_", p, u"_") + CXStringT().Format(u"%d", h), -1);
      if (title >= 0) group.m_AskVector.emplace_back(category, title);
    }
    groups.push_back(std::move(group));
  }

  NewsState& state = State();
  CXStringT titlePattern;
  CXStringT contentPattern;
  {
    std::shared_lock<std::shared_mutex> lock(state.lock);
    titlePattern = state.titlePattern;
    contentPattern = state.contentPattern;
  }
  AppendFilters(section, u"number_of_news_title_filter_regularscript", u"news_title_filter_regularscript_",
                titlePattern);
  AppendFilters(section, u"number_of_news_content_filter_regularscript", u"news_content_filter_regularscript_",
                contentPattern);
  auto titleFilter = Compile(titlePattern);
  auto contentFilter = Compile(contentPattern);

  // Groups, patterns and filters go in under one exclusive lock, so no reader sees new patterns
  // with old filters.
  std::unique_lock<std::shared_mutex> lock(state.lock);
  for (tag_DUV_NEWS_GROUP_STRUCT& group : groups) state.groups.push_back(std::move(group));
  state.titlePattern = std::move(titlePattern);
  state.contentPattern = std::move(contentPattern);
  state.titleFilter = std::move(titleFilter);
  state.contentFilter = std::move(contentFilter);
}

// Refers to the live vector and takes no lock itself; hold ReadLock while using it.
const CNEWSMemoryDb::GroupVector& CNEWSMemoryDb::GetNEWSContainer() { return State().groups; }

// False means either an unknown group or no new title. The filter changes the caller's items in
// place, also those that turn out to be stored already.
bool CNEWSMemoryDb::Add_NEWS_Title(int32_t groupId, std::vector<tag_DUV_NEWS_STRUCT>& items) {
  NewsState& state = State();
  std::shared_ptr<const CBoundedRegex> filter;
  {
    std::shared_lock<std::shared_mutex> lock(state.lock);
    if (FindGroup(state.groups, groupId) == nullptr) return false;
    filter = state.titleFilter;
  }
  if (filter != nullptr) {
    for (tag_DUV_NEWS_STRUCT& item : items) RegexReplaceAll(item.m_Title, *filter, CXStringT());
  }

  std::unique_lock<std::shared_mutex> lock(state.lock);
  tag_DUV_NEWS_GROUP_STRUCT* group = FindGroup(state.groups, groupId);  // groups are never removed
  bool anyNew = false;
  for (const tag_DUV_NEWS_STRUCT& item : items) {
    // Each new title gets a number below all earlier ones and below its own. From 0, an item
    // numbered 5 becomes -1, one numbered -10 then becomes -11, and the next one numbered 0
    // becomes -12.
    state.order = std::min(state.order, item.m_nOrder);
    const auto [it, inserted] = group->m_NewsMap.emplace(item.m_Key, item);
    // The stored item keeps its number and text, though the line above may still have lowered the
    // shared counter.
    if (!inserted) continue;
    // The server's numbers are not checked: the lowest one stays put instead of wrapping.
    if (state.order > INT32_MIN) --state.order;
    it->second.m_nOrder = state.order;
    anyNew = true;
  }
  return anyNew;
}

bool CNEWSMemoryDb::Update_NEWS_Title_Content(const tag_DUV_NEWS_SEARCH_KEY_STRUCT& key, const CXStringT& text) {
  NewsState& state = State();
  const auto holds = [&key](const tag_DUV_NEWS_GROUP_STRUCT& group) { return group.m_NewsMap.count(key) != 0; };
  std::shared_ptr<const CBoundedRegex> filter;
  {
    std::shared_lock<std::shared_mutex> lock(state.lock);
    if (std::none_of(state.groups.begin(), state.groups.end(), holds)) return false;
    filter = state.contentFilter;
  }
  CXStringT content = text;
  if (filter != nullptr) RegexReplaceAll(content, *filter, CXStringT());
  // An empty answer is no text: reporting it as stored would make the readers ask again.
  if (content.empty()) return false;

  std::unique_lock<std::shared_mutex> lock(state.lock);
  const auto group = std::find_if(state.groups.begin(), state.groups.end(), holds);
  // Used without a check because the key was found before, and only ResetForTests takes groups or
  // items out. If several groups hold the key, the first one gets the text.
  group->m_NewsMap.find(key)->second.m_Content = std::move(content);
  return true;
}

namespace news_detail {

// Drops every group, so no reference into the container may be in use. A filter a worker still
// holds lives on through its shared pointer.
void ResetForTests() {
  NewsState& state = State();
  std::unique_lock<std::shared_mutex> lock(state.lock);
  state.groups.clear();
  state.titlePattern.clear();
  state.contentPattern.clear();
  state.titleFilter.reset();
  state.contentFilter.reset();
  state.order = 0;
}

}  // namespace news_detail
