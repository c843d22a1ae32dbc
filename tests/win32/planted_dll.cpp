// A DLL that does nothing but leave a mark: loaded, it makes an empty file beside itself
// named after itself plus ".ran" (dwmapi.dll.ran). Copied under the names of DLLs the
// program uses into the folders Windows may search, it shows whether any was loaded from
// there (wine_test). It exports nothing, so a program that did load it would find none
// of the functions it came for.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t path[MAX_PATH + 8];
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return TRUE;
  lstrcpyW(path + length, L".ran");
  const HANDLE mark =
      CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (mark != INVALID_HANDLE_VALUE) CloseHandle(mark);
  return TRUE;
}
