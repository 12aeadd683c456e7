// The ending signals' handler, its pipe and the watcher thread.
#include "platform/backend/ending_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

namespace kro {

namespace {

// SIGPIPE: standard output read by a program that has stopped reading
// (`orvimanta | head -n 1`) ends the run at its next line.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int kSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

struct SignalWatch {
  std::mutex mutex;
  std::mutex running;  // held while the hooks run: no ending goes on before they are done
  bool started = false;
  std::vector<void (*)()> hooks;
  struct sigaction previous[kSignalCount] = {};
};

SignalWatch& watch() {
  static SignalWatch* const state = new SignalWatch;  // the watcher runs up to process end
  return *state;
}

// Written by the handler, read by the watcher: one byte per signal, its index.
int signalPipe[2] = {-1, -1};

void onSignal(int signal) {
  const int savedErrno = errno;
  for (int i = 0; i < kSignalCount; ++i) {
    const char index = static_cast<char>(i);
    // The write end never blocks: when the pipe is full the watcher already has work.
    if (kEndingSignals[i] == signal) (void)!write(signalPipe[1], &index, 1);
  }
  errno = savedErrno;
}

void watchSignals() {
  char index = 0;
  while (true) {
    const ssize_t got = read(signalPipe[0], &index, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got != 1 || index < 0 || index >= kSignalCount) return;
    runEndingHooks();
    SignalWatch& state = watch();
    struct sigaction previous {};
    {
      std::lock_guard<std::mutex> lock(state.mutex);
      previous = state.previous[static_cast<int>(index)];
    }
    // Give the signal back to what was there before and deliver it again.
    sigaction(kEndingSignals[static_cast<int>(index)], &previous, nullptr);
    raise(kEndingSignals[static_cast<int>(index)]);
  }
}

bool startWatching(SignalWatch& state) {
  if (pipe2(signalPipe, O_CLOEXEC) != 0) return false;
  fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
  std::thread(watchSignals).detach();
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < kSignalCount; ++i) {
    sigaction(kEndingSignals[i], nullptr, &state.previous[i]);
    // A signal the program was started to ignore (nohup, a background job) stays ignored.
    const bool ignored = (state.previous[i].sa_flags & SA_SIGINFO) == 0 && state.previous[i].sa_handler == SIG_IGN;
    if (!ignored) sigaction(kEndingSignals[i], &action, nullptr);
  }
  return true;
}

}  // namespace

void runEndingHooks() {
  SignalWatch& state = watch();
  // Not under state.mutex: a hook takes its own lock, and the audio output
  // adds its hook under that lock.
  std::lock_guard<std::mutex> running(state.running);
  std::vector<void (*)()> hooks;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    hooks.swap(state.hooks);
  }
  for (auto hook = hooks.rbegin(); hook != hooks.rend(); ++hook) (*hook)();
}

bool atEndingSignal(void (*hook)()) {
  SignalWatch& state = watch();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (!state.started) {
    if (!startWatching(state)) return false;
    state.started = true;
  }
  if (std::find(state.hooks.begin(), state.hooks.end(), hook) == state.hooks.end()) state.hooks.push_back(hook);
  return true;
}

}  // namespace kro
