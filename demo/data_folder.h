// The show's data folder: the program reads everything it plays from data/ in
// the working directory, so a run started elsewhere is stopped at once with
// one line that says where it looked and what to do, not played as a long
// run of missing files.
#pragma once

namespace kro {

// True when the working directory holds a data/ folder. Otherwise tells one
// notice naming the working directory, why data/ is not usable there and how
// to mend it, and answers false. The files inside are not checked: each
// scene tells of its own.
bool dataFolderFound();

}  // namespace kro
