// The site's frames file, made at build time: the picture records of Image1.jpg to
// ImageN.jpg laid end to end, Image1 first, each the tag bytes 6C 74 00 00, the JPEG's
// byte count as 32-bit little-endian, then its bytes, as the desktop programs carry them
// compiled in (frames/pack_records.cmake).
//
//   node pack_frames.mjs FRAMES_DIR N OUT
import {readFileSync, renameSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';

const [framesDir, count, out] = process.argv.slice(2);
if (!framesDir || !/^[1-9]\d*$/.test(count ?? '') || !out) {
  process.stderr.write('usage: node pack_frames.mjs FRAMES_DIR N OUT\n');
  process.exit(2);
}
const records = [];
for (let i = 1; i <= Number(count); ++i) {
  const name = join(framesDir, `Image${i}.jpg`);
  let jpeg;
  try {
    jpeg = readFileSync(name);
  } catch (error) {
    process.stderr.write(`pack_frames.mjs: built-in frame missing: ${name} (${error.code})\n`);
    process.exit(1);
  }
  if (jpeg.length === 0) {
    process.stderr.write(`pack_frames.mjs: built-in frame is empty: ${name}\n`);
    process.exit(1);
  }
  // The page decodes them as the browser shows any image: a colour profile would have
  // their colours converted.
  if (jpeg.includes('ICC_PROFILE\0')) {
    process.stderr.write(`pack_frames.mjs: built-in frame carries a colour profile: ${name}\n`);
    process.exit(1);
  }
  const header = Buffer.from([0x6c, 0x74, 0x00, 0x00, 0, 0, 0, 0]);
  header.writeUInt32LE(jpeg.length, 4);
  records.push(header, jpeg);
}
// Whole or not at all: a build stopped halfway leaves no short file to serve.
writeFileSync(out + '.tmp', Buffer.concat(records));
renameSync(out + '.tmp', out);
