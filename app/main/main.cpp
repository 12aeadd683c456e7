// The process entry: hands the program module and the demo main to the shell's
// WinMain, then takes the platform down before static objects are destroyed.
#include "app/app.h"
#include "demo/demo.h"
#include "platform/backend/shutdown.h"
#include "platform/win32/messages.h"

int main() {
  char commandLine[] = "";
  const int exitCode = kro::WinMain(&kro::programModule, nullptr, commandLine, kro::SW_SHOWDEFAULT, kro::runDemo);
  return kro::shutdownPlatform(exitCode);
}
