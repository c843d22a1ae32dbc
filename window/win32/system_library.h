// DLLs from Windows' own folder only. A program unpacked into a Downloads folder sits
// beside whatever else was left there; Windows looks for a DLL in the program's folder
// before its own, so a DLL there named like one we load would run inside us. Only the
// KnownDLLs (kernel32, user32, gdi32 and the like) are immune: those the program may
// import. Every other one is loaded here, by name, from the system folder.
#pragma once

#include <windows.h>

namespace sf::win32 {

// From now on, every DLL loaded by name, by us or by Windows' own DLLs on our behalf,
// comes from the system folder alone: not the program's folder, not the current one.
// The first thing WinMain does. On a Windows 7 that lacks the call (before update
// KB2533623), it can only take the current folder out of the search.
void SearchSystemFolderOnly();

// `name` (e.g. L"dwmapi.dll") from the system folder, loaded for the program's life;
// nullptr if this Windows has no such DLL.
HMODULE LoadSystemLibrary(const wchar_t* name);

// The function `name` of `module`, as a pointer of type Function; nullptr if `module`
// is nullptr or has no such function.
template <class Function>
Function FunctionIn(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  // Through void*: GetProcAddress's FARPROC has no parameters, and GCC warns about a
  // direct cast between function types that differ.
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace sf::win32
