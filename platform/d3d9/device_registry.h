// The devices alive in the process, for the test controls that lose and
// restore them all at once, and the switch of their draw logs.
#pragma once

#include <vector>

namespace kro {

class IDirect3DDevice9;

std::vector<IDirect3DDevice9*>& liveDevices();

// Whether draws are recorded in the devices' drawLog: off unless a test asks,
// as a record costs more than a small draw.
bool& drawLogOn();

}  // namespace kro
