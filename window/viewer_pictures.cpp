// The pictures the viewer has the platform hold: each frame as the stereo setting shows
// it, kept while that setting lasts, and the one frame dressed as it is shown now (woven
// for the screen's pixels, or with the keys panel or a note drawn in); and where each
// picture goes on the window.
#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/frame_format.h"
#include "frames/builtin_frames.h"
#include "window/keys_panel.h"
#include "window/viewer.h"
#include "window/viewport.h"

namespace sf {

void Viewer::Drop(std::optional<Taken>& taken) {
  if (!taken) return;
  for (int i = 0; i < taken->count; ++i) {
    const PlatformPicture picture = taken->pictures[static_cast<std::size_t>(i)];
    // A picture named again later may be this one's successor under the same name.
    if (drawn_) {
      for (int j = 0; j < drawn_->count; ++j) {
        if (drawn_->placed[static_cast<std::size_t>(j)].picture == picture) drawn_.reset();
        if (!drawn_) break;
      }
    }
    platform_.DropPicture(picture);
  }
  taken.reset();
}

Viewer::Made Viewer::MadeNow() const {
  const StereoModeInfo& info = Info();
  Made made{options_.stereo, options_.swap, info.fuses ? options_.convergence : 0};
  if (info.output == StereoOutput::kHalves) made.halves_apart = full_screen_;
  if (info.output == StereoOutput::kScreenPixels) {
    made.scale = layout_.scale;
    // Counted from the screen's top-left where the system says where the window is,
    // else from the picture's own top-left.
    int x = 0, y = 0;
    if (screen_position_) {
      const Rect interior = ToWindow(kVisibleInterior);
      x = screen_position_->x + interior.x;
      y = screen_position_->y + interior.y;
    }
    // Only the parity the mode depends on, so that a move that keeps it makes nothing.
    switch (options_.stereo) {
      case StereoMode::kRows:
        made.parity_y = y & 1;
        break;
      case StereoMode::kColumns:
        made.parity_x = x & 1;
        break;
      default:
        made.parity_x = (x + y) & 1;
        break;
    }
  }
  return made;
}

StereoSettings Viewer::SettingsFor(const Made& made) const {
  return {.mode = made.mode,
          .swap = made.swap,
          .convergence = made.convergence,
          .scale = std::max(1, made.scale),
          .screen_x = made.parity_x,
          .screen_y = made.parity_y};
}

int Viewer::ViewAt(TimePoint now) const {
  if (Info().output != StereoOutput::kAlternating || now < wiggle_start_) return 0;
  const auto period = std::chrono::nanoseconds(std::chrono::seconds(1)) /
                      std::clamp(options_.wiggle_rate, kLeastWiggleRate, kMostWiggleRate);
  return static_cast<int>((now - wiggle_start_) / period % 2);
}

Viewer::Taken Viewer::Make(int holder, const Made& made, const std::optional<Dressed>& dressed) {
  // Shown just as it is built in: a system that makes the picture from the JPEG itself
  // spares the program the pixels.
  if (!dressed && made.mode == StereoMode::kCross && !made.swap && made.convergence == 0 &&
      made.scale == 0 && !made.halves_apart) {
    if (const std::optional<PlatformPicture> picture = platform_.TakeBuiltinFrame(holder))
      return Taken{{*picture}, 1, made};
  }
  const StereoSettings settings = SettingsFor(made);
  ComposeStereo(DecodeBuiltinFrame(holder), settings, composed_);
  const int scale = std::max(1, made.scale);  // the picture's pixels a frame pixel
  const bool side_by_side = made.mode == StereoMode::kSideBySideHalf;
  const bool halves = StereoModeInfoOf(made.mode).output == StereoOutput::kHalves;
  // Each half of a television's picture is a whole screen to one eye: a note goes in each.
  std::vector<Rect> note_areas{{0, 0, kFrameWidth, kFrameHeight}};
  if (halves) {
    note_areas = side_by_side
                     ? std::vector<Rect>{{0, 0, kFrameWidth / 2, kFrameHeight},
                                         {kFrameWidth / 2, 0, kFrameWidth / 2, kFrameHeight}}
                     : std::vector<Rect>{{0, 0, kFrameWidth, kFrameHeight / 2},
                                         {0, kFrameHeight / 2, kFrameWidth, kFrameHeight / 2}};
  }
  Taken into{{}, 0, made};
  const auto take = [&](const DecodedFrame& picture, int width, int height) {
    into.pictures[static_cast<std::size_t>(into.count)] =
        platform_.TakePicture(picture, width, height);
    ++into.count;
  };
  const std::size_t first = dressed ? static_cast<std::size_t>(dressed->view) : 0;
  const std::size_t end = dressed ? first + 1 : composed_.pictures.size();
  for (std::size_t i = first; i < end && i < composed_.pictures.size(); ++i) {
    DecodedFrame& picture = composed_.pictures[i];
    if (dressed && dressed->panel) {
      DrawKeysPanel(picture, scale, settings);
    } else if (dressed && dressed->note != 0) {
      for (const Rect& area : note_areas)
        DrawNote(picture, scale, area, note_);
    }
    if (!made.halves_apart) {
      take(picture, composed_.width, composed_.height);
      continue;
    }
    // The two halves apart, to be centred each in its half of the screen.
    const int width = side_by_side ? kFrameWidth / 2 : kFrameWidth;
    const int height = side_by_side ? kFrameHeight : kFrameHeight / 2;
    DecodedFrame half;
    half.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int part = 0; part < 2; ++part) {
      for (int y = 0; y < height; ++y) {
        const int from_x = side_by_side ? part * width : 0;
        const int from_y = side_by_side ? y : part * height + y;
        std::copy_n(
            picture.pixels.begin() + static_cast<std::ptrdiff_t>(from_y) * kFrameWidth + from_x,
            width, half.pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
      }
      take(half, width, height);
    }
  }
  return into;
}

void Viewer::Cache(int holder) {
  if (Info().output == StereoOutput::kScreenPixels) return;  // made as each frame is shown
  std::optional<Taken>& taken = taken_[static_cast<std::size_t>(holder - 1)];
  const Made made = MadeNow();
  if (taken && taken->made != made) Drop(taken);
  if (!taken) taken = Make(holder, made, std::nullopt);
}

void Viewer::DropStale() {
  const Made made = MadeNow();
  for (auto& taken : taken_) {
    if (taken && taken->made != made) Drop(taken);
  }
}

const Picture& Viewer::HolderPicture(int holder) {
  ExpectHolder(holder);
  // Decoded on first use, so the first frame shows before the others are decoded, and
  // the decoded pixels are dropped as soon as the platform has them.
  Cache(holder);
  return holders_[static_cast<std::size_t>(holder - 1)];
}

Viewer::Shown Viewer::ShownFor(int holder) {
  const TimePoint now = clock_.Now();
  const Made made = MadeNow();
  const int view = ViewAt(now);
  const Taken* taken = nullptr;
  std::size_t first = 0;
  if (panel_ || NoteShown(now) || made.scale != 0) {
    // Made for this frame alone, and never kept beyond it: decoding a frame again is
    // quicker than a refresh, and the setting changes from frame to frame.
    const Dressed as{holder, view, panel_, panel_ || !NoteShown(now) ? 0 : note_number_};
    if (dressed_ && (dressed_->made != made || dressed_as_ != as)) Drop(dressed_);
    if (!dressed_) {
      dressed_ = Make(holder, made, as);
      dressed_as_ = as;
    }
    taken = &*dressed_;
  } else {
    Drop(dressed_);
    Cache(holder);
    taken = &*taken_[static_cast<std::size_t>(holder - 1)];
    if (Info().output == StereoOutput::kAlternating) first = static_cast<std::size_t>(view);
  }

  Shown shown;
  const Rect interior = ToWindow(kVisibleInterior);
  if (made.halves_apart) {
    // Each half centred in its half of the screen, where the television stretches it to
    // the whole screen: the two eyes' pictures land on each other.
    const bool side_by_side = made.mode == StereoMode::kSideBySideHalf;
    const int scale = layout_.scale;
    const int width = (side_by_side ? kFrameWidth / 2 : kFrameWidth) * scale;
    const int height = (side_by_side ? kFrameHeight : kFrameHeight / 2) * scale;
    for (int part = 0; part < 2; ++part) {
      const int room_width = side_by_side ? window_size_.width / 2 : window_size_.width;
      const int room_height = side_by_side ? window_size_.height : window_size_.height / 2;
      const int room_x = side_by_side && part == 1 ? room_width : 0;
      const int room_y = !side_by_side && part == 1 ? room_height : 0;
      const int other_width =
          side_by_side && part == 1 ? window_size_.width - room_width : room_width;
      const int other_height =
          !side_by_side && part == 1 ? window_size_.height - room_height : room_height;
      shown.placed[static_cast<std::size_t>(part)] = {
          taken->pictures[static_cast<std::size_t>(part)],
          {room_x + (other_width - width) / 2, room_y + (other_height - height) / 2, width, height},
          scale};
    }
    shown.count = 2;
  } else if (made.scale != 0) {
    shown.placed[0] = {taken->pictures[0], interior, 1};  // already in the screen's pixels
    shown.count = 1;
  } else {
    shown.placed[0] = {taken->pictures[first], interior, layout_.scale};
    shown.count = 1;
  }
  return shown;
}

}  // namespace sf
