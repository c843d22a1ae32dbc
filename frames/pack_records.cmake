# Packs the committed JPEG frames into picture records compiled into the
# program: for each frame the tag bytes 6C 74 00 00, the byte count as 32-bit
# little-endian, then the JPEG bytes. The generated source checks, as it is compiled,
# that it holds as many records as the code counts frames. Run at build time:
#   cmake -DFRAMES_DIR=<dir with Image1.jpg..ImageN.jpg> -DOUTPUT=<file.cpp> -DFRAME_COUNT=N
#         -P pack_records.cmake
if(NOT FRAMES_DIR OR NOT OUTPUT OR NOT FRAME_COUNT)
  message(FATAL_ERROR "pack_records.cmake needs -DFRAMES_DIR=... -DOUTPUT=... -DFRAME_COUNT=...")
endif()

set(body "")
set(table "")
foreach(i RANGE 1 ${FRAME_COUNT})
  set(jpeg "${FRAMES_DIR}/Image${i}.jpg")
  if(NOT EXISTS "${jpeg}")
    message(FATAL_ERROR "built-in frame missing: ${jpeg}")
  endif()
  file(READ "${jpeg}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  if(size EQUAL 0)
    message(FATAL_ERROR "built-in frame is empty: ${jpeg}")
  endif()
  set(count "")
  foreach(shift 0 8 16 24)
    math(EXPR byte "(${size} >> ${shift}) & 255" OUTPUT_FORMAT HEXADECIMAL)
    string(APPEND count "${byte}, ")
  endforeach()
  # 24 bytes to a line keeps the generated source readable in an editor.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n    " bytes "${bytes}")
  string(APPEND body "// Image${i}.jpg, ${size} bytes\nconst std::uint8_t kRecord${i}[] = {\n"
                     "    0x6c, 0x74, 0x00, 0x00, ${count}\n    ${bytes}\n};\n\n")
  string(APPEND table "    kRecord${i},\n")
endforeach()

file(WRITE "${OUTPUT}.tmp"
"// Generated at build time by frames/pack_records.cmake from the committed\n"
"// JPEG frames. Do not edit: rebuild instead.\n"
"#include <cstdint>\n#include <span>\n\n"
"#include \"engine/frame_format.h\"\n\n"
"static_assert(sf::kFrameCount == ${FRAME_COUNT},\n"
"              \"frames/ holds ${FRAME_COUNT} frames (Image1.jpg to Image${FRAME_COUNT}.jpg) but \"\n"
"              \"engine/frame_format.h counts a different number\");\n\n"
"namespace sf::detail {\nnamespace {\n\n${body}}  // namespace\n\n"
"extern const std::span<const std::uint8_t> kPackedRecords[${FRAME_COUNT}];\n"
"const std::span<const std::uint8_t> kPackedRecords[${FRAME_COUNT}] = {\n${table}};\n\n"
"}  // namespace sf::detail\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
