// The frames: the records of the file the page began fetching in its head (index.html),
// each handed to the program once it has come whole (the program reads each once,
// frames/builtin_records_browser.cpp); Image1's picture, decoded while the code
// compiled, handed to the decoder's first caller that asks for those very bytes; and,
// once the program holds every frame, the site kept for visits with no network.
/* global SFPage */

Object.assign(SFPage, {
  recordsTaken: 0,
  keptOffline: false,

  // The size of holder `holder`'s record (1 for Image1) once it has come whole, 0 when
  // the file ends without it, or -1 with the reason at `reason` when the file cannot be
  // had so far.
  async frameRecordSize(holder, reason, reasonSize) {
    const frames = Module['frames'];
    while (frames && !frames.done && frames.records.length < holder) {
      await new Promise(resume => frames.waiting.push(resume));
    }
    const record = frames && frames.records[holder - 1];
    if (record) return record.length;
    if (frames && !frames.error) return 0;
    const why = frames ? String(frames.error.message || frames.error) : 'the page did not fetch it';
    stringToUTF8('cannot load frames.bin from the site: ' + why, reason, reasonSize);
    return -1;
  },

  // Called only after frameRecordSize has answered for the same holder.
  copyFrameRecord(holder, out) {
    HEAPU8.set(Module['frames'].records[holder - 1], out);
    ++this.recordsTaken;
    this.keepOfflineOnceAllTaken();
  },

  // Once the file has ended and the program holds every record of it: the last may be
  // taken before the download has told its end.
  keepOfflineOnceAllTaken() {
    const frames = Module['frames'];
    if (this.keptOffline || this.recordsTaken < frames.records.length) return;
    if (!frames.done) {
      frames.waiting.push(() => this.keepOfflineOnceAllTaken());
      return;
    }
    this.keptOffline = true;
    this.keepOffline();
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
