// The engine's long-lived singletons, constructed before WinMain in the order
// they are defined here: the Renderer first, then the ScriptEngine. Within one
// file C++ constructs in definition order, so this file fixes the order. No
// constructor here reads a singleton defined after it, and none reads another
// file's singleton.
#include "geometry/metaball_field.h"
#include "render/renderer.h"
#include "script/script_records.h"

namespace kro {

Renderer renderer;
ScriptEngine scriptEngine;
MetaballField metaballField;

}  // namespace kro
