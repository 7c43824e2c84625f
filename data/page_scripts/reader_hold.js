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
  };
  root.setAttribute('data-nobaru-hold', '');
  hold.timer = setTimeout(() => hold.release(), 1500);
  globalThis.nobaruHold = hold;
})();
