// How the program ends when the user asks: Escape, a double-click, closing the window.
#pragma once

namespace sf {

// Thrown by Quit(). Deliberately not a std::exception, so no handler that catches
// errors can swallow it on its way to main.
struct QuitRequested {};

// Ends the program at once: no further handler, pump or pass runs. It unwinds to
// main, which releases every resource on the way and exits with code 0.
[[noreturn]] void Quit();

}  // namespace sf
