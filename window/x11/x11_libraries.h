// The X client libraries, opened when first needed instead of at exec. Each shared
// library the program is linked against is opened, mapped and relocated before main
// runs: Xlib with the four it brings would hold a Wayland window's first frame back by
// about a millisecond for a library it never calls, and RENDER and Present, with the
// three that Present brings, would hold the first picture back by about two milliseconds,
// while the first picture needs neither at scale 1. Once opened, a library stays open for
// the life of the process: Xlib keeps hooks into it for every display that used the
// extension.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xpresent.h>
#include <X11/extensions/Xrender.h>

#include <string>

namespace sf {

// Every Xlib function the backend calls, each member named as the function is; the
// macros Xlib defines over the Display and XImage structures need no library.
// clang-format off
#define SF_XLIB_FUNCTIONS(F) \
  F(XChangeProperty) \
  F(XCheckIfEvent) \
  F(XCloseDisplay) \
  F(XCopyArea) \
  F(XCreateGC) \
  F(XCreateImage) \
  F(XCreatePixmap) \
  F(XCreateWindow) \
  F(XDestroyWindow) \
  F(XFillRectangle) \
  F(XFlush) \
  F(XFree) \
  F(XFreeEventData) \
  F(XFreeGC) \
  F(XFreePixmap) \
  F(XGetErrorText) \
  F(XGetEventData) \
  F(XGetSelectionOwner) \
  F(XGetWindowProperty) \
  F(XIfEvent) \
  F(XInternAtom) \
  F(XInternAtoms) \
  F(XLookupKeysym) \
  F(XLookupString) \
  F(XMapWindow) \
  F(XMoveResizeWindow) \
  F(XNextEvent) \
  F(XOpenDisplay) \
  F(XPending) \
  F(XPutBackEvent) \
  F(XPutImage) \
  F(XRefreshKeyboardMapping) \
  F(XResizeWindow) \
  F(XResourceManagerString) \
  F(XSelectInput) \
  F(XSendEvent) \
  F(XSetErrorHandler) \
  F(XSetForeground) \
  F(XSetGraphicsExposures) \
  F(XSetIOErrorHandler) \
  F(XSetIconName) \
  F(XSetWMNormalHints) \
  F(XSetWMProperties) \
  F(XSetWMProtocols) \
  F(XSetWindowBackground) \
  F(XStoreName) \
  F(XSync) \
  F(XTranslateCoordinates) \
  F(XrmDestroyDatabase) \
  F(XrmGetResource) \
  F(XrmGetStringDatabase) \
  F(XrmInitialize)
// clang-format on

struct XlibLibrary {
// NOLINTNEXTLINE(bugprone-macro-parentheses): the argument is the member's name
#define SF_XLIB_MEMBER(function) decltype(&::function) function;
  SF_XLIB_FUNCTIONS(SF_XLIB_MEMBER)
#undef SF_XLIB_MEMBER
};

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
const XlibLibrary* OpenXlibLibrary(std::string* why = nullptr);
const RenderLibrary* OpenRenderLibrary(std::string* why = nullptr);
const PresentLibrary* OpenPresentLibrary(std::string* why = nullptr);

// Xlib's functions, once the connection has opened the library (X11Platform::Connect,
// which throws where it cannot): every call the backend makes into Xlib is through here.
const XlibLibrary& Xlib();

}  // namespace sf
