// One line per thread over a list whose board answer has a line per comment. The lines
// arrive as data, decided by the program; the board's own lines stay in the page, hidden
// while ours show, and the switch at the top shows them again.
(() => {
  'use strict';
  const page = globalThis.nobaruPage;
  const kList = 'nobaru-list';
  const kStyle =
    'html[data-nobaru-view="threads"] body > :not(#nobaru-list) { display: none !important; }' +
    'html:not([data-nobaru-view="threads"]) #nobaru-lines { display: none; }' +
    '#nobaru-list { font-size: 14px; line-height: 1.5; margin: 0 0 .6em; }' +
    '#nobaru-view-bar { display: flex; align-items: center; gap: .8em; padding: .3em .5em;' +
    ' background: #eef3fb; border-bottom: 1px solid #b8c6dc; }' +
    '#nobaru-view-bar button { font: inherit; }' +
    '#nobaru-lines { list-style: none; margin: 0; padding: 0; }' +
    '#nobaru-lines li { display: flex; align-items: baseline; gap: .6em; padding: .25em .5em;' +
    ' border-bottom: 1px solid #e4e4e4; }' +
    '#nobaru-lines .nobaru-mark { flex: 0 0 3.2em; text-align: center; font-weight: bold;' +
    ' border-radius: .25em; color: #fff; }' +
    '#nobaru-lines li[data-state="new"] .nobaru-mark { background: #d42020; }' +
    '#nobaru-lines li[data-state="more"] .nobaru-mark { background: #e07000; }' +
    '#nobaru-lines li[data-state="seen"] a, #nobaru-lines li[data-state="seen"] a:visited' +
    ' { color: #8c8c8c; }' +
    '#nobaru-lines .nobaru-title { flex: 1 1 auto; }' +
    '#nobaru-lines .nobaru-figures { flex: 0 0 auto; color: #444; font-size: 90%;' +
    ' white-space: nowrap; }';

  const make = (tag, attributes, text) => {
    const element = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes || {})) element.setAttribute(name, value);
    if (text !== undefined) element.textContent = text;
    return element;
  };

  page.on('List.ThreadLines', ({data}, address) => {
    if (location.href !== address) return -1;
    if (!document.getElementById('nobaru-threads-style')) {
      const style = make('style', {id: 'nobaru-threads-style'}, kStyle);
      (document.head || document.documentElement).appendChild(style);
    }
    // Shown again (a list come back to from the history): the new data replaces the old.
    const old = document.getElementById(kList);
    if (old) old.remove();
    const body = document.body || document.documentElement;

    const list = make('div', {id: kList});
    const bar = make('div', {id: 'nobaru-view-bar'});
    const caption = make('span', {id: 'nobaru-view-caption'});
    const button = make('button', {id: 'nobaru-view-switch', type: 'button'});
    bar.append(caption, button);
    const lines = make('ol', {id: 'nobaru-lines'});
    for (const t of data.threads) {
      const line = make('li', {'data-state': t.state});
      line.append(make('span', {class: 'nobaru-mark'}, t.mark));
      const title = make('span', {class: 'nobaru-title'});
      title.append(make('a', {href: t.href}, t.title));
      line.append(title);
      let figures = '新着 ' + t.entries + ' 件・全 ' + t.count + ' 件';
      if (t.newest) figures += '・' + t.newest;
      line.append(make('span', {class: 'nobaru-figures'}, figures));
      lines.append(line);
    }
    list.append(bar, lines);
    body.insertBefore(list, body.firstChild);

    const show = (byThread) => {
      if (byThread) document.documentElement.dataset.nobaruView = 'threads';
      else delete document.documentElement.dataset.nobaruView;
      caption.textContent = byThread
        ? 'スレッドごとの表示（' + data.threads.length + ' スレッド・書き込み ' + data.entries + ' 件）'
        : '掲示板の表示（書き込みごと）';
      button.textContent = byThread ? '掲示板の表示にする' : 'スレッドごとの表示にする';
    };
    button.addEventListener('click', () => {
      const byThread = document.documentElement.dataset.nobaruView !== 'threads';
      show(byThread);
      page.send('List.View', {byThread});
    });
    show(data.byThread);
    return data.threads.length;
  });
})();
