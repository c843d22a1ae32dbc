// Loads each DLL named on its command line the ordinary way, by name, with Windows'
// default search (the program's own folder first), and prints the path of each one it
// got. What straight-four must not do, so that wine_test can show that the DLLs it
// plants would run in a program that did.
//   plain-loader NAME.dll...
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const HMODULE module = LoadLibraryA(argv[i]);
    char path[MAX_PATH] = "(not loaded)";
    if (module) GetModuleFileNameA(module, path, MAX_PATH);
    std::printf("%s: %s\n", argv[i], path);
  }
  return 0;
}
