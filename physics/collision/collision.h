// Collision tests between bodies, fixed objects and planes.
#pragma once
