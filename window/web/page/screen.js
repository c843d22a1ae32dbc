// The canvas alone on the screen, through the Fullscreen API, and the screen's density.
/* global SFPage, SFEvent */

Object.assign(SFPage, {
  // Full screen: as the viewer last asked, as last asked of the browser, what an ask on
  // its way is for (null when none is), and what the viewer last heard.
  fullScreenWanted: false,
  fullScreenAsked: false,
  fullScreenPending: null,
  fullScreen: false,
  // The device pixel ratio the density is watched from.
  ratio: 1,
  densityQuery: null,
  // The room last measured for the viewer, in device pixels.
  lastRoom: null,

  setFullScreen(on) {
    this.fullScreenWanted = on;
    this.settleFullScreen();
  },

  // The browser enters and leaves full screen one step at a time, each a promise: an ask
  // made while one is on its way waits for it, and only the last one wanted is made.
  // Entering is asked for by a key press a moment ago, which is what lets a page take
  // the screen; a refusal (an embedding frame that does not allow it, say) leaves the
  // page as it was, and the viewer starts from there again.
  settleFullScreen() {
    if (this.over || this.fullScreenPending !== null) return;
    const on = this.fullScreenWanted;
    if (on === (document.fullscreenElement === this.canvas)) return;
    this.fullScreenPending = on;
    this.fullScreenAsked = on;
    const done = () => {
      this.fullScreenPending = null;
      this.settleFullScreen();
    };
    const refused = () => {
      this.fullScreenAsked = document.fullscreenElement === this.canvas;
      if (this.fullScreenWanted === on) this.setBySystem(!on);
      done();
    };
    if (on) {
      this.canvas.requestFullscreen({navigationUI: 'hide'}).then(done, refused);
    } else {
      document.exitFullscreen().then(done, refused);
    }
  },

  // The browser's own choice, which the viewer's next ask starts from.
  setBySystem(on) {
    this.fullScreenWanted = on;
    this.events.push([SFEvent.fullScreenSetBySystem, on ? 1 : 0]);
  },

  // In or out, however it happened: by the viewer's key, or by the browser (its Escape
  // key, its own controls) when it is not what was last asked of it.
  fullScreenChanged() {
    if (this.over) return;
    const full = document.fullscreenElement === this.canvas;
    if (full === this.fullScreen) return;
    this.fullScreen = full;
    if (this.fullScreenPending === null && full !== this.fullScreenAsked) {
      this.fullScreenAsked = full;
      this.setBySystem(full);
    }
    if (full) {
      this.fillScreen(true);
    } else {
      // Back on the page at the canvas's own size, which the viewer then need not ask.
      this.setSize(...this.pageSize, false);
      this.events.push([SFEvent.resized, ...this.pageSize, 0]);
    }
    this.settleFullScreen();
  },

  // The browser stretches the canvas over the whole screen; its backing store becomes
  // the screen's device pixels, so that the viewer draws them one for one.
  // `entered`: the viewer hears of it even when the screen is the canvas's own size.
  fillScreen(entered) {
    const box = this.canvas.getBoundingClientRect();
    const ratio = this.pixelRatio();
    const width = Math.round(box.width * ratio);
    const height = Math.round(box.height * ratio);
    if (width === this.surface.width && height === this.surface.height && !entered) return;
    this.surface.width = width;
    this.surface.height = height;
    this.context.imageSmoothingEnabled = false;
    this.relaidOut();
    this.events.push([SFEvent.resized, width, height, 1]);
  },

  // The program is over: the page gives the screen back.
  leaveFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  },

  resized() {
    if (this.over) return;
    if (this.fullScreen) this.fillScreen(false);
    this.densityChanged();
  },

  // What the picture has beside the page's own controls, in device pixels: the page's
  // width, and its height less what goes above and below the picture where they are
  // over each other (upright), or less the column beside it (turned sideways); less the
  // page's padding and the focus ring's margin either way. The layout of everything
  // but the picture does not depend on the picture's size, so the room is the same
  // whatever size the canvas has now; the controls have their place before they are
  // shown (index.html), as the viewer asks before it opens.
  room() {
    const page = this.element('page');
    const style = getComputedStyle(page);
    const px = name => parseFloat(style[name]) || 0;
    const canvasStyle = getComputedStyle(this.element('picture'));
    const margin = parseFloat(canvasStyle.marginLeft) + parseFloat(canvasStyle.marginRight);
    let width = document.documentElement.clientWidth - px('paddingLeft') - px('paddingRight');
    let height = document.documentElement.clientHeight - px('paddingTop') - px('paddingBottom');
    if (matchMedia('(orientation: landscape)').matches) {
      width -= this.element('heading').offsetWidth + px('columnGap');
    } else {
      height -=
        this.element('heading').offsetHeight +
        this.element('controls').offsetHeight +
        2 * px('rowGap');
    }
    // Less the canvas's spare beyond the window, up to a CSS pixel at the usual ratios.
    const ratio = this.pixelRatio();
    this.lastRoom = [
      Math.max(0, Math.floor((width - margin - 1) * ratio)),
      Math.max(0, Math.floor((height - margin - 1) * ratio)),
    ];
    return this.lastRoom;
  },

  // The window resized, zoomed or turned: the viewer hears of it when the picture's
  // room is another, and asks for the room again.
  roomChanged() {
    if (this.over || !this.lastRoom) return false;
    const [width, height] = this.lastRoom;
    const [newWidth, newHeight] = this.room();
    return newWidth !== width || newHeight !== height;
  },

  // The page moved to a screen of another density, or was zoomed: a media query on the
  // ratio tells of the one, a resize of the other.
  watchDensity() {
    this.ratio = this.pixelRatio();
    // Kept: a query no longer referenced is collected, and tells of no change.
    this.densityQuery = matchMedia('(resolution: ' + this.ratio + 'dppx)');
    this.densityQuery.addEventListener('change', () => this.densityChanged(), {once: true});
  },

  densityChanged() {
    if (this.over) return;
    const ratio = this.pixelRatio();
    if (ratio === this.ratio && !this.roomChanged()) return;
    this.events.push([SFEvent.densityChanged, this.dpi()]);
    if (ratio !== this.ratio) this.watchDensity();
  },
});
