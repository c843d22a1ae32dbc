// What the page says in place of the picture: the program's help and errors, and how
// it ended.
/* global SFPage, SFExit */

Object.assign(SFPage, {
  say(lines, kind) {
    if (document.readyState === 'loading') {
      // stopped before the page has been read
      document.addEventListener('DOMContentLoaded', () => this.say(lines, kind), {once: true});
      return;
    }
    const said = this.element('said');
    said.replaceChildren();
    said.className = kind;
    for (const line of lines) {
      const p = document.createElement(kind === 'information' ? 'pre' : 'p');
      p.textContent = line;
      said.append(p);
    }
    said.hidden = false;
  },

  tell(text, error) {
    if (error) {
      this.say(text.split('\n'), 'error');
    } else {
      this.say([text], 'information');
    }
  },

  // The last word, once the program has finished: where a bad option was said, how
  // options are given here; and that it ended, when it said nothing else.
  sayEnded(exitCode, told) {
    if (exitCode === SFExit.usage) {
      this.element('said').append(
        this.line(
          'On this page the options go in the address: ?scale=2&stereo=anaglyph; ?help lists them.',
        ),
      );
    } else if (!told) {
      this.say(['The viewer has ended. Reload the page to start it again.'], 'ended');
    }
  },

  line(text) {
    const p = document.createElement('p');
    p.textContent = text;
    return p;
  },
});
