#pragma once

// What runs between the slices of a receiver procedure's wait in a windowed front end.

namespace q58 {

// Lets windows paint, the window manager's pings be answered, the live status be read and a
// termination signal be heard, while the user's input and window closes are dropped: the
// procedure's dialog must not act on them, then or later. The waiting socket itself is held
// quiet by the wait.
void PumpWithoutInput();

}  // namespace q58
