// Parsing the input script and keeping the waiting events in time order.
#include "platform/backend/input_events.h"

#include "foundation/file_bytes.h"
#include "platform/backend/environment.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

namespace kro {

namespace {

// Keeps timed input events in one queue, earliest first, and hands them out one by one as the
// clock reaches them. Script lines are parsed into a separate list, which joins the queue only
// when the whole file is well formed. Adding and taking both load the script first, so its events
// are in place before a live one is inserted. The queue is shared, and the functions that add,
// take and clear hold its mutex throughout.
struct EventQueue {
  std::mutex mutex;
  std::deque<InputEvent> events;
  bool scriptLoaded = false;
};

EventQueue& waiting() {
  static EventQueue queue;
  return queue;
}

// Reads the KRO_INPUT script into the queue the first time events are asked for.
void loadScriptOnce(EventQueue& queue) {
  // The caller must hold the queue's mutex, since the flag and the events are changed here without
  // locking.
  if (queue.scriptLoaded) return;
  // Set before the reading, so a script that is refused is not tried again, with another notice,
  // at the next call.
  queue.scriptLoaded = true;
  const std::string& path = platformSettings().inputPath;
  std::vector<InputEvent> events;
  if (path.empty() || !loadInputScript(path.c_str(), &events)) return;
  for (const InputEvent& event : events) queue.events.push_back(event);
  // Script lines may come in any order. The stable sort keeps file order for equal times, so a
  // move and an ldown both at 500 stay in that sequence.
  std::stable_sort(queue.events.begin(), queue.events.end(),
                   [](const InputEvent& x, const InputEvent& y) { return x.atMs < y.atMs; });
}

bool readInt(const char*& cursor, long long minimum, long long maximum, long long* value) {
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old value would look
  // like a failure.
  errno = 0;
  const long long result = std::strtoll(cursor, &end, 10);
  // end == cursor means no number was found. The cursor moves on only after success; strtoll
  // itself skips leading blanks and takes a sign, which lets "+1" through for the wheel.
  if (end == cursor || errno != 0 || result < minimum || result > maximum) return false;
  cursor = end;
  *value = result;
  return true;
}

bool atLineEnd(const char* cursor) {
  while (*cursor == ' ' || *cursor == '\t' || *cursor == '\r' || *cursor == '\n') ++cursor;
  return *cursor == '\0';
}

}  // namespace

// Has three outcomes: true with *event filled, false with *isComment set for a line to skip, and
// false without it for a malformed line. *event is written only on success.
bool parseInputLine(const char* line, InputEvent* event, bool* isComment) {
  const char* cursor = line;
  while (*cursor == ' ' || *cursor == '\t') ++cursor;
  *isComment = *cursor == '#' || atLineEnd(cursor);
  if (*isComment) return false;

  long long ms = 0;
  if (!readInt(cursor, 0, 1000000000000LL, &ms)) return false;
  char word[16] = {};
  int consumed = 0;
  // The width of 15 leaves room for the closing zero in word. %n is not counted in sscanf's
  // result, so one match is the full success.
  if (std::sscanf(cursor, " %15s%n", word, &consumed) != 1) return false;
  cursor += consumed;

  struct Verb {
    const char* name;
    InputKind kind;
    int arguments;
  };
  static const Verb kVerbs[] = {
      {"keydown", InputKind::KeyDown, 1}, {"keyup", InputKind::KeyUp, 1},
      {"move", InputKind::Move, 2},       {"ldown", InputKind::LeftDown, 0},
      {"lup", InputKind::LeftUp, 0},      {"rdown", InputKind::RightDown, 0},
      {"rup", InputKind::RightUp, 0},     {"wheel", InputKind::Wheel, 1},
  };
  // "250 move 320 200" finds the verb with two arguments and gives atMs 250, a 320 and b 200.
  // Arguments a verb does not take stay 0.
  for (const Verb& verb : kVerbs) {
    if (std::strcmp(word, verb.name) != 0) continue;
    InputEvent result;
    result.atMs = ms;
    result.kind = verb.kind;
    long long values[2] = {0, 0};
    for (int i = 0; i < verb.arguments; ++i) {
      long long minimum = -100000;
      long long maximum = 100000;
      // Windows virtual-key codes run from 1 to 254.
      if (verb.kind == InputKind::KeyDown || verb.kind == InputKind::KeyUp) minimum = 1, maximum = 254;
      if (verb.kind == InputKind::Wheel) minimum = -1, maximum = 1;
      if (!readInt(cursor, minimum, maximum, &values[i])) return false;
    }
    // The range -1 to 1 lets 0 through, but a wheel event needs a direction.
    if (verb.kind == InputKind::Wheel && values[0] == 0) return false;
    // Anything left over makes the line malformed, as in "100 ldown 5".
    if (!atLineEnd(cursor)) return false;
    result.a = static_cast<int>(values[0]);
    result.b = static_cast<int>(values[1]);
    *event = result;
    return true;
  }
  return false;
}

bool loadInputScript(const char* path, std::vector<InputEvent>* events) {
  // The null device is the usual way to say "no script": it reads as an empty one.
  if (std::strcmp(path, "/dev/null") == 0) {
    events->clear();
    return true;
  }
  FileReadFault fault = FileReadFault::kNone;
  FILE* file = openRegularFile(path, &fault);
  char notice[600];
  if (file == nullptr) {
    char reason[64];
    describeFileReadFault(fault, 0, reason, sizeof reason);
    std::snprintf(notice, sizeof notice, "KRO_INPUT=%s cannot be read (%s); no scripted input", path, reason);
    platformNotice(notice);
    return false;
  }
  std::vector<InputEvent> result;
  char line[256];
  int number = 0;
  bool valid = true;
  // valid is tested first, so reading stops at the first malformed line and gives one notice.
  while (valid && std::fgets(line, sizeof line, file) != nullptr) {
    ++number;
    InputEvent event;
    bool isComment = false;
    if (parseInputLine(line, &event, &isComment)) {
      result.push_back(event);
    } else if (!isComment) {
      std::snprintf(notice, sizeof notice, "KRO_INPUT=%s line %d is malformed; no scripted input",
                    path, number);
      platformNotice(notice);
      valid = false;
    }
  }
  std::fclose(file);
  if (valid) *events = result;
  return valid;
}

void queueInputEvent(const InputEvent& event) {
  EventQueue& queue = waiting();
  std::lock_guard<std::mutex> lock(queue.mutex);
  loadScriptOnce(queue);
  // Searches from the back and steps only over later events: with 100, 200, 300 waiting, a new 200
  // goes between the old 200 and 300.
  auto position = queue.events.end();
  while (position != queue.events.begin() && (position - 1)->atMs > event.atMs) --position;
  queue.events.insert(position, event);
}

bool takeDueInputEvent(int64_t nowMs, InputEvent* event) {
  EventQueue& queue = waiting();
  std::lock_guard<std::mutex> lock(queue.mutex);
  loadScriptOnce(queue);
  // The front event is the earliest, so if it is not due none is. An event timed exactly at nowMs
  // is due.
  if (queue.events.empty() || queue.events.front().atMs > nowMs) return false;
  *event = queue.events.front();
  queue.events.pop_front();
  return true;
}

void clearInputEvents() {
  EventQueue& queue = waiting();
  std::lock_guard<std::mutex> lock(queue.mutex);
  // Marks the script as loaded even if it was never read; otherwise the next call would bring its
  // events into the emptied queue.
  queue.scriptLoaded = true;
  queue.events.clear();
}

}  // namespace kro
