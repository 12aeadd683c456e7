// Entry point of the show. The shell's window and message loop arrive with the
// platform layer; until then the program starts and ends at once.
#include "app/app.h"

namespace kro {

int WinMain(void*, void*, char*, int) { return 0; }

}  // namespace kro
