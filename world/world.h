// The scene world: objects, lights, lightmaps, render layers, skeletons, particles.
#pragma once
