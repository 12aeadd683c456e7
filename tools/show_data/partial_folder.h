// The folder make_show_data is writing, removed when SIGINT, SIGTERM or SIGHUP
// ends the run, so that an interrupted run leaves no partial tree behind.
#pragma once
#include <string>

namespace kro {

// Makes the ending signals remove the watched folder before they end the
// process as they would have (a signal the process ignores stays ignored). The
// signals wait, blocked, until watchPartialFolder names the folder: one that
// comes before is then handled with the folder known.
void removePartialFolderOnEndingSignals();

// Names the folder the ending signals remove and lets them through. The name
// is kept in one process-wide buffer: the signal handler has no other way to
// reach it. A folder that no longer exists (renamed into place) is left alone.
void watchPartialFolder(const std::string& path);

}  // namespace kro
