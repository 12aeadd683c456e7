// The process entry: hands over to the shell's WinMain.
#include "app/app.h"

int main() {
  char commandLine[] = "";
  return kro::WinMain(nullptr, nullptr, commandLine, 1);
}
