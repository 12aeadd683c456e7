// The Direct3D renderer: settings, state categories, textures, containers, 2D batch, pictures by name.
#pragma once
