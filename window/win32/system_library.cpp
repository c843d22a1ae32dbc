// The search order is set before anything else can load a DLL. Both calls are looked up
// by name: importing them would stop the program from starting on a Windows 7 that
// lacks them.
#include "window/win32/system_library.h"

#include <string>

namespace sf::win32 {
namespace {

using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);

HMODULE Kernel32() {
  return GetModuleHandleW(L"kernel32.dll");  // a KnownDLL, loaded in every process
}

}  // namespace

void SearchSystemFolderOnly() {
  const auto restrict_search =
      FunctionIn<SetDefaultDllDirectoriesFn>(Kernel32(), "SetDefaultDllDirectories");
  if (restrict_search && restrict_search(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
  SetDllDirectoryW(L"");  // at least not the current folder
}

HMODULE LoadSystemLibrary(const wchar_t* name) {
  if (HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) return module;
  if (GetLastError() != ERROR_INVALID_PARAMETER) return nullptr;  // not on this Windows
  // A Windows 7 that does not know the flag: the full path, with the DLL's own imports
  // searched from the system folder rather than ours.
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(folder, length) + L"\\" + name;
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace sf::win32
