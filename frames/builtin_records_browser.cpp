// The built-in picture records in a browser: not compiled into the program but in a file
// of the site's beside it (window/web packs it, Image1 first), which the page starts
// fetching as it starts fetching the code, so that the code is small and Image1 arrives
// and is decoded while the code compiles. The page's script splits the file into its
// records; each is read from the page once and kept as the compiled-in ones would be.
#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <array>
#include <optional>
#include <vector>

#include "frames/picture_record.h"

static_assert(sf::kFrameCount == SF_PACKED_FRAME_COUNT,
              "frames/ holds a different number of frames than engine/frame_format.h counts");

namespace sf {
namespace {

// The byte count of holder `holder`'s record in the page's frames file, once it has
// arrived (a file with fewer records gives 0 for the missing ones), or -1 when the file
// cannot be had, with the reason in `reason`.
EM_ASYNC_JS(int, sf_frames_record_size, (int holder, char* reason, int reason_size),
            { return await SFPage.frameRecordSize(holder, reason, reason_size); });
// Copies that record to `out`.
EM_JS(void, sf_frames_record_copy, (int holder, std::uint8_t* out),
      { SFPage.copyFrameRecord(holder, out); });

}  // namespace

std::span<const std::uint8_t> BuiltinRecord(int holder) {
  ExpectHolder(holder);
  static std::array<std::optional<std::vector<std::uint8_t>>, kFrameCount> records;
  std::optional<std::vector<std::uint8_t>>& record = records[static_cast<std::size_t>(holder - 1)];
  if (!record) {
    char reason[200] = "";
    const int size = sf_frames_record_size(holder, reason, sizeof reason);
    if (size < 0) throw FrameError(reason);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (size > 0) sf_frames_record_copy(holder, bytes.data());
    record = std::move(bytes);
  }
  return *record;
}

}  // namespace sf
