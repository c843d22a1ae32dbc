// The RENDER and Present client libraries, opened when first needed instead of at
// exec. Each shared library the program is linked against is opened, mapped and
// relocated before main runs; these two, with the three that Present brings, would
// hold the first picture back by about two milliseconds, while the first picture needs
// neither at scale 1. Once opened, a library stays open for the life of the process:
// Xlib keeps hooks into it for every display that used the extension.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xpresent.h>
#include <X11/extensions/Xrender.h>

#include <string>

namespace sf {

struct RenderLibrary {
  decltype(&XRenderQueryExtension) QueryExtension;
  decltype(&XRenderFindVisualFormat) FindVisualFormat;
  decltype(&XRenderCreatePicture) CreatePicture;
  decltype(&XRenderFreePicture) FreePicture;
  decltype(&XRenderSetPictureTransform) SetPictureTransform;
  decltype(&XRenderSetPictureFilter) SetPictureFilter;
  decltype(&XRenderComposite) Composite;
};

struct PresentLibrary {
  decltype(&XPresentQueryExtension) QueryExtension;
  decltype(&XPresentQueryVersion) QueryVersion;
  decltype(&XPresentSelectInput) SelectInput;
  decltype(&XPresentPixmap) Pixmap;
  decltype(&XPresentNotifyMSC) NotifyMSC;
};

// The library's functions, or null when it cannot be opened or lacks one of them; then
// `why`, if given, receives the dynamic linker's reason (dlerror()), which names the
// file. The first call opens it; later calls return the same table and reason.
const RenderLibrary* OpenRenderLibrary(std::string* why = nullptr);
const PresentLibrary* OpenPresentLibrary(std::string* why = nullptr);

}  // namespace sf
