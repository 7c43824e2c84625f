// The reader's side of a thread page: finds the comments by their label "投稿番号 N" and
// applies what the program decided (where to open, new marks, popups for ">>n", hidden
// comments). It decides nothing itself. Page text is only ever moved or cloned as nodes or
// set as textContent, never parsed as HTML.
(() => {
  'use strict';
  const page = globalThis.nobaruPage;
  if (!page || page.reader) return;

  // Nodes of our own (marks, captions, popups): the finder skips them.
  const UI = 'data-nobaru-ui';
  const LABEL = /^[\s\u3000]*投稿番号[ \u3000]?([0-9０-９]+)/;
  // Elements that begin and end a line, as a browser lays them out. A table cell is a
  // line of its own, so a label in the first cell does not run into the comment beside it.
  const BLOCK = new Set([
    'ADDRESS', 'ARTICLE', 'ASIDE', 'BLOCKQUOTE', 'BR', 'CAPTION', 'CENTER', 'DD', 'DIV', 'DL',
    'DT', 'FIELDSET', 'FIGCAPTION', 'FIGURE', 'FOOTER', 'FORM', 'H1', 'H2', 'H3', 'H4', 'H5',
    'H6', 'HEADER', 'HR', 'LI', 'MAIN', 'NAV', 'OL', 'P', 'PRE', 'SECTION', 'TABLE', 'TBODY',
    'TD', 'TFOOT', 'TH', 'THEAD', 'TR', 'UL',
  ]);
  const SKIP = new Set([
    'SCRIPT', 'STYLE', 'NOSCRIPT', 'TEMPLATE', 'TEXTAREA', 'SELECT', 'OPTION', 'HEAD', 'TITLE',
    'IFRAME', 'OBJECT', 'EMBED',
  ]);
  const CLOSE_DELAY_MS = 350;

  // What the finder found in this document, kept for applying decisions to it.
  const state = {
    collected: false,
    comments: new Map(),  // no -> {no, labelLine, bodyNodes, start, end, stopAt}
    order: [],            // comment numbers in document order
    anchorsDone: false,
    newNumbers: [],
    opened: new Set(),    // hidden comments the reader opened by a click
    popups: [],           // open popups, outermost first
    closeTimer: 0,
  };

  const digit = (c) => {
    const code = c.charCodeAt(0);
    return code >= 0xff10 && code <= 0xff19 ? String.fromCharCode(code - 0xff10 + 48) : c;
  };
  const numberOf = (digits) => parseInt(Array.from(digits, digit).join(''), 10);
  const blank = (text) => /^[\s\u3000]*$/.test(text);

  // The document's text in lines, each with its text nodes, and where a form or a rule
  // begins (a line index).
  function Lines(root) {
    const lines = [];
    const rules = [];
    const forms = [];
    let line = null;
    const walk = (node) => {
      for (let n = node.firstChild; n; n = n.nextSibling) {
        if (n.nodeType === Node.TEXT_NODE) {
          if (!line) {
            line = {nodes: [], text: ''};
            lines.push(line);
          }
          line.nodes.push(n);
          line.text += n.data;
        } else if (n.nodeType === Node.ELEMENT_NODE) {
          if (SKIP.has(n.tagName) || n.hasAttribute(UI)) continue;
          const block = BLOCK.has(n.tagName);
          if (block) line = null;
          if (n.tagName === 'HR') rules.push(lines.length);
          if (n.tagName === 'FORM' || n.tagName === 'INPUT') forms.push(lines.length);
          walk(n);
          if (block) line = null;
        }
      }
    };
    walk(root);
    return {lines, rules, forms};
  }

  // Where a label sits in the tree; labels of one page share it, a line in a comment that
  // happens to begin with "投稿番号" seldom does.
  function Shape(node) {
    const parts = [];
    for (let n = node.parentNode; n && n !== document.body; n = n.parentNode) {
      let part = n.tagName;
      if (part === 'TD' || part === 'TH') {
        let i = 0;
        for (let s = n.previousElementSibling; s; s = s.previousElementSibling) ++i;
        part += i;
      }
      parts.push(part);
    }
    return parts.join('<');
  }

  function CommonAncestor(nodes) {
    if (nodes.length === 0) return null;
    let common = nodes[0].parentNode;
    for (const n of nodes) {
      while (common && !common.contains(n)) common = common.parentNode;
    }
    return common;
  }

  // The outermost node that begins with `node`, below `limit`.
  function Lift(node, limit) {
    let n = node;
    while (n.parentNode && n.parentNode !== limit && n.parentNode !== document.body) {
      let first = true;
      for (let s = n.previousSibling; s; s = s.previousSibling) {
        if (s.nodeType === Node.COMMENT_NODE) continue;
        if (s.nodeType === Node.TEXT_NODE && blank(s.data)) continue;
        if (s.nodeType === Node.ELEMENT_NODE && s.hasAttribute(UI)) continue;
        first = false;
        break;
      }
      if (!first) break;
      n = n.parentNode;
    }
    return n;
  }

  // The largest nodes from `start` up to `end` (not included), or up to the end of
  // `stopAt` when there is no end.
  function Extent(start, end, stopAt) {
    const out = [];
    let n = start;
    while (n && n !== end) {
      if (end && n.contains(end)) {
        n = n.firstChild;
        continue;
      }
      out.push(n);
      while (n && !n.nextSibling) {
        n = n.parentNode;
        if (!n || n === stopAt || n === document.body) return out;
      }
      n = n && n.nextSibling;
    }
    return out;
  }

  function Collect() {
    const {lines, rules, forms} = Lines(document.body);
    let labels = [];
    lines.forEach((line, index) => {
      const m = LABEL.exec(line.text);
      if (m) labels.push({index, no: numberOf(m[1]), shape: Shape(line.nodes[0])});
    });
    // The shape most labels have, then each number once.
    const counts = new Map();
    for (const l of labels) counts.set(l.shape, (counts.get(l.shape) || 0) + 1);
    let best = null;
    for (const l of labels) if (!best || counts.get(l.shape) > counts.get(best)) best = l.shape;
    const seen = new Set();
    labels = labels.filter((l) => {
      if (l.shape !== best || seen.has(l.no) || !(l.no > 0)) return false;
      seen.add(l.no);
      return true;
    });

    const common = labels.length > 1 ? CommonAncestor(labels.map((l) => lines[l.index].nodes[0])) : null;
    const found = [];
    state.comments.clear();
    state.order = [];
    labels.forEach((label, i) => {
      const next = labels[i + 1];
      let endLine;
      let endNode = null;
      if (next) {
        endLine = next.index;
        endNode = Lift(lines[next.index].nodes[0], common);
      } else {
        // The last comment runs to the end of the comments: to the end of what holds the
        // labels, and not into a form, nor past a rule when rules part the comments.
        const previous = labels[i - 1];
        const ruled = previous && rules.some((r) => r > previous.index && r <= label.index);
        const stops = forms.concat(ruled ? rules : []).filter((s) => s > label.index);
        endLine = stops.length ? Math.min(...stops) : lines.length;
        if (common) {
          let inside = label.index + 1;
          while (inside < endLine && common.contains(lines[inside].nodes[0])) ++inside;
          endLine = inside;
        }
        endNode = StopNode(endLine, lines, ruled);
      }
      const labelLine = lines[label.index];
      const bodyNodes = [];
      for (let l = label.index + 1; l < endLine; ++l) bodyNodes.push(...lines[l].nodes);
      const start = Lift(labelLine.nodes[0], common);
      const comment = {
        no: label.no, labelLine, bodyNodes, start, end: endNode, stopAt: common,
        text: bodyNodes.map((n) => n.data).join(''),
      };
      state.comments.set(label.no, comment);
      state.order.push(label.no);
      found.push({no: label.no, label: labelLine.text.trim(), text: comment.text});
    });
    state.collected = true;
    return found;
  }

  // The node the last comment stops before: the form or rule that ends it, or the first
  // node of the line past its end.
  function StopNode(endLine, lines, ruled) {
    if (endLine >= lines.length) return null;
    let n = lines[endLine].nodes[0];
    for (let p = n; p && p !== document.body; p = p.parentNode) {
      for (let s = p.previousSibling; s; s = s.previousSibling) {
        if (s.nodeType !== Node.ELEMENT_NODE) continue;
        if (s.tagName === 'FORM' || (ruled && s.tagName === 'HR')) return s;
        if (s.querySelector && s.querySelector(ruled ? 'form, hr' : 'form')) return null;
        break;
      }
    }
    return Lift(n, null);
  }

  function NodesOf(comment) {
    return Extent(comment.start, comment.end, comment.stopAt);
  }

  function Ui(tag, attrs, text) {
    const e = document.createElement(tag);
    e.setAttribute(UI, '');
    for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, v);
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // ---- marks -------------------------------------------------------------------------
  function ClearMarks(kind) {
    for (const e of document.querySelectorAll('[data-nobaru-mark="' + kind + '"]')) e.remove();
  }

  function Mark(comment, kind, text) {
    const first = comment.labelLine.nodes[0];
    const badge = Ui('span', {'data-nobaru-mark': kind, 'data-nobaru-no': String(comment.no)}, text);
    first.parentNode.insertBefore(badge, first);
  }

  // ---- anchors and replies -----------------------------------------------------------
  function WrapAnchors(comment, spans) {
    const nodes = comment.bodyNodes;
    const starts = [];
    let at = 0;
    for (const n of nodes) {
      starts.push(at);
      at += n.data.length;
    }
    // From the last span back, so that splitting a node keeps earlier offsets valid.
    const sorted = spans.slice().sort((a, b) => b.start - a.start);
    for (const span of sorted) {
      if (!(span.start >= 0 && span.end > span.start && span.end <= at)) continue;
      for (let i = nodes.length - 1; i >= 0; --i) {
        const from = Math.max(span.start, starts[i]);
        const to = Math.min(span.end, starts[i] + nodes[i].data.length);
        if (from >= to) continue;
        const node = nodes[i];
        if (!node.parentNode || node.data.length < to - starts[i]) continue;  // changed since
        const range = document.createRange();
        range.setStart(node, from - starts[i]);
        range.setEnd(node, to - starts[i]);
        const wrap = document.createElement('span');
        wrap.setAttribute('data-nobaru-anchor', span.targets.join(','));
        range.surroundContents(wrap);
      }
    }
  }

  function ShowReplyCounts(replies) {
    for (const e of document.querySelectorAll('[data-nobaru-replies]')) e.remove();
    for (const [no, from] of Object.entries(replies || {})) {
      const comment = state.comments.get(Number(no));
      if (!comment || !from.length) continue;
      const line = comment.labelLine.nodes;
      const last = line[line.length - 1];
      const badge = Ui('span', {'data-nobaru-replies': from.join(','), 'role': 'button',
                                'aria-label': '返信 ' + from.length + ' 件を見る'},
                       '返信 ' + from.length);
      last.parentNode.insertBefore(badge, last.nextSibling);
    }
  }

  // ---- hidden comments ---------------------------------------------------------------
  function Unfold(no) {
    for (const e of document.querySelectorAll('[data-nobaru-folded="' + no + '"]')) {
      e.removeAttribute('data-nobaru-folded');
    }
    for (const e of document.querySelectorAll('[data-nobaru-caption="' + no + '"]')) e.remove();
  }

  function CaptionFor(first, no, why) {
    const parent = first.parentNode;
    const tag = parent && parent.tagName;
    let caption;
    if (tag === 'TBODY' || tag === 'TABLE' || tag === 'THEAD' || tag === 'TFOOT') {
      caption = Ui('tr', {'data-nobaru-caption': String(no)});
      const cell = Ui('td', {colspan: '100'});
      caption.appendChild(cell);
      cell.appendChild(Ui('span', {}, why));
    } else {
      caption = Ui(tag === 'UL' || tag === 'OL' ? 'li' : 'div', {'data-nobaru-caption': String(no)}, why);
    }
    caption.setAttribute('role', 'button');
    caption.setAttribute('tabindex', '0');
    caption.setAttribute('aria-label', why + '（クリックで表示）');
    caption.title = 'クリックで表示';
    return caption;
  }

  function Fold(comment, why) {
    const nodes = NodesOf(comment);
    if (!nodes.length) return;
    const no = String(comment.no);
    const caption = CaptionFor(nodes[0], comment.no, why);
    nodes[0].parentNode.insertBefore(caption, nodes[0]);
    for (const n of nodes) {
      if (n.nodeType === Node.ELEMENT_NODE) {
        n.setAttribute('data-nobaru-folded', no);
      } else if (n.nodeType === Node.TEXT_NODE && !blank(n.data)) {
        const wrap = document.createElement('span');
        n.parentNode.insertBefore(wrap, n);
        wrap.appendChild(n);
        wrap.setAttribute('data-nobaru-folded', no);
      }
    }
  }

  function ApplyHidden(hidden) {
    const wanted = new Map((hidden || []).map((h) => [h.no, h.why]));
    for (const e of document.querySelectorAll('[data-nobaru-caption]')) {
      const no = Number(e.getAttribute('data-nobaru-caption'));
      if (!wanted.has(no)) Unfold(no);
    }
    for (const [no, why] of wanted) {
      const comment = state.comments.get(no);
      if (!comment || state.opened.has(no)) continue;
      if (document.querySelector('[data-nobaru-caption="' + no + '"]')) continue;
      Fold(comment, String(why));
    }
  }

  // ---- popups ------------------------------------------------------------------------
  const DROP = new Set(['SCRIPT', 'IFRAME', 'OBJECT', 'EMBED', 'FORM', 'STYLE', 'LINK', 'META']);

  // A copy of page nodes that can do nothing: no scripts, handlers, ids or forms.
  function Clean(node) {
    const copy = node.cloneNode(true);
    if (copy.nodeType !== Node.ELEMENT_NODE) return copy;
    const all = [copy, ...copy.querySelectorAll('*')];
    for (const e of all) {
      if (DROP.has(e.tagName) || e.hasAttribute('data-nobaru-caption') ||
          e.hasAttribute('data-nobaru-replies')) {
        if (e !== copy) e.remove();
        continue;
      }
      for (const a of Array.from(e.attributes)) {
        const name = a.name.toLowerCase();
        if (name.startsWith('on') || name === 'id' || name === 'name' ||
            /^\s*javascript:/i.test(a.value)) {
          e.removeAttribute(a.name);
        }
      }
    }
    return DROP.has(copy.tagName) ? document.createTextNode('') : copy;
  }

  function CommentCopy(comment) {
    const nodes = NodesOf(comment).filter(
        (n) => !(n.nodeType === Node.ELEMENT_NODE && n.hasAttribute('data-nobaru-caption')));
    // What only parts it from the next comment (a rule, an empty anchor) stays out.
    const parting = (n) => n.nodeType === Node.TEXT_NODE ? blank(n.data) :
        n.nodeType !== Node.ELEMENT_NODE || n.tagName === 'HR' ||
        (blank(n.textContent) && !n.querySelector('img'));
    while (nodes.length > 1 && parting(nodes[nodes.length - 1])) nodes.pop();
    const item = Ui('div', {'data-nobaru-item': String(comment.no)});
    let holder = item;
    const first = nodes.find((n) => n.nodeType === Node.ELEMENT_NODE);
    if (first && /^(TR|TBODY|THEAD)$/.test(first.tagName)) {
      holder = document.createElement('table');
      item.appendChild(holder);
    } else if (first && first.tagName === 'TD') {
      const table = document.createElement('table');
      holder = document.createElement('tr');
      table.appendChild(holder);
      item.appendChild(table);
    } else if (first && first.tagName === 'LI') {
      holder = document.createElement('ul');
      item.appendChild(holder);
    }
    for (const n of nodes) holder.appendChild(Clean(n));
    return item;
  }

  // Under the anchor (above it when there is no room below), inside the view.
  function Popup(numbers, anchor, level) {
    CloseFrom(level);
    const box = Ui('div', {'data-nobaru-popup': String(level), role: 'tooltip'});
    for (const no of numbers) {
      const comment = state.comments.get(no);
      const caption = document.querySelector('[data-nobaru-caption="' + no + '"]');
      if (caption) {
        // Hidden stays hidden in a popup too.
        box.appendChild(Ui('div', {'data-nobaru-item': String(no), 'data-nobaru-missing': ''},
                           '投稿番号 ' + no + '　' + caption.textContent));
      } else if (comment) {
        box.appendChild(CommentCopy(comment));
      } else {
        box.appendChild(Ui('div', {'data-nobaru-item': String(no), 'data-nobaru-missing': ''},
                           '投稿番号 ' + no + ' はこのページにありません'));
      }
    }
    document.body.appendChild(box);
    const r = anchor.getBoundingClientRect();
    const width = document.documentElement.clientWidth;
    const height = document.documentElement.clientHeight;
    const left = Math.max(4, Math.min(r.left, width - box.offsetWidth - 8));
    let top = r.bottom + 2;
    if (top + box.offsetHeight > height && r.top - box.offsetHeight - 2 >= 0) {
      top = r.top - box.offsetHeight - 2;
    }
    box.style.left = (left + window.scrollX) + 'px';
    box.style.top = (top + window.scrollY) + 'px';
    state.popups.push(box);
    return box;
  }

  function CloseFrom(level) {
    while (state.popups.length > level) state.popups.pop().remove();
  }

  function LevelOf(node) {
    const box = node && node.closest && node.closest('[data-nobaru-popup]');
    return box ? Number(box.getAttribute('data-nobaru-popup')) + 1 : 0;
  }

  function OnOver(event) {
    page.guard('popup', () => {
      const target = event.target;
      if (!target || !target.closest) return;
      const level = LevelOf(target);
      clearTimeout(state.closeTimer);
      const anchor = target.closest('[data-nobaru-anchor], [data-nobaru-replies]');
      if (anchor) {
        const list = anchor.getAttribute('data-nobaru-anchor') ?? anchor.getAttribute('data-nobaru-replies');
        const numbers = list.split(',').map(Number).filter((n) => n > 0);
        const open = state.popups[level];
        if (open && open.nobaruFor === anchor) return;
        const box = Popup(numbers, anchor, level);
        box.nobaruFor = anchor;
        return;
      }
      // Outside any anchor: popups deeper than where the pointer is close after a while.
      if (state.popups.length > level) {
        state.closeTimer = setTimeout(() => CloseFrom(level), CLOSE_DELAY_MS);
      }
    });
  }

  function ScrollToComment(no) {
    const comment = state.comments.get(no);
    if (!comment) return false;
    window.scrollTo(window.scrollX, Math.max(0, TopOf(no) - 4));
    return true;
  }

  function OnClick(event) {
    page.guard('click', () => {
      const target = event.target;
      if (!target || !target.closest) return;
      const caption = target.closest('[data-nobaru-caption]');
      if (caption) {
        const no = Number(caption.getAttribute('data-nobaru-caption'));
        state.opened.add(no);
        Unfold(no);
        event.preventDefault();
        return;
      }
      const anchor = target.closest('[data-nobaru-anchor]');
      if (!anchor) return;
      const first = Number(anchor.getAttribute('data-nobaru-anchor').split(',')[0]);
      if (!state.comments.has(first)) return;  // a link of the page's own goes where it goes
      event.preventDefault();
      CloseFrom(0);
      ScrollToComment(first);
    });
  }

  function OnKey(event) {
    page.guard('key', () => {
      if (event.ctrlKey || event.altKey || event.metaKey || event.defaultPrevented) return;
      const t = event.target;
      if (t && (t.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(t.tagName))) return;
      if (event.key === 'Enter' && t && t.hasAttribute && t.hasAttribute('data-nobaru-caption')) {
        t.click();
        return;
      }
      if (event.key !== 'n' && event.key !== 'p') return;
      if (!state.newNumbers.length) return;
      event.preventDefault();
      JumpNew(event.key === 'n' ? 1 : -1);
    });
  }

  function TopOf(no) {
    const comment = state.comments.get(no);
    const caption = document.querySelector('[data-nobaru-caption="' + no + '"]');
    const range = document.createRange();
    if (caption) range.selectNode(caption);
    else range.selectNodeContents(comment.labelLine.nodes[0]);
    return range.getBoundingClientRect().top + window.scrollY;
  }

  // The next (or previous) new comment below (above) the top of the view.
  function JumpNew(direction) {
    const here = window.scrollY + 8;
    const list = state.newNumbers.filter((no) => state.comments.has(no));
    let target = null;
    if (direction > 0) target = list.find((no) => TopOf(no) > here);
    else target = list.slice().reverse().find((no) => TopOf(no) < here - 8);
    if (target === undefined || target === null) {
      page.send({kind: 'jump', found: false, direction});
      return;
    }
    ScrollToComment(target);
    page.send({kind: 'jump', found: true, direction, no: target,
               index: list.indexOf(target) + 1, count: list.length});
  }

  let listening = false;
  function Listen() {
    if (listening) return;
    listening = true;
    document.addEventListener('mouseover', OnOver, true);
    document.addEventListener('click', OnClick, true);
    document.addEventListener('keydown', OnKey, true);
  }

  // ---- the functions the program calls -----------------------------------------------
  page.reader = true;

  // The comments of the page in view, once per document; a document come back to from the
  // history says so (it is shown as the reader left it).
  page.comments = (_, address) => page.guard('comments', () => {
    if (location.href !== address) return;
    const t0 = performance.now();
    const again = state.collected;
    const found = again ? state.order.map((no) => {
      const c = state.comments.get(no);
      return {no, label: c.labelLine.text.trim(), text: c.text};
    }) : Collect();
    const nav = (performance.getEntriesByType('navigation')[0] || {}).type || '';
    page.send({kind: 'comments', url: location.href, again, navigation: nav,
               fragment: location.hash !== '', ms: performance.now() - t0, comments: found});
  });

  // Applies decisions: {decisions, jump, marks, openAt}.
  page.apply = (args, address) => page.guard('apply', () => {
    if (location.href !== address || !state.collected) return;
    const t0 = performance.now();
    const d = args.decisions || {};
    Listen();
    // What moves comments up or down comes first, then the page goes where the reader left
    // off; the marks follow once that is on the screen.
    if (d.hidden) ApplyHidden(d.hidden);
    if (args.marks) state.newNumbers = (d.new || []).slice();
    let top = null;
    if (args.jump) {
      const no = args.openAt || (d.open && d.open.mode !== 'top' ? d.open.no : 0);
      if (no && state.comments.has(no)) {
        ScrollToComment(no);
        top = no;
      }
    }
    page.send({kind: 'applied', url: location.href, top, ms: performance.now() - t0});
    const at = window.scrollY;
    setTimeout(() => page.guard('apply', () => {
      if (!state.anchorsDone && d.anchors) {
        state.anchorsDone = true;
        for (const a of d.anchors) {
          const comment = state.comments.get(a.no);
          if (comment) WrapAnchors(comment, a.spans || []);
        }
      }
      if (d.replies) ShowReplyCounts(d.replies);
      if (args.marks) {
        ClearMarks('new');
        for (const no of state.newNumbers) {
          const comment = state.comments.get(no);
          if (comment) Mark(comment, 'new', '新着');
        }
      }
      if (d.own) {
        ClearMarks('own');
        for (const no of d.own) {
          const comment = state.comments.get(no);
          if (comment) Mark(comment, 'own', '自分');
        }
      }
      // A mark that wrapped a line above must not move the comment opened at, unless the
      // reader has moved meanwhile.
      if (top !== null && window.scrollY === at) ScrollToComment(top);
    }), 0);
  });

  // The text the reader has selected, for the program to hide.
  page.selection = (_, address) => page.guard('selection', () => {
    if (location.href !== address) return;
    const text = String(window.getSelection() || '');
    page.send({kind: 'selection', url: location.href, text});
  });

  // The addresses of the page's links, absolute (a board's answer names the thread).
  page.links = (_, address) => page.guard('links', () => {
    if (location.href !== address) return;
    const links = Array.from(document.querySelectorAll('a[href]'), (a) => a.href);
    page.send({kind: 'links', url: location.href, links});
  });
})();
