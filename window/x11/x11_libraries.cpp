#include "window/x11/x11_libraries.h"

#include <dlfcn.h>

#include <bit>
#include <optional>

#include "window/ending.h"

namespace sf {
namespace {

// Opens a library by its soname, as the dynamic linker would have at exec, so the same
// search path applies. The first failure's reason is kept: a message that only named
// the library would blame a missing file for what may be a damaged one, a missing
// symbol or no file descriptor left.
class Library {
 public:
  explicit Library(const char* soname) : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) Failed(soname);
  }

  template <typename Function>
  bool Find(const char* name, Function& function) {
    if (handle_ == nullptr) return false;
    dlerror();  // so that the reason read below is this lookup's
    void* address = dlsym(handle_, name);
    function = std::bit_cast<Function>(address);
    if (address == nullptr) Failed(name);
    return address != nullptr;
  }

  const std::string& error() const { return error_; }

 private:
  void Failed(const char* what) {
    const char* reason = dlerror();
    if (error_.empty()) error_ = reason != nullptr ? reason : std::string(what) + ": not found";
  }

  void* handle_;  // never closed; see the header
  std::string error_;
};

template <typename Functions>
struct Loaded {
  std::optional<Functions> functions;
  std::string error;  // why there are none

  const Functions* Get(std::string* why) const {
    if (!functions && why != nullptr) *why = error;
    return functions ? &*functions : nullptr;
  }
};

Loaded<XlibLibrary> LoadXlib() {
  Library library("libX11.so.6");
  XlibLibrary f{};
  bool found = true;
#define SF_XLIB_FIND(function) found = found && library.Find(#function, f.function);
  SF_XLIB_FUNCTIONS(SF_XLIB_FIND)
#undef SF_XLIB_FIND
  if (found) return {f, ""};
  return {std::nullopt, library.error()};
}

Loaded<RenderLibrary> LoadRender() {
  Library library("libXrender.so.1");
  RenderLibrary f{};
  if (library.Find("XRenderQueryExtension", f.QueryExtension) &&
      library.Find("XRenderFindVisualFormat", f.FindVisualFormat) &&
      library.Find("XRenderCreatePicture", f.CreatePicture) &&
      library.Find("XRenderFreePicture", f.FreePicture) &&
      library.Find("XRenderSetPictureTransform", f.SetPictureTransform) &&
      library.Find("XRenderSetPictureFilter", f.SetPictureFilter) &&
      library.Find("XRenderComposite", f.Composite)) {
    return {f, ""};
  }
  return {std::nullopt, library.error()};
}

Loaded<PresentLibrary> LoadPresent() {
  Library library("libXpresent.so.1");
  PresentLibrary f{};
  if (library.Find("XPresentQueryExtension", f.QueryExtension) &&
      library.Find("XPresentQueryVersion", f.QueryVersion) &&
      library.Find("XPresentSelectInput", f.SelectInput) &&
      library.Find("XPresentPixmap", f.Pixmap) && library.Find("XPresentNotifyMSC", f.NotifyMSC)) {
    return {f, ""};
  }
  return {std::nullopt, library.error()};
}

}  // namespace

const XlibLibrary* OpenXlibLibrary(std::string* why) {
  static const Loaded<XlibLibrary> library = LoadXlib();
  return library.Get(why);
}

const XlibLibrary& Xlib() {
  const XlibLibrary* functions = OpenXlibLibrary();
  if (functions == nullptr) throw WindowError("the X11 client library is not loaded");
  return *functions;
}

const RenderLibrary* OpenRenderLibrary(std::string* why) {
  static const Loaded<RenderLibrary> library = LoadRender();
  return library.Get(why);
}

const PresentLibrary* OpenPresentLibrary(std::string* why) {
  static const Loaded<PresentLibrary> library = LoadPresent();
  return library.Get(why);
}

}  // namespace sf
