// Marks on the links of the local thread list. The marks arrive as data, never as code.
// Marking again replaces earlier marks: a list come back to from the history still
// carries the old ones.
(() => {
  'use strict';
  const page = globalThis.nobaruPage;
  page.on('List.MarkLinks', ({marks}, address) => {
    if (location.href !== address || !Array.isArray(marks)) return -1;
    const byAddress = new Map(marks.map((m) => [m[0], m]));
    if (!document.getElementById('nobaru-unread-style')) {
      const style = document.createElement('style');
      style.id = 'nobaru-unread-style';
      style.textContent =
        'a[data-nobaru-state]::after { content: attr(data-nobaru-mark); display: inline-block;' +
        ' margin-left: .35em; padding: 0 .3em; border-radius: .25em; font-size: 80%;' +
        ' font-weight: bold; color: #fff; }' +
        'a[data-nobaru-state="new"]::after { background: #d42020; }' +
        'a[data-nobaru-state="more"]::after { background: #e07000; }' +
        'a[data-nobaru-state="seen"]::after { content: none; }' +
        'a[data-nobaru-state="seen"], a[data-nobaru-state="seen"]:visited { color: #8c8c8c; }';
      (document.head || document.documentElement).appendChild(style);
    }
    let marked = 0;
    for (const a of document.querySelectorAll('a[href]')) {
      const m = byAddress.get(a.getAttribute('href'));
      if (m) {
        a.dataset.nobaruMark = m[1];
        a.dataset.nobaruState = m[2];
        ++marked;
      } else {
        delete a.dataset.nobaruMark;
        delete a.dataset.nobaruState;
      }
    }
    return marked;
  });
})();
