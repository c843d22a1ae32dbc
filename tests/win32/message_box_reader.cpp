// Reads the message box straight-four shows and closes it, as a user pressing OK would:
// a message box blocks its program, and its text is drawn, not readable from X. Run
// under Wine beside the program, in the same session:
//   message-box-reader SECONDS
// waits up to SECONDS for a message box titled "straight-four", then prints
//   window: none | open        (whether the program's own window exists)
// an empty line and the box's text, in UTF-8, and presses OK. Exit code 1 if no box
// came. Which icon the box shows cannot be told from here: under Wine an icon handle
// means nothing outside the process that loaded it.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "window/win32/arguments.h"

namespace {

constexpr int kTextId = 0xFFFF;  // the message's static control, in Windows and Wine

std::wstring TextOf(HWND control) {
  // WM_GETTEXT, unlike GetWindowText, is carried across to the other process.
  const auto length = SendMessageW(control, WM_GETTEXTLENGTH, 0, 0);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const auto copied =
      SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(copied));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);  // the text's own line ends, not CR LF
  const DWORD seconds = argc > 1 ? static_cast<DWORD>(std::atoi(argv[1])) : 30;
  const DWORD deadline = GetTickCount() + seconds * 1000;
  HWND box = nullptr;
  // Visible only once its text and icon are in place.
  while ((box = FindWindowW(L"#32770", L"straight-four")) == nullptr || !IsWindowVisible(box)) {
    if (static_cast<LONG>(GetTickCount() - deadline) >= 0) {
      std::fputs("no message box\n", stderr);
      return 1;
    }
    Sleep(20);
  }
  const bool window_open = FindWindowW(L"StraightFourWindow", nullptr) != nullptr;
  const std::string text = sf::win32::ToUtf8(TextOf(GetDlgItem(box, kTextId)));
  std::printf("window: %s\n\n%s", window_open ? "open" : "none", text.c_str());
  std::fflush(stdout);
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
  return 0;
}
