// The message queue and the translation of input events into messages.
#include "platform/win32/message_queue.h"

#include "platform/backend/clock.h"
#include "platform/backend/input_events.h"
#include "platform/backend/video.h"
#include "platform/win32/cursor.h"
#include "platform/win32/messages.h"
#include "platform/win32/threads.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window.h"
#include "platform/win32/window_table.h"

#include <deque>
#include <mutex>

namespace kro {

namespace {

struct QueueState {
  std::mutex mutex;  // other threads may post
  std::deque<MSG> messages;
  bool quitPending = false;
  int quitCode = 0;
  bool keyIsDown[256] = {};
  bool leftDown = false;
  bool rightDown = false;
};

QueueState queue;

// Beyond its limit the queue still takes the messages whose loss would latch a
// state for good: the release of a key or button it holds down, a close
// request and the quit. There is at most one release for each key and button
// that is down, so the reserve only bounds the queue; it never fills.
constexpr int kMessageQueueReserve = 512;

BOOL postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool mustArrive) {
  if (window != nullptr && !isLiveWindow(window)) return FALSE;
  const MSG posted{window, message, wParam, lParam, static_cast<DWORD>(clockMilliseconds()), cursorPosition()};
  std::lock_guard<std::mutex> lock(queue.mutex);
  const int limit = mustArrive ? kMessageQueueLimit + kMessageQueueReserve : kMessageQueueLimit;
  if (static_cast<int>(queue.messages.size()) >= limit) return FALSE;
  queue.messages.push_back(posted);
  return TRUE;
}

bool matches(const MSG& message, HWND window, UINT first, UINT last) {
  if (window != nullptr && message.hwnd != window) return false;
  return (first == 0 && last == 0) || (message.message >= first && message.message <= last);
}

WPARAM buttonFlags() {
  return (queue.leftDown ? MK_LBUTTON : 0) | (queue.rightDown ? MK_RBUTTON : 0);
}

LPARAM clientPoint(HWND window) {
  POINT point = cursorPosition();
  ScreenToClient(window, &point);
  return MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y));
}

void postMouseMove(HWND window) {
  const LPARAM where = clientPoint(window);
  {
    std::lock_guard<std::mutex> lock(queue.mutex);
    if (!queue.messages.empty() && queue.messages.back().message == WM_MOUSEMOVE &&
        queue.messages.back().hwnd == window) {
      MSG& last = queue.messages.back();
      last.wParam = buttonFlags();
      last.lParam = where;
      last.pt = cursorPosition();
      return;
    }
  }
  PostMessageA(window, WM_MOUSEMOVE, buttonFlags(), where);
}

bool isKeyMessage(UINT message) {
  return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

// A repeat of a key whose key-down still waits raises that message's repeat
// count (lParam bits 0-15, held at their largest) instead of queueing one
// more, so a held key costs at most one waiting message however slow the
// frames. False when the key's last waiting message is not that key-down.
bool mergeRepeat(HWND window, UINT message, int key) {
  constexpr LPARAM kCountMask = 0xFFFF;
  std::lock_guard<std::mutex> lock(queue.mutex);
  for (auto it = queue.messages.rbegin(); it != queue.messages.rend(); ++it) {
    if (it->hwnd != window || !isKeyMessage(it->message) || it->wParam != static_cast<WPARAM>(key)) continue;
    if (it->message != message) return false;
    const LPARAM count = it->lParam & kCountMask;
    if (count < kCountMask) it->lParam = (it->lParam & ~kCountMask) | (count + 1);
    return true;
  }
  return false;
}

void postKey(HWND window, int key, bool down) {
  const bool wasDown = queue.keyIsDown[key];
  queue.keyIsDown[key] = down;
  // Alt turns key messages into system key messages; F10 is one on its own.
  const bool alt = queue.keyIsDown[VK_MENU] || (!down && key == VK_MENU);
  const bool system = alt || key == VK_F10;
  LPARAM flags = 1;  // repeat count
  if (alt) flags |= KF_ALTDOWN_BIT;
  if (wasDown) flags |= KF_REPEAT_BIT;
  if (!down) flags |= KF_UP_BIT;
  const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  if (down && wasDown && mergeRepeat(window, message, key)) return;
  // A refused message changes no state: a key whose press was refused is not
  // down, so its release needs no room.
  if (!postMessage(window, message, static_cast<WPARAM>(key), flags, !down && wasDown)) queue.keyIsDown[key] = wasDown;
}

void postButton(HWND window, bool left, bool down) {
  bool& isDown = left ? queue.leftDown : queue.rightDown;
  const bool wasDown = isDown;
  isDown = down;
  const UINT message = left ? (down ? WM_LBUTTONDOWN : WM_LBUTTONUP) : (down ? WM_RBUTTONDOWN : WM_RBUTTONUP);
  SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, message));
  if (!postMessage(window, message, buttonFlags(), clientPoint(window), !down && wasDown)) isDown = wasDown;
}

