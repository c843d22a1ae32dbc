// The canvas on the page, the pictures the program keeps for it, and the browser's JPEG
// decoder that makes the frames.
/* global SFPage, SFEvent, SFDecode */

// What the desktop calls 100%: a CSS pixel is a 96th of an inch.
const CSS_DPI = 96;
// What the canvas shows past the window's own size: the page's white.
const PAGE_BACKGROUND = 0xffffff;
// How many CSS pixels past the window's size are looked through for a size of whole
// device pixels, and the rounding that counts as whole.
const MOST_CSS_SPARE = 8;
const EPSILON = 1e-6;
// A canvas's pixels, and the heap's, as R, G, B, A bytes.
const BYTES_PER_PIXEL = 4;

Object.assign(SFPage, {
  canvas: null,
  // What the program draws on: the canvas's own offscreen surface where the browser
  // has one (index.html), else the canvas.
  surface: null,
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
    this.canvas = this.element('picture');
    this.surface = Module['surface'] || this.canvas;
    this.context = this.surface.getContext('2d', {alpha: false});
    this.element('stage').classList.remove('waiting');
    this.setSize(width, height, false);
    this.fill(background, 0, 0, width, height);
    this.canvas.hidden = false;
    this.openControls();
    this.listen();
    this.canvas.focus();
  },

  setSize(width, height, damaged = true) {
    this.pageSize = [width, height];
    // In full screen the canvas is the screen's size: an ask that comes late from the
    // last time the page was left waits for the way back.
    if (this.fullScreen) return;
    const canvas = this.canvas;
    const surface = this.surface;
    // Exactly one device pixel per canvas pixel, in a box of whole CSS pixels that is
    // also whole device pixels: the browser draws a canvas whose box ends inside a CSS
    // pixel a device pixel short, its pixels no longer whole blocks. The window's own
    // size is the top-left of that, the rest (less than a few CSS pixels) the page's
    // background.
    const ratio = this.pixelRatio();
    const [cssWidth, cssHeight] = [this.wholeCss(width, ratio), this.wholeCss(height, ratio)];
    const [backingWidth, backingHeight] = [
      Math.round(cssWidth * ratio),
      Math.round(cssHeight * ratio),
    ];
    // A new size clears the canvas and makes its pixels again: not when it has that
    // size already, as it has when the page opens at the default scale.
    const resized = surface.width !== backingWidth || surface.height !== backingHeight;
    if (resized) {
      surface.width = backingWidth;
      surface.height = backingHeight;
    }
    // Image1 as the page showed it is the picture only at the size the canvas began
    // with, one canvas pixel on each CSS pixel.
    if (resized || ratio !== 1) this.dropPoster();
    canvas.style.width = cssWidth + 'px';
    canvas.style.height = cssHeight + 'px';
    // A new size resets the context; frame pixels are blocks, never smoothed.
    this.context.imageSmoothingEnabled = false;
    this.fill(PAGE_BACKGROUND, width, 0, backingWidth - width, backingHeight);
    this.fill(PAGE_BACKGROUND, 0, height, width, backingHeight - height);
    this.relaidOut();
    if (damaged) this.events.push([SFEvent.damaged]);
  },

  // The fewest whole CSS pixels that hold `pixels` device pixels and are a whole number
  // of device pixels themselves (any number of them at a whole ratio; an even one at 1.5).
  wholeCss(pixels, ratio) {
    const least = Math.ceil(pixels / ratio - EPSILON);
    for (let css = least; css < least + MOST_CSS_SPARE; ++css) {
      if (Math.abs(css * ratio - Math.round(css * ratio)) < EPSILON) return css;
    }
    return least; // a ratio with no such size near: as near as it gets
  },

  // Also when the program ends before it opened the canvas (a refused address): no empty
  // box stays above what the page says.
  hideCanvas() {
    this.dropPoster();
    this.element('picture').hidden = true;
    const surface = this.surface || Module['surface'] || this.element('picture');
    surface.width = surface.height = 0;
  },

  // The page's own Image1 (index.html) gives way to the canvas: once the program's first
  // frame is on the screen, or as soon as the canvas is sized for another picture.
  dropPoster() {
    this.element('poster').hidden = true;
  },

  colour(rgb) {
    return '#' + (rgb & 0xffffff).toString(16).padStart(6, '0');
  },

  fill(rgb, x, y, width, height) {
    this.context.fillStyle = this.colour(rgb);
    this.context.fillRect(x, y, width, height);
  },

  // The browser's picture of the `size` bytes at `jpeg`, a frame's JPEG, when it is
  // `width` x `height`; else the SFDecode answer, with what the program says of it.
  async frameBitmap(jpeg, size, width, height, reason, reasonSize, sizeOut) {
    const bytes = HEAPU8.subarray(jpeg, jpeg + size); // the decoder's Blob copies them
    let bitmap;
    try {
      bitmap = await this.decodedPicture(bytes);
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
    return bitmap;
  },

  // The browser's JPEG decoder, as decode_browser.cpp asks for it: `width` x `height`
  // pixels, the frame's size, as R, G, B, A bytes at `out`.
  async decodeJpeg(jpeg, size, width, height, out, reason, reasonSize, sizeOut) {
    const bitmap = await this.frameBitmap(jpeg, size, width, height, reason, reasonSize, sizeOut);
    if (typeof bitmap === 'number') return bitmap;
    const canvas = new OffscreenCanvas(width, height);
    const context = canvas.getContext('2d', {willReadFrequently: true});
    context.drawImage(bitmap, 0, 0);
    bitmap.close();
    // The bytes as they come, R, G, B, A; the heap may have grown while the decoder
    // ran, so its view is taken only now.
    HEAPU8.set(context.getImageData(0, 0, width, height).data, out);
    return SFDecode.decoded;
  },

  // The same decoder's picture kept as it comes, as a picture of the program's, its
  // number at `pictureOut`: a frame shown just as its JPEG is needs none of its pixels
  // read back.
  async takeJpeg(jpeg, size, width, height, pictureOut, reason, reasonSize, sizeOut) {
    const bitmap = await this.frameBitmap(jpeg, size, width, height, reason, reasonSize, sizeOut);
    if (typeof bitmap === 'number') return bitmap;
    HEAP32[pictureOut >> 2] = this.keepPicture(bitmap);
    return SFDecode.decoded;
  },

  // Takes `width` x `height` pixels of R, G, B, A bytes at `rgba`.
  takePicture(rgba, width, height) {
    const bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * BYTES_PER_PIXEL);
    const picture = new OffscreenCanvas(width, height);
    picture
      .getContext('2d', {alpha: false})
      .putImageData(new ImageData(bytes, width, height), 0, 0);
    return this.keepPicture(picture);
  },

  keepPicture(picture) {
    const id = this.nextPicture++;
    this.pictures.set(id, picture);
    return id;
  },

  dropPicture(id) {
    const picture = this.pictures.get(id);
    if (!picture) return;
    // Its pixels go now, not at the next collection.
    if (picture instanceof ImageBitmap) picture.close();
    else picture.width = picture.height = 0;
    this.pictures.delete(id);
  },

  dropPictures() {
    for (const id of [...this.pictures.keys()]) this.dropPicture(id);
  },

  draw(id, x, y, scale) {
    const picture = this.pictures.get(id);
    // Dropped while it waited for its animation frame: the viewer has drawn, or will
    // present, what replaced it.
    if (!picture) return;
    this.context.drawImage(picture, x, y, picture.width * scale, picture.height * scale);
  },
});
