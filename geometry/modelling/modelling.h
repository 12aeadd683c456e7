// The merged-mesh accumulator and the modelling command language it runs.
#pragma once

#include "geometry/modelling/mesh_accumulator.h"
#include "geometry/modelling/model_script.h"