void admitEvent(HWND window, const InputEvent& event) {
  switch (event.kind) {
    case InputKind::KeyDown:
    case InputKind::KeyUp:
      if (event.a >= 1 && event.a <= 254) postKey(window, event.a, event.kind == InputKind::KeyDown);
      break;
    case InputKind::Move:
      recordCursorPosition(event.a, event.b);
      SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
      postMouseMove(window);
      break;
    case InputKind::LeftDown:
    case InputKind::LeftUp:
      postButton(window, true, event.kind == InputKind::LeftDown);
      break;
    case InputKind::RightDown:
    case InputKind::RightUp:
      postButton(window, false, event.kind == InputKind::RightDown);
      break;
    case InputKind::Wheel: {
      const WORD delta = static_cast<WORD>(static_cast<SHORT>(event.a > 0 ? WHEEL_DELTA : -WHEEL_DELTA));
      const POINT at = cursorPosition();
      PostMessageA(window, WM_MOUSEWHEEL, (static_cast<WPARAM>(delta) << 16) | buttonFlags(),
                   MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y)));
      break;
    }
    case InputKind::Close:
      PostMessageA(window, WM_CLOSE, 0, 0);
      break;
    case InputKind::Activate:
      SendMessageA(window, WM_ACTIVATEAPP, event.a != 0 ? TRUE : FALSE, 0);
      SendMessageA(window, WM_ACTIVATE, event.a != 0 ? WA_ACTIVE : WA_INACTIVE, 0);
      break;
  }
}

// Moves the due input events into the queue. Without a window they wait.
void admitInput() {
  videoPollEvents();
  InputEvent event;
  HWND window = inputWindow();
  while (window != nullptr && takeDueInputEvent(clockMilliseconds(), &event)) {
    admitEvent(window, event);
    window = inputWindow();  // a sent message may have closed it
  }
}

}  // namespace

BOOL PeekMessageA(MSG* message, HWND window, UINT firstMessage, UINT lastMessage, UINT removeFlags) {
  if (message == nullptr) return FALSE;
  admitInput();
  std::lock_guard<std::mutex> lock(queue.mutex);
  for (auto it = queue.messages.begin(); it != queue.messages.end(); ++it) {
    if (!matches(*it, window, firstMessage, lastMessage)) continue;
    *message = *it;
    if ((removeFlags & PM_REMOVE) != 0) queue.messages.erase(it);
    return TRUE;
  }
  if (queue.quitPending && ((firstMessage == 0 && lastMessage == 0) ||
                            (WM_QUIT >= firstMessage && WM_QUIT <= lastMessage))) {
    *message = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0,
                   static_cast<DWORD>(clockMilliseconds()), cursorPosition()};
    if ((removeFlags & PM_REMOVE) != 0) queue.quitPending = false;
    return TRUE;
  }
  return FALSE;
}

BOOL GetMessageA(MSG* message, HWND window, UINT firstMessage, UINT lastMessage) {
  if (message == nullptr) return FALSE;
  // Waiting for input lets time pass, like the main thread's Sleep.
  while (!PeekMessageA(message, window, firstMessage, lastMessage, PM_REMOVE)) Sleep(1);
  return message->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG* message) {
  if (message == nullptr) return FALSE;
  const UINT id = message->message;
  return (id == WM_KEYDOWN || id == WM_KEYUP || id == WM_SYSKEYDOWN || id == WM_SYSKEYUP) ? TRUE : FALSE;
}

LRESULT DispatchMessageA(const MSG* message) {
  if (message == nullptr || message->hwnd == nullptr) return 0;
  return SendMessageA(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return postMessage(window, message, wParam, lParam, message == WM_QUIT || message == WM_CLOSE);
}

void PostQuitMessage(int exitCode) {
  std::lock_guard<std::mutex> lock(queue.mutex);
  queue.quitPending = true;
  queue.quitCode = exitCode;
}

void resetMessageQueue() {
  std::lock_guard<std::mutex> lock(queue.mutex);
  queue.messages.clear();
  queue.quitPending = false;
  queue.quitCode = 0;
  for (bool& down : queue.keyIsDown) down = false;
  queue.leftDown = false;
  queue.rightDown = false;
}

}  // namespace kro
