// The physics world, bodies and the simulation step.
#pragma once
