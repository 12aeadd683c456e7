// The process entry: checks that the show's data folder is there, hands the
// program module and the demo main to the shell's WinMain, then takes the
// platform down before static objects are destroyed.
#include "app/app.h"
#include "demo/data_folder.h"
#include "demo/demo.h"
#include "platform/backend/shutdown.h"
#include "platform/win32/messages.h"

int main() {
  // Before any window or dialog: without data/ there is no show to play.
  if (!kro::dataFolderFound()) return kro::shutdownPlatform(1);
  char commandLine[] = "";
  const int exitCode = kro::WinMain(&kro::programModule, nullptr, commandLine, kro::SW_SHOWDEFAULT, kro::runDemo);
  return kro::shutdownPlatform(exitCode);
}
