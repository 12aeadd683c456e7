// The devices alive in the process, for the test controls that lose and
// restore them all at once.
#pragma once

#include <vector>

namespace kro {

class IDirect3DDevice9;

std::vector<IDirect3DDevice9*>& liveDevices();

}  // namespace kro
