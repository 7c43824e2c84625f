// The namespace of the pane's own script world. The page's scripts live in another world:
// they neither see these functions nor the channel back to the program. Messages each way
// are typed, "Area.What" (src/reader/page_protocol.h names them all).
(() => {
  'use strict';
  if (globalThis.nobaruPage) return;
  const post = (message) => {
    try {
      window.webkit.messageHandlers.nobaru.postMessage(JSON.stringify(message));
    } catch (e) {
      // No channel (a page WebKit shows itself): nothing to tell.
    }
  };
  const functions = new Map();
  const page = {
    // Sends message `type` with `fields` to the program.
    send(type, fields) {
      post(Object.assign({type}, fields));
    },
    // Runs `work`; a failure goes to the program as a message instead of breaking the page.
    guard(where, work) {
      try {
        return work();
      } catch (e) {
        post({type: 'Page.Error', where, message: String(e && e.message ? e.message : e)});
        return undefined;
      }
    },
    // Makes `fn(fields, address)` the page function the program calls as `name`.
    on(name, fn) {
      functions.set(name, fn);
    },
    call(name, fields, address) {
      const fn = functions.get(name);
      if (!fn) throw new Error('no page function ' + name);
      return page.guard(name, () => fn(fields, address));
    },
  };
  globalThis.nobaruPage = page;

  // The page's links, absolute (a board's answer to a post names the thread); the first
  // thousand, which an answer never passes.
  page.on('Page.CollectLinks', (_, address) => {
    if (location.href !== address) return;
    const links = [];
    for (const a of document.links) {
      if (links.length >= 1000) break;
      if (a.href) links.push(a.href);
    }
    page.send('Page.Links', {url: location.href, links});
  });
})();
