// Spawn attributes that give a child the default actions of the ending signals,
// whatever the test runner set for itself, so a signal sent to it ends it.
#pragma once
#include <signal.h>
#include <spawn.h>

#include <initializer_list>

namespace kro {

inline void initSpawnWithDefaultEndings(posix_spawnattr_t* attributes) {
  posix_spawnattr_init(attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int ending : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, ending);
  posix_spawnattr_setsigdefault(attributes, &defaults);
  posix_spawnattr_setflags(attributes, POSIX_SPAWN_SETSIGDEF);
}

}  // namespace kro
