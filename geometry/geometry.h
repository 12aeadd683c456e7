// Mesh geometry and procedural modelling.
#pragma once
