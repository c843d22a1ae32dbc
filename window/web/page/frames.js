// The frames: the file of picture records the page began fetching in its head
// (index.html), split into its records for the program, which reads each once
// (frames/builtin_records_browser.cpp); Image1's picture, decoded while the code
// compiled, handed to the decoder's first caller that asks for those very bytes; and,
// once the program holds every frame, the site kept for visits with no network.
/* global SFPage */

// Bytes ahead of a record's JPEG: the tag, then the JPEG's byte count.
const RECORD_HEADER = 8;

Object.assign(SFPage, {
  frameRecords: null, // a promise of the file's records, each a Uint8Array
  records: null, // the same once they have come
  recordsTaken: 0,

  // The file's records in order, as far as its headers tell where each ends: one cut
  // short is what is left of it, for the program to refuse with its own words.
  splitRecords(file) {
    const view = new DataView(file.buffer, file.byteOffset, file.byteLength);
    const records = [];
    for (let at = 0; at < file.length;) {
      const end =
        at + RECORD_HEADER <= file.length
          ? Math.min(file.length, at + RECORD_HEADER + view.getUint32(at + 4, true))
          : file.length;
      records.push(file.subarray(at, end));
      at = end;
    }
    return records;
  },

  // The size of holder `holder`'s record (1 for Image1), 0 when the file has no such
  // record, or -1 with the reason at `reason` when the file cannot be had.
  async frameRecordSize(holder, reason, reasonSize) {
    this.frameRecords ??= (
      Module['frames'] || Promise.reject(new Error('the page did not fetch it'))
    ).then(file => this.splitRecords(file));
    try {
      this.records = await this.frameRecords;
      const record = this.records[holder - 1];
      return record ? record.length : 0;
    } catch (error) {
      const why = String((error && error.message) || error);
      stringToUTF8('cannot load frames.bin from the site: ' + why, reason, reasonSize);
      return -1;
    }
  },

  // Called only after frameRecordSize has answered for the same holder.
  copyFrameRecord(holder, out) {
    HEAPU8.set(this.records[holder - 1], out);
    if (++this.recordsTaken === this.records.length) this.keepOffline();
  },

  // The browser's picture of `jpeg` (bytes the program holds), a promise: the one begun
  // in the page's head for Image1 when these are its bytes, once.
  decodedPicture(jpeg) {
    const early = Module['firstJpeg'];
    if (early && early.jpeg.length === jpeg.length && early.jpeg.every((b, i) => b === jpeg[i])) {
      Module['firstJpeg'] = null;
      return early.picture;
    }
    return Module['decodeJpeg'](jpeg);
  },

  // The service worker keeps the site's files, so that the next visit needs no network.
  // Asked for only now: its fetches of the whole site would compete with the start.
  // Pages opened from a file, or served over plain http from another machine, have none.
  keepOffline() {
    if (!navigator.serviceWorker || location.protocol === 'file:') return;
    navigator.serviceWorker.register('service-worker.js').catch(() => {});
  },
});
