// The canvas on the page, the pictures the program keeps for it, and the browser's JPEG
// decoder that makes the frames.
/* global SFPage, SFEvent, SFDecode */

// What the desktop calls 100%: a CSS pixel is a 96th of an inch.
const CSS_DPI = 96;
// A canvas's pixels, and the heap's, as R, G, B, A bytes.
const BYTES_PER_PIXEL = 4;

Object.assign(SFPage, {
  canvas: null,
  context: null,
  pictures: new Map(),
  nextPicture: 1,
  // The canvas's size on the page, which full screen leaves to come back to.
  pageSize: [0, 0],

  // Device pixels per CSS pixel, as the page is shown now.
  pixelRatio() {
    return window.devicePixelRatio || 1;
  },

  dpi() {
    return CSS_DPI * this.pixelRatio();
  },

  open(title, width, height, background) {
    document.title = title;
    // The keys as the title lists them, after the program's name.
    this.element('keys').textContent = title.split(/ {2,}/).slice(1).join('    ');
    this.canvas = this.element('picture');
    this.context = this.canvas.getContext('2d', {alpha: false});
    this.setSize(width, height, false);
    this.fill(background, 0, 0, width, height);
    this.canvas.hidden = false;
    this.listen();
    this.canvas.focus();
  },

  setSize(width, height, damaged = true) {
    this.pageSize = [width, height];
    // In full screen the canvas is the screen's size: an ask that comes late from the
    // last time the page was left waits for the way back.
    if (this.fullScreen) return;
    const canvas = this.canvas;
    // A new size clears the canvas and makes its pixels again: not when it has that
    // size already, as it has when the page opens at the default scale.
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    // Exactly one device pixel per canvas pixel: the CSS size is the backing store's
    // divided by the ratio.
    const ratio = this.pixelRatio();
    canvas.style.width = width / ratio + 'px';
    canvas.style.height = height / ratio + 'px';
    // A new size resets the context; frame pixels are blocks, never smoothed.
    this.context.imageSmoothingEnabled = false;
    this.relaidOut();
    if (damaged) this.events.push([SFEvent.damaged]);
  },

  hideCanvas() {
    if (!this.canvas) return;
    this.canvas.hidden = true;
    this.canvas.width = this.canvas.height = 0;
  },

  colour(rgb) {
    return '#' + (rgb & 0xffffff).toString(16).padStart(6, '0');
  },

  fill(rgb, x, y, width, height) {
    this.context.fillStyle = this.colour(rgb);
    this.context.fillRect(x, y, width, height);
  },

  // The browser's JPEG decoder, as decode_browser.cpp asks for it: `width` x `height`
  // pixels, the frame's size, as R, G, B, A bytes at `out`. Colour management and
  // premultiplication are off: the pixels are the stream's own, as libjpeg-turbo gives
  // them on the desktop.
  async decodeJpeg(jpeg, size, width, height, out, reason, reasonSize, sizeOut) {
    const bytes = HEAPU8.subarray(jpeg, jpeg + size); // the Blob copies them
    let bitmap;
    try {
      bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/jpeg'}), {
        colorSpaceConversion: 'none',
        premultiplyAlpha: 'none',
      });
    } catch (error) {
      stringToUTF8(String((error && error.message) || error), reason, reasonSize);
      return SFDecode.unreadable;
    }
    if (bitmap.width !== width || bitmap.height !== height) {
      HEAP32[sizeOut >> 2] = bitmap.width;
      HEAP32[(sizeOut >> 2) + 1] = bitmap.height;
      bitmap.close();
      return SFDecode.otherSize;
    }
    const canvas = new OffscreenCanvas(width, height);
    const context = canvas.getContext('2d', {willReadFrequently: true});
    context.drawImage(bitmap, 0, 0);
    bitmap.close();
    // The bytes as they come, R, G, B, A; the heap may have grown while the decoder
    // ran, so its view is taken only now.
    HEAPU8.set(context.getImageData(0, 0, width, height).data, out);
    return SFDecode.decoded;
  },

  // Takes `width` x `height` pixels of R, G, B, A bytes at `rgba`.
  takePicture(rgba, width, height) {
    const bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * BYTES_PER_PIXEL);
    const picture = new OffscreenCanvas(width, height);
    picture
      .getContext('2d', {alpha: false})
      .putImageData(new ImageData(bytes, width, height), 0, 0);
    const id = this.nextPicture++;
    this.pictures.set(id, picture);
    return id;
  },

  dropPicture(id) {
    const picture = this.pictures.get(id);
    if (!picture) return;
    picture.width = picture.height = 0; // its pixels go now, not at the next collection
    this.pictures.delete(id);
  },

  dropPictures() {
    for (const id of [...this.pictures.keys()]) this.dropPicture(id);
  },

  draw(id, x, y, scale) {
    const picture = this.pictures.get(id);
    this.context.drawImage(picture, x, y, picture.width * scale, picture.height * scale);
  },
});
