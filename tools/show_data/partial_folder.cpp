#include "tools/show_data/partial_folder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace kro {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Written only while the ending signals are blocked, read by their handler.
char watchedFolder[PATH_MAX] = {};

sigset_t endingSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int ending : kEndingSignals) sigaddset(&signals, ending);
  return signals;
}

// Removes `name` under the open folder `parent` with all it holds, using only
// calls a signal handler may make (no allocation, no stdio, no locks).
void removeTree(int parent, const char* name) {
  if (unlinkat(parent, name, 0) == 0 || errno == ENOENT) return;
  const int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return;
  // Entries already read stay read when they are removed; a second pass takes
  // any the listing skipped.
  for (int pass = 0; pass < 2; ++pass) {
    lseek(folder, 0, SEEK_SET);
    alignas(struct dirent64) char entries[4096];
    for (ssize_t got = getdents64(folder, entries, sizeof entries); got > 0;
         got = getdents64(folder, entries, sizeof entries)) {
      for (ssize_t at = 0; at < got;) {
        const struct dirent64* entry = reinterpret_cast<const struct dirent64*>(entries + at);
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
          removeTree(folder, entry->d_name);
        at += entry->d_reclen;
      }
    }
    if (unlinkat(parent, name, AT_REMOVEDIR) == 0) break;
  }
  close(folder);
}

void removeThenEnd(int signal) {
  if (watchedFolder[0] != '\0') removeTree(AT_FDCWD, watchedFolder);
  // Back to the default action, which the signal takes once this handler returns.
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigaction(signal, &action, nullptr);
  raise(signal);
}

}  // namespace

void removePartialFolderOnEndingSignals() {
  const sigset_t signals = endingSignals();
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  struct sigaction action = {};
  action.sa_handler = removeThenEnd;
  action.sa_mask = signals;
  for (const int ending : kEndingSignals) {
    struct sigaction previous = {};
    sigaction(ending, nullptr, &previous);
    if (previous.sa_handler != SIG_IGN) sigaction(ending, &action, nullptr);
  }
}

void watchPartialFolder(const std::string& path) {
  // The folder was made, so its name is shorter than PATH_MAX.
  if (path.size() < sizeof watchedFolder) std::memcpy(watchedFolder, path.c_str(), path.size() + 1);
  const sigset_t signals = endingSignals();
  sigprocmask(SIG_UNBLOCK, &signals, nullptr);
}

}  // namespace kro
