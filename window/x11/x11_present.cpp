// Frames shown at a vertical blank through the Present extension, so that no scan-out
// ever catches one half-drawn, and the frame loop's waits for the blank. Without the
// extension (or its client library) frames are copied in at once and the viewer paces
// itself by the clock.
#include <X11/Xlib.h>

#include <chrono>

#include "window/refresh_pacer.h"
#include "window/x11/x11_impl.h"

namespace sf {
namespace {

// How long drawing at once waits for a frame still on its way to the screen; one later
// still, as a loaded server's can be, has everything drawn again once it lands.
constexpr std::chrono::milliseconds kLongestFrameLandingWait{200};

}  // namespace

void X11Platform::Impl::StartPresenting() {
  // Once, when the first frame is up; without the library or the extension: copies and
  // the clock.
  if (present_checked) return;
  present_checked = true;
  present = OpenPresentLibrary();
  if (present == nullptr) return;
  int opcode = 0, event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!present->QueryExtension(display, &opcode, &event_base, &error_base) ||
      !present->QueryVersion(display, &major, &minor)) {
    return;
  }
  present->SelectInput(display, xwindow, PresentCompleteNotifyMask);
  present_opcode = opcode;
}

void X11Platform::Impl::Present(PlatformPicture picture, int x, int y, int scale) {
  if (present_opcode < 0) {
    DrawAtOnce(picture, x, y, scale);
    return;
  }
  // Shown whole at the next vertical blank, so no scan-out ever catches it half-drawn.
  const Pixmap source = FrameToPresent(pictures.At(picture), scale);
  ++present_serial;
  present->Pixmap(display, xwindow, source, present_serial, None, None, x, y, None, None, None,
                  PresentOptionNone, 0, 0, 0, nullptr, 0);
  awaiting_completion = true;
  frame_serial = present_serial;
  frame_in_flight = true;
}

void X11Platform::Impl::RequestRefresh() {
  // A divisor of 1 makes it the next blank; with 0 the server would answer at once.
  ++present_serial;
  present->NotifyMSC(display, xwindow, present_serial, 0, 1, 0);
  awaiting_completion = true;
}

void X11Platform::Impl::TakeCompletion(XEvent& event) {
  // A Present event: the awaited refresh has come if it completes our latest request.
  if (!Xlib().XGetEventData(display, &event.xcookie)) return;  // consumed, nothing to read
  const auto* data = static_cast<const XPresentEvent*>(event.xcookie.data);
  bool landed_late = false;
  if (data->evtype == PresentCompleteNotify) {
    const auto* complete = static_cast<const XPresentCompleteNotifyEvent*>(event.xcookie.data);
    if (complete->window == xwindow && complete->serial_number == present_serial) {
      awaiting_completion = false;
    }
    if (complete->window == xwindow && complete->serial_number == frame_serial) {
      frame_in_flight = false;
    }
    landed_late = complete->window == xwindow && complete->serial_number == late_frame;
  }
  Xlib().XFreeEventData(display, &event.xcookie);
  if (landed_late) {
    late_frame.reset();
    // Its picture of an older layout may cover the border drawn since: the next pump
    // draws everything again, as for the window uncovered (handlers may not run here).
    XEvent expose{};
    expose.xexpose.type = Expose;
    expose.xexpose.display = display;
    expose.xexpose.window = xwindow;
    expose.xexpose.width = width;
    expose.xexpose.height = height;
    Xlib().XPutBackEvent(display, &expose);
  }
}

bool X11Platform::Impl::AwaitPresentEvents(const bool& waiting, Clock::time_point deadline) {
  // Only Present's events are taken from the queue: input stays there for the next
  // pump, the only place where handlers may run.
  const auto is_present_event = [](Display*, XEvent* event, XPointer opcode) -> Bool {
    return event->type == GenericEvent &&
           event->xcookie.extension == *reinterpret_cast<const int*>(opcode);
  };
  if (!waiting) return true;
  return AwaitEvents(display, is_present_event, reinterpret_cast<XPointer>(&present_opcode),
                     deadline, [&](XEvent& event) {
                       TakeCompletion(event);
                       return !waiting;
                     });
}

bool X11Platform::Impl::AwaitRefresh(Clock::time_point deadline) {
  const bool came = AwaitPresentEvents(awaiting_completion, deadline);
  awaiting_completion = false;
  RaiseFaults();
  return came;
}

void X11Platform::Impl::LetFrameLand() {
  // A frame the server has yet to show would land over what is drawn now: after a new
  // size or full screen, a picture of the old layout left where the new one has none.
  if (!frame_in_flight) return;
  Xlib().XFlush(display);
  if (!AwaitPresentEvents(frame_in_flight, Clock::now() + kLongestFrameLandingWait))
    late_frame = frame_serial;
  frame_in_flight = false;
}

}  // namespace sf
