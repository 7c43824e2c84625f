// The namespace of the pane's own script world. The page's scripts live in another world:
// they neither see these functions nor the channel back to the program.
(() => {
  'use strict';
  if (globalThis.nobaruPage) return;
  const send = (message) => {
    try {
      window.webkit.messageHandlers.nobaru.postMessage(JSON.stringify(message));
    } catch (e) {
      // No channel (a page WebKit shows itself): nothing to tell.
    }
  };
  globalThis.nobaruPage = {
    send,
    // Runs `work`; a failure goes to the program as a message instead of breaking the page.
    guard(where, work) {
      try {
        return work();
      } catch (e) {
        send({kind: 'error', where, message: String(e && e.message ? e.message : e)});
        return undefined;
      }
    },
  };
})();
