// The demo sequence: demo main, seconds thread, fades, scene player and scenes.
#pragma once

#include "demo/blank_scene.h"
#include "demo/data_notice.h"
#include "demo/demo_main.h"
#include "demo/frame_states.h"
#include "demo/scene_effect_texts.h"
#include "demo/picture_slide.h"
#include "demo/radial_blur.h"
#include "demo/scene_fades.h"
#include "demo/scene_frame.h"
#include "demo/scene_player.h"
#include "demo/scene_sequence.h"
#include "demo/scene_views.h"
#include "demo/show_clock.h"
#include "demo/show_sequence.h"
#include "demo/show_setup.h"
