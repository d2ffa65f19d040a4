// Run-time classes in MFC's shape: a class named by RUNTIME_CLASS can make objects of
// itself (DECLARE_DYNCREATE / IMPLEMENT_DYNCREATE) and knows its base, so that document
// templates, views and bars can be given a class and check what it derives from.
// Whether an object is of a class is asked with C++'s own type information.
#pragma once

#include <typeinfo>

#include "platform_qt_export.h"

class CCmdTarget;

struct PLATFORM_QT_EXPORT CRuntimeClass {
  const char* m_lpszClassName;
  const std::type_info* m_type;
  const CRuntimeClass* (*m_pfnGetBaseClass)();  // null for a root
  CCmdTarget* (*m_pfnCreateObject)();           // null when the class cannot be made

  // A new object, owned by the caller; null when the class cannot be made.
  CCmdTarget* CreateObject() const { return m_pfnCreateObject != nullptr ? m_pfnCreateObject() : nullptr; }
  // This class or one of its bases is `base`.
  bool IsDerivedFrom(const CRuntimeClass* base) const;
  // The object's own class is exactly this one.
  bool IsClassOf(const CCmdTarget* object) const;
};

// The run-time class of T: T's own (from DECLARE_DYNAMIC or DECLARE_DYNCREATE), or one the
// layer gives for its base classes.
template <class T>
const CRuntimeClass* RuntimeClassOf() {
  return &T::kRuntimeClass;
}
#define RUNTIME_CLASS(cls) (::RuntimeClassOf<cls>())

#define DECLARE_DYNAMIC(cls) \
 public:                     \
  static const CRuntimeClass kRuntimeClass;
#define DECLARE_DYNCREATE(cls) DECLARE_DYNAMIC(cls)

#define IMPLEMENT_DYNAMIC(cls, base)                                                          \
  const CRuntimeClass cls::kRuntimeClass{#cls, &typeid(cls), [] { return RUNTIME_CLASS(base); }, \
                                         nullptr};
#define IMPLEMENT_DYNCREATE(cls, base)                                                        \
  const CRuntimeClass cls::kRuntimeClass{#cls, &typeid(cls), [] { return RUNTIME_CLASS(base); }, \
                                         []() -> CCmdTarget* { return new cls; }};

// The layer's own roots.
class CWnd;
class CFrameWnd;
template <>
PLATFORM_QT_EXPORT const CRuntimeClass* RuntimeClassOf<CCmdTarget>();
template <>
PLATFORM_QT_EXPORT const CRuntimeClass* RuntimeClassOf<CWnd>();
template <>
PLATFORM_QT_EXPORT const CRuntimeClass* RuntimeClassOf<CFrameWnd>();
