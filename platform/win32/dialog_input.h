// What a person does to a dialog on the screen, as the window system reports
// it to the dialog's modal loop: pointer positions in client pixels.
#pragma once

namespace kro {

enum class DialogEventKind {
  None,         // nothing happened while waiting
  PointerDown,  // the left button
  PointerUp,
  PointerMove,
  KeyDown,  // virtualKey
  Close,    // the close box, or the process asked to end (SIGINT, SIGTERM)
};

struct DialogEvent {
  DialogEventKind kind = DialogEventKind::None;
  int x = 0;
  int y = 0;
  int virtualKey = 0;
};

}  // namespace kro
