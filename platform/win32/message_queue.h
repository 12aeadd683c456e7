// The main thread's message queue. Input from the backend (the SDL window, the
// KRO_INPUT script, test controls) becomes messages for the live top-level
// window when it is due, at PeekMessageA or GetMessageA.
#pragma once

#include "platform/win32/win32_types.h"

namespace kro {

// The queue holds at most this many posted messages; more are refused, as on
// Windows, so a flood of events cannot grow it without bound. Consecutive
// mouse moves merge into the last one, and a held key's repeats into its
// waiting key-down. Releases of what is down, close requests and the quit
// still arrive at the limit: a flood never latches a key or loses the quit.
constexpr int kMessageQueueLimit = 10000;

// TRUE when a message (of the window, null for any; within the id range, 0, 0
// for all) is there; PM_REMOVE takes it. The quit message comes when nothing
// else is left.
BOOL PeekMessageA(MSG* message, HWND window, UINT firstMessage, UINT lastMessage, UINT removeFlags);
// Takes the next message, waiting for one; 0 for WM_QUIT, else nonzero.
BOOL GetMessageA(MSG* message, HWND window, UINT firstMessage, UINT lastMessage);
// TRUE for key messages. No character messages are made: the engine reads
// characters from the key-down codes.
BOOL TranslateMessage(const MSG* message);
// Hands the message to its window's procedure; 0 for thread messages.
LRESULT DispatchMessageA(const MSG* message);
// Queues a message for a window (null: for the thread); FALSE for a window
// that no longer exists or a full queue.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Asks for WM_QUIT with that exit code once the queue is otherwise empty.
void PostQuitMessage(int exitCode);

// Drops every message, the pending quit and the key states (test reset).
void resetMessageQueue();

}  // namespace kro
