// Windows, per-thread message queues and timers, with Win32 semantics.
//
// A window is a handle in one process-wide table, a window procedure and the thread that
// created it (its owner). Each thread that owns windows or calls the queue functions has
// a queue, made on first use and torn down when the thread ends. Sent messages to a
// window of another thread run on the owner thread; while a sender waits it keeps
// handling the messages sent to its own windows, so two threads sending to each other
// do not deadlock. Messages to dead windows are dropped.
//
// Thread safety: every function may be called from any thread unless it says otherwise.
#pragma once

#include <functional>
#include <string_view>

#include "platform/core/WinTypes.h"
#include "platform_core_export.h"

using WNDPROC = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// The calling thread's id: a small positive number given on first use, never reused.
PLATFORM_CORE_EXPORT DWORD GetCurrentThreadId();

// Milliseconds since the process started (the time stamp of MSG).
PLATFORM_CORE_EXPORT DWORD GetTickCount();

// Creates a window owned by the calling thread and sends it WM_CREATE (wParam 0, lParam
// `createParam`); when the procedure answers -1 the window is destroyed and 0 returned.
// `parent` is 0 for a top-level window, HWND_MESSAGE for a message-only window, or a
// live window, whose destruction then destroys this one too.
PLATFORM_CORE_EXPORT HWND CreateCoreWindow(WNDPROC proc, HWND parent = 0, LPARAM createParam = 0);

// Destroys a window of the calling thread: it receives WM_DESTROY, its children go the
// same way (a child of another thread on that thread), then it receives WM_NCDESTROY and
// its handle dies. As in Win32, the children still exist while it handles WM_DESTROY and
// are gone by WM_NCDESTROY. Its timers stop, sends still waiting for it complete with 0,
// and its queued posted messages are dropped at dispatch. False for a dead handle or a
// window of another thread (as Win32 refuses that).
PLATFORM_CORE_EXPORT bool DestroyWindow(HWND hwnd);

PLATFORM_CORE_EXPORT bool IsWindow(HWND hwnd);
// 0 for a top-level or dead window; HWND_MESSAGE is reported as 0 too.
PLATFORM_CORE_EXPORT HWND GetParent(HWND hwnd);
PLATFORM_CORE_EXPORT bool IsMessageOnlyWindow(HWND hwnd);
// Gives a live window another parent (0: none), whose destruction then takes it along.
// False for a dead window or parent, a message-only window, or a parent that is the window
// itself or one of its descendants.
PLATFORM_CORE_EXPORT bool SetCoreParent(HWND hwnd, HWND parent);
// The owner thread's id, 0 for a dead window.
PLATFORM_CORE_EXPORT DWORD GetWindowThreadId(HWND hwnd);
// Replaces the window procedure (subclassing); returns the previous one, empty for a
// dead window.
PLATFORM_CORE_EXPORT WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc);

// Queues a message for the window's owner thread. hwnd 0 posts to the calling thread's
// queue as a thread message. False for a dead window.
PLATFORM_CORE_EXPORT bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Queues a thread message (hwnd 0). False when that thread has no queue.
PLATFORM_CORE_EXPORT bool PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
// Asks the calling thread's loop to end: GetMessage returns WM_QUIT (wParam = exitCode)
// once the posted messages before it have been taken.
PLATFORM_CORE_EXPORT void PostQuitMessage(int exitCode);

// Calls the window procedure and returns its result. On the owner thread this is a direct
// call; from another thread the caller blocks until the owner has handled it, handling
// messages sent to its own windows meanwhile. 0 for a dead window, and 0 when the window
// dies or its owner thread ends before handling the message.
PLATFORM_CORE_EXPORT LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Whether the calling thread is running a window procedure on behalf of another thread's
// SendMessage (Win32's InSendMessage).
PLATFORM_CORE_EXPORT bool InSendMessage();

