// The main pane shows a page only once the reader's script has put it where the reader
// left off, so that the first frame seen of a thread stands at its first unread comment.
// Any page shows after a moment at the latest. Runs at the document's start.
(() => {
  'use strict';
  const root = document.documentElement;
  if (!root || globalThis.nobaruHold) return;
  const hold = {
    held: true,
    release() {
      if (!hold.held) return;
      hold.held = false;
      clearTimeout(hold.timer);
      root.removeAttribute('data-nobaru-hold');
    },
    // A thread page opened afresh is not laid out at all until the reader has placed it:
    // laid out once, with the reader's marks, instead of once bare and once more with them.
    // Back, forward, a reload and a "#place" keep the layout the browser restores a place in.
    whole() {
      if (!hold.held) return;
      const entry = performance.getEntriesByType('navigation')[0];
      if (entry && entry.type === 'navigate' && !location.hash) root.setAttribute('data-nobaru-hold', 'whole');
    },
  };
  root.setAttribute('data-nobaru-hold', '');
  hold.timer = setTimeout(() => hold.release(), 1500);
  globalThis.nobaruHold = hold;
})();
