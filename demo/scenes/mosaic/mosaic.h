// The mosaic scene and the photomosaic zoom.
#pragma once

#include "demo/scenes/mosaic/mosaic_pieces.h"
#include "demo/scenes/mosaic/mosaic_scene.h"
#include "demo/scenes/mosaic/zoom_mosaic.h"
#include "demo/scenes/mosaic/zoom_scene.h"
