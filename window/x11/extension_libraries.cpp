/*
 * Opens the RENDER and Present client libraries at run time and fills a table of function pointers
 * for each. Each loader looks up every symbol in turn, and the first one missing makes the whole
 * table unavailable. The two Open functions keep the result in a function-local static, so the
 * load runs once, on the first call.
 */
#include "window/x11/extension_libraries.h"

#include <dlfcn.h>

#include <bit>
#include <optional>

namespace sf {
namespace {

// Opens a library by its soname, as the dynamic linker would have at exec, so the same
// search path applies.
class Library {
 public:
  explicit Library(const char* soname) : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}

  template <typename Function>
  bool Find(const char* name, Function& function) {
    // A failed dlopen leaves the handle null, so every lookup then fails here without calling
    // dlsym.
    void* address = handle_ != nullptr ? dlsym(handle_, name) : nullptr;
    function = std::bit_cast<Function>(address);
    return address != nullptr;
  }

 private:
  void* handle_;  // never closed; see the header
};

std::optional<RenderLibrary> LoadRender() {
  Library library("libXrender.so.1");
  RenderLibrary f{};
  // The && chain stops at the first missing symbol, and the partly filled table is discarded.
  if (library.Find("XRenderQueryExtension", f.QueryExtension) &&
      library.Find("XRenderFindVisualFormat", f.FindVisualFormat) &&
      library.Find("XRenderCreatePicture", f.CreatePicture) &&
      library.Find("XRenderFreePicture", f.FreePicture) &&
      library.Find("XRenderSetPictureTransform", f.SetPictureTransform) &&
      library.Find("XRenderSetPictureFilter", f.SetPictureFilter) &&
      library.Find("XRenderComposite", f.Composite)) {
    return f;
  }
  return std::nullopt;
}

std::optional<PresentLibrary> LoadPresent() {
  Library library("libXpresent.so.1");
  PresentLibrary f{};
  if (library.Find("XPresentQueryExtension", f.QueryExtension) &&
      library.Find("XPresentQueryVersion", f.QueryVersion) &&
      library.Find("XPresentSelectInput", f.SelectInput) &&
      library.Find("XPresentPixmap", f.Pixmap) && library.Find("XPresentNotifyMSC", f.NotifyMSC)) {
    return f;
  }
  return std::nullopt;
}

}  // namespace

const RenderLibrary* OpenRenderLibrary() {
  // Initialised once, even across threads; a failed load is kept too, so later calls return null
  // without trying again.
  static const std::optional<RenderLibrary> library = LoadRender();
  return library ? &*library : nullptr;
}

const PresentLibrary* OpenPresentLibrary() {
  static const std::optional<PresentLibrary> library = LoadPresent();
  return library ? &*library : nullptr;
}

}  // namespace sf
