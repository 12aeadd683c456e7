// The engine's long-lived singletons of the show's layers, constructed before
// WinMain in the order they are defined here: the Renderer first. Within one
// file C++ constructs in definition order, so this file fixes the order. No
// constructor here reads a singleton defined after it, and none reads another
// file's singleton; the ScriptEngine is defined with its records in the script
// library. A library of its own below the built-ins and the show, so that every
// program and test that uses one of them (the show, the tools that load
// scenes, the built-ins' tests) links this one definition.
#include <cstdlib>

#include "engine/engine.h"
#include "formats/random_pool_fill.h"

namespace kro {

Renderer renderer;
World world;
// The script's physics bodies, after the World whose added objects they move.
Prop scriptBodies[kSceneObjectSlots];
MetaballField metaballField;

namespace {

void releaseEngineRandomPool() { releaseRandomPool(randomPool); }

// Filled after every singleton above, none of which draws a random number,
// so the pool holds the generator's values 1,501 to 2,500.
RandomPool filledEngineRandomPool() {
  RandomPool pool;
  fillRandomPool(pool);
  std::atexit(releaseEngineRandomPool);
  return pool;
}

}  // namespace

RandomPool randomPool = filledEngineRandomPool();

}  // namespace kro
