// How the program tells whoever started it the way it ended, on every system.
#pragma once

namespace sf {

inline constexpr int kExitQuit = 0;     // the user ended it (Escape, a double-click, a close),
                                        // or --help and --version did what was asked
inline constexpr int kExitFailure = 1;  // it could not go on; one line says why
inline constexpr int kExitUsage = 2;    // a bad option: nothing was opened

}  // namespace sf