// Takes the next message of the calling thread: first the pending sent messages are
// handled (they are never returned), then posted messages in order, then WM_QUIT, then a
// due timer. Blocks until one is there. A filter window (0 = any) and a message range
// (0, 0 = all) select what is taken; WM_QUIT passes any filter. Returns false only for
// WM_QUIT.
PLATFORM_CORE_EXPORT bool GetMessage(MSG* msg, HWND hwndFilter = 0, UINT filterMin = 0, UINT filterMax = 0);
// The same without blocking; false when nothing matched. PM_REMOVE takes the message.
PLATFORM_CORE_EXPORT bool PeekMessage(MSG* msg, HWND hwndFilter = 0, UINT filterMin = 0, UINT filterMax = 0,
                                      UINT removeFlags = PM_REMOVE);
// Blocks until a message (posted, sent, quit or due timer) is there for the calling
// thread, or until `timeoutMs` passes (-1: no limit); returns at once when one is already
// there. Sent messages are handled.
PLATFORM_CORE_EXPORT void WaitMessage(int timeoutMs = -1);
// Waits until `done` answers true or `timeoutMs` passes (-1: no limit), handling the
// messages sent to the calling thread's windows meanwhile, as a Win32 thread does in
// MsgWaitForMultipleObjects with QS_SENDMESSAGE: a thread it waits for may be waiting in
// a send to it. Posted messages stay queued. `done` runs on the calling thread with no
// lock held, at least every few milliseconds. Returns its last answer.
PLATFORM_CORE_EXPORT bool WaitHandlingSentMessages(const std::function<bool()>& done, int timeoutMs = -1);
// Calls the procedure of msg->hwnd; thread messages and messages to dead windows are
// dropped (result 0).
PLATFORM_CORE_EXPORT LRESULT DispatchMessage(const MSG* msg);

// A timer of a window: WM_TIMER (wParam = id) comes through the owner thread's queue
// every `elapseMs` (clamped to 10 ms .. 0x7FFFFFFF, as in Win32) once the queue has no
// posted message or quit. At most one WM_TIMER per timer is pending, and the next period
// counts from when it is taken; an existing id is re-armed. Returns id, or 0 for a dead
// window.
PLATFORM_CORE_EXPORT UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs);
PLATFORM_CORE_EXPORT bool KillTimer(HWND hwnd, UINT_PTR id);

// For a foreign event loop (Qt's) that drains the calling thread's queue with
// PeekMessage: `handler` is called, from whichever thread and with no lock held, whenever
// something arrives for this queue (a post, a send, a quit or a timer change). It is not
// called when a timer falls due: the loop arms its own timer from NextTimerDueMs after
// each drain. An empty handler removes it; a call already under way on another thread may
// still finish after that. The handler goes when the thread ends.
PLATFORM_CORE_EXPORT void SetQueueWakeHandler(std::function<void()> handler);
// Milliseconds until the calling thread's next timer is due (0 when one is due now), or
// -1 when it has no timer.
PLATFORM_CORE_EXPORT int NextTimerDueMs();

// A message number that every caller passing the same name gets, for messages that two
// libraries agree on by name. Names compare ASCII case-insensitively, as in Win32. The
// numbers run from 0xC000 up and last for the process; 0 for an empty name or when the
// range 0xC000..0xFFFF is spent.
PLATFORM_CORE_EXPORT UINT RegisterWindowMessage(std::u16string_view name);

// Blocking calls that must keep the calling thread's windows going while they wait (a
// socket's connect or receive on the UI thread) wait through the thread's pump: one call
// handles what arrives for the thread for at most `timeoutMs` and may return earlier. By
// default it waits on the core queue and dispatches what it takes; a thread run by a
// foreign event loop (Qt's) puts its own in, so that input and painting go on too.
using MessagePump = std::function<void(int timeoutMs)>;
// Sets the calling thread's pump (empty: the default) and returns the previous one.
PLATFORM_CORE_EXPORT MessagePump SetThreadMessagePump(MessagePump pump);
// Runs the calling thread's pump until `done` answers true or `timeoutMs` has passed (-1:
// no limit); returns done()'s last answer. A WM_QUIT that the default pump takes is put
// back and ends the wait.
PLATFORM_CORE_EXPORT bool PumpMessagesUntil(const std::function<bool()>& done, int timeoutMs);

// Runs GetMessage/DispatchMessage until WM_QUIT and returns its exit code.
PLATFORM_CORE_EXPORT int RunMessageLoop();
