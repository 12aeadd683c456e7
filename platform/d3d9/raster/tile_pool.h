// The pool of threads that renders tiles: one worker per usable processor beside the
// calling thread, started on first use and kept for the life of the program.
#pragma once

#include <cstddef>

namespace kro {

using TileJob = void (*)(void* arg, size_t index);

// The processors the calling thread may run on (its affinity, which taskset
// and container limits set), at least 1.
int usableProcessors();

// Threads that take part in a run: 0 means one per usable processor.
void setTilePoolThreads(int count);
int tilePoolThreads();  // the count in force, at least 1

// Runs job(arg, i) for every i in [0, count) over the pool and the calling
// thread; returns when all have finished. Each index runs exactly once.
void runTileJobs(size_t count, TileJob job, void* arg);

// One phase of a run: `count` jobs of `job`; a count of 0 ends the run.
struct TilePhase {
  size_t count;
  TileJob job;
};
using NextTilePhase = TilePhase (*)(void* arg);

// Runs `first`, then the phases next(arg) answers in turn, each once every job
// of the one before has finished. next runs on one thread at a time, on
// whichever finished the phase, so the workers go from phase to phase without
// waiting for the calling thread: the run costs one hand-off to the pool, not
// one per phase. Returns when next has answered a count of 0.
void runTilePhases(TilePhase first, NextTilePhase next, void* arg);

}  // namespace kro
