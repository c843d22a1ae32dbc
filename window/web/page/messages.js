// What the page says in place of the picture: the program's help and errors, and how
// it ended.
/* global SFPage */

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

  // The last word, once the program has finished: that it ended, when it said nothing
  // else, with the way to start it again where the picture was.
  sayEnded(exitCode, told) {
    if (told) return;
    this.say(['The viewer has ended.'], 'ended');
    const again = document.createElement('button');
    again.type = 'button';
    again.textContent = 'Start again';
    again.addEventListener('click', () => location.reload());
    this.element('said').append(again);
    again.focus();
  },
});
