// The display's refreshes: a presented frame goes up in the next animation frame, and
// the program's waits for a refresh, or for the clock, are timers the end can cancel.
/* global SFPage, SFEvent */

// The period assumed until two refreshes have been seen.
const ASSUMED_REFRESH_MS = 1000 / 60;
// Two animation frames closer than this are not two refreshes of any display.
const SHORTEST_REFRESH_MS = 4;
// Refreshes seen within one and a half periods are one period apart, not two.
const ONE_PERIOD_APART = 1.5;
// The longest the first frame is waited for before the program goes on.
const MOST_SHOWN_WAIT_MS = 100;
// Frames this many refresh periods apart or more go up as they come (see present).
const PERIODS_APART_DRAWN_AT_ONCE = 3;

Object.assign(SFPage, {
  // The frame waiting for the next animation frame, the request made for it, whoever
  // waits to hear of it, and what the page knows of the display's refreshes.
  presented: null,
  refreshRequest: 0,
  refreshWaiter: null,
  lastRefresh: 0,
  refreshPeriod: ASSUMED_REFRESH_MS,
  quietRefresh: 0,
  lastPresent: -Infinity,
  timers: new Set(),

  // A frame goes up in the next animation frame, so at most one per display refresh,
  // and a hidden page draws nothing until it is shown again. A frame that comes several
  // refreshes after the one before (the start-up run's, 8 a second) is drawn at once
  // instead, on the canvas's offscreen surface, which shows it with no animation frame
  // of the page's: one wake-up of the page a frame rather than two, and no frame of the
  // page made. The next refresh is then reckoned by the clock, as when nothing is shown.
  present(id, x, y, scale) {
    // Placed for the canvas as the viewer last heard of it: not drawn when the canvas
    // has changed since (see relaidOut), and the viewer is yet to hear of it.
    const changed = this.events.some(e => e[0] === SFEvent.damaged || e[0] === SFEvent.resized);
    this.presented = changed ? null : [id, x, y, scale];
    if (this.refreshRequest || this.over) return;
    const now = performance.now();
    const apart = now - this.lastPresent;
    this.lastPresent = now;
    if (
      this.surface !== this.canvas &&
      !document.hidden &&
      apart >= PERIODS_APART_DRAWN_AT_ONCE * this.refreshPeriod
    ) {
      if (this.presented) this.draw(...this.presented);
      this.presented = null;
      this.askRefresh();
      return;
    }
    this.refreshRequest = requestAnimationFrame(time => {
      this.refreshRequest = 0;
      this.sawRefresh(time);
      if (this.presented) this.draw(...this.presented);
      this.presented = null;
      this.refreshCame();
    });
  },

  // A frame waiting for the next animation frame was placed for the canvas as it was:
  // it is not drawn. The viewer, told of the change, paints the whole canvas anew, that
  // frame included; the animation frame still comes, as the viewer waits for it.
  relaidOut() {
    this.presented = null;
  },

  // The refreshes seen so far tell when the next one comes: they are a whole number of
  // periods apart, and the shortest gap between two seen close together is the period.
  sawRefresh(time) {
    const gap = time - this.lastRefresh;
    if (gap > SHORTEST_REFRESH_MS && gap < this.refreshPeriod * ONE_PERIOD_APART) {
      this.refreshPeriod = gap;
    }
    this.lastRefresh = time;
  },

  // The next display refresh without a new frame: by the clock, from the refreshes seen,
  // since asking for an animation frame would make the browser produce one, and its
  // work is most of what a page at rest costs.
  askRefresh() {
    if (this.refreshRequest || this.over) return;
    const now = performance.now();
    const periods = Math.max(1, Math.ceil((now - this.lastRefresh) / this.refreshPeriod));
    this.quietRefresh = this.lastRefresh + periods * this.refreshPeriod;
  },

  refreshCame() {
    this.quietRefresh = 0;
    const waiter = this.refreshWaiter;
    this.refreshWaiter = null;
    if (waiter) waiter(1);
  },

  refreshPending() {
    return this.refreshRequest || this.quietRefresh > performance.now() ? 1 : 0;
  },

  // Resolves to 1 when the refresh came within `milliseconds`, or 0.
  awaitRefresh(milliseconds) {
    return new Promise(resolve => {
      const quiet = !this.refreshRequest;
      const wait = quiet
        ? Math.min(milliseconds, this.quietRefresh - performance.now())
        : milliseconds;
      const timer = this.after(wait, () => {
        this.refreshWaiter = null;
        if (quiet && performance.now() >= this.quietRefresh) {
          this.quietRefresh = 0;
          resolve(1);
        } else {
          resolve(0);
        }
      });
      this.refreshWaiter = came => {
        this.cancel(timer);
        resolve(came);
      };
    });
  },

  // Once the browser has made a frame of what the canvas holds now: the task after the
  // next animation frame's, in which the page's frame is painted and committed.
  awaitShown() {
    if (this.over) return Promise.resolve();
    // A hidden page makes no frames: not waited for long.
    return new Promise(resolve => {
      const timer = setTimeout(resolve, MOST_SHOWN_WAIT_MS);
      requestAnimationFrame(time => {
        this.sawRefresh(time);
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          clearTimeout(timer);
          this.dropPoster();
          resolve();
        };
        channel.port2.postMessage(null);
      });
    });
  },

  sleep(milliseconds) {
    return new Promise(resolve => this.after(milliseconds, resolve));
  },

  // A timer the end of the program can cancel.
  after(milliseconds, then) {
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      then();
    }, milliseconds);
    this.timers.add(timer);
    return timer;
  },

  cancel(timer) {
    clearTimeout(timer);
    this.timers.delete(timer);
  },

  stopRefreshes() {
    if (this.refreshRequest) cancelAnimationFrame(this.refreshRequest);
    for (const timer of this.timers) clearTimeout(timer);
    this.timers.clear();
    this.presented = null;
  },
});
