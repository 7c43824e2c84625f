// The reader's side of a thread page: finds the comments by their label "投稿番号 N" and
// applies what the program decided (where to open, new marks, popups for ">>n", hidden
// comments, comments of a newer copy of the thread). It decides nothing itself. Page text
// is only ever moved, or copied as text and the page's safe markup, never parsed as HTML in
// the page. All work runs in slices that yield to the page, and what it hands over is
// bounded: a page too big for it is left as it came.
(() => {
  'use strict';
  const page = globalThis.nobaruPage;
  if (!page || page.reader) return;
  page.reader = true;

  // Nodes of our own (marks, captions, popups): the finder skips them.
  const UI = 'data-nobaru-ui';
  const MARK = '投稿番号';
  const LABEL = /^[\s\u3000]*投稿番号[ \u3000]?([0-9０-９]+)/;
  // Other boards part a label with colons, the number first: "12 ：太郎 ：2026/12/01 10:00".
  // Taken only on a page without the mark, and only with a date after the second colon.
  const COLON_LABEL = /^[\s\u3000]*([0-9０-９]{1,5})[ \t\u3000]*[:：][^:：\n]*[:：][ \t\u3000]*[0-9０-９]{2,4}[\/／年.\-]/;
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
  // Work per slice before the page gets its turn.
  const SLICE_MS = 40;
  // What crosses to the program: per comment, per message, per page.
  const MAX_LABEL = 200;
  const MAX_TEXT = 8000;
  const MAX_PART = 256 * 1024;
  const MAX_PAGE = 16 * 1024 * 1024;
  // Comments one popup shows.
  const POPUP_MAX = 20;

  const hold = globalThis.nobaruHold;
  const state = {
    token: Math.random().toString(36).slice(2) + Date.now().toString(36),
    collecting: false,
    collected: false,
    applied: false,     // our decisions are on the page
    tooBig: false,
    shape: null,        // where labels sit in the tree
    common: null,       // what holds the comments
    comments: new Map(),  // no -> comment
    order: [],            // numbers in document order
    index: new Map(),     // no -> its place in order
    staged: new Map(),    // no -> comment of a newer copy, not placed yet
    fresh: new Set(),     // comments marked new
    opened: new Set(),    // hidden comments the reader opened by a click
    popups: [],           // open popups, outermost first
    closeTimer: 0,
    version: 0,           // counts changes of the comments' order
    here: null,           // the comment at the top of the view, and where it stands
    scrolledTo: -1,       // where our own last move took the view
    newsLine: null,       // the one line "ここから新着", and the comment it stands before
    newsLineNo: 0,
    unseen: [],           // comments taken in that have not been on screen yet
    seenTimer: 0,
    sentAll: false,       // every comment found has been handed to the program
  };

  const digit = (c) => {
    const code = c.charCodeAt(0);
    return code >= 0xff10 && code <= 0xff19 ? String.fromCharCode(code - 0xff10 + 48) : c;
  };
  const numberOf = (digits) => parseInt(Array.from(digits, digit).join(''), 10);
  const blank = (text) => /^[\s\u3000]*$/.test(text);
  const now = () => performance.now();

  // ---- work in slices ------------------------------------------------------------------
  // Each task is called with the slice's deadline until it returns true (done). A task
  // belongs to a job (collecting, applying one message of decisions), which keeps the time
  // its tasks took, by part, and the longest slice they ran in: the program's trace and the
  // benchmark read them.
  const work = [];
  let pumping = false;
  let pumpTimer = 0;
  const Job = () => ({work: 0, longest: 0, slices: 0, parts: {}, began: now()});
  function Enqueue(job, where, task) {
    work.push({job, where, task});
    if (!pumping) {
      pumping = true;
      pumpTimer = setTimeout(Pump, 0);
    }
  }
  // The first slice now rather than after the page's next turn: for the program's
  // decisions, which the reader waits for.
  function PumpNow() {
    if (!pumping) return;
    clearTimeout(pumpTimer);
    Pump();
  }
  // The slice under way: what a job reports from inside it counts it too.
  let slice = null;
  function Pump() {
    const began = now();
    const deadline = began + SLICE_MS;
    const jobs = new Set();
    slice = {began, jobs};
    while (work.length && now() < deadline) {
      const head = work[0];
      jobs.add(head.job);
      let done = true;
      const t = now();
      try {
        done = head.task(deadline);
      } catch (e) {
        page.send('Page.Error', {where: head.where, message: String(e && e.message ? e.message : e)});
      }
      const took = now() - t;
      head.job.work += took;
      head.job.parts[head.where] = (head.job.parts[head.where] || 0) + took;
      if (done) work.shift();
    }
    slice = null;
    const took = now() - began;
    for (const job of jobs) {
      job.slices += 1;
      job.longest = Math.max(job.longest, took);
    }
    if (work.length) pumpTimer = setTimeout(Pump, 0);
    else pumping = false;
  }
  const JobFields = (job) => {
    const within = slice && slice.jobs.has(job);
    return {
      ms: now() - job.began, work: job.work,
      longest: within ? Math.max(job.longest, now() - slice.began) : job.longest,
      slices: job.slices + (within ? 1 : 0),
      parts: Object.entries(job.parts).map(([k, v]) => k + ' ' + v.toFixed(1)).join(', '),
    };
  };
  // A task over `items`, one call of `each` per item.
  function Each(items, each) {
    let i = 0;
    return (deadline) => {
      while (i < items.length) {
        each(items[i++]);
        if ((i & 15) === 0 && now() > deadline) return i >= items.length;
      }
      return true;
    };
  }

  function Release() {
    if (hold) hold.release();
  }

  // ---- finding comments ------------------------------------------------------------------
  // The text of `root` in lines, and where a form or a rule begins (a line index); walked
  // in slices, from `from` when given (root's start else). From our world each property
  // read of a node costs far more than in the page's, so the walk reads each node once or
  // twice and keeps what the rest needs: per line its text, text nodes, the elements it sits
  // in, and whether each of those (and its first text node) comes first in its parent.
  function Finder(root, from) {
    const walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
    if (from) walker.currentNode = from;
    // The open elements as a chain of entries, each pointing to its parent's: a line keeps
    // the entry it began in, without a copy.
    const top = {node: root, up: null, depth: 0, block: false, skip: false, filled: false, first: false, shape: ''};
    return {root, walker, started: !from, from, line: -1, top,
            texts: [], starts: [], text: [], within: [], leading: [], rules: [], forms: []};
  }

  // The text nodes of line `l`.
  const LineNodes = (f, l) => f.texts.slice(f.starts[l], l + 1 < f.starts.length ? f.starts[l + 1] : f.texts.length);
  const LineFirst = (f, l) => f.texts[f.starts[l]];

  function Enter(up, e, tag, first) {
    return {node: e, up, depth: up.depth + 1, tag, block: BLOCK.has(tag), skip: up.skip || SKIP.has(tag),
            filled: false, first, shape: null};
  }

  function Walk(f, deadline) {
    const walker = f.walker, texts = f.texts, starts = f.starts, text = f.text;
    let top = f.top;
    let line = f.line;
    let count = 0;
    let n = f.started ? walker.nextNode() : (f.started = true, f.from);
    if (f.from && n === f.from) {
      // Starting inside the tree: its ancestors are what it sits in.
      const up = [];
      for (let p = n.parentNode; p && p !== f.root; p = p.parentNode) up.push(p);
      for (let k = up.length - 1; k >= 0; --k) top = Enter(top, up[k], up[k].tagName, false);
    }
    for (; n; n = walker.nextNode()) {
      const parent = n.parentNode;
      while (top.up && top.node !== parent) {
        if (top.block) line = -1;
        top = top.up;
      }
      if (n.nodeType === 3) {
        if (top.skip) continue;
        const data = n.data;
        const first = !top.filled;
        if (first && !blank(data)) top.filled = true;
        if (line < 0) {
          line = starts.length;
          starts.push(texts.length);
          text.push('');
          f.within.push(top);
          f.leading.push(first);
        }
        texts.push(n);
        text[line] += data;
      } else {
        const tag = n.tagName;
        const first = !top.filled;
        top.filled = true;
        top = Enter(top, n, tag, first);
        if (top.block) line = -1;
        if (!top.skip) {
          if (tag === 'HR') f.rules.push(starts.length);
          else if (tag === 'FORM' || tag === 'INPUT') f.forms.push(starts.length);
        }
      }
      if ((++count & 255) === 0 && now() > deadline) {
        f.top = top;
        f.line = line;
        return false;
      }
    }
    f.top = top;
    f.line = line;
    return true;
  }

  function ShapePart(e, tag) {
    if (tag !== 'TD' && tag !== 'TH') return tag;
    let i = 0;
    for (let s = e.previousElementSibling; s; s = s.previousElementSibling) ++i;
    return tag + i;
  }

  // Where a line sits in the tree (what its entry sits in): labels of one page share it, a
  // line in a comment that happens to begin with "投稿番号" seldom does.
  function EntryShape(entry) {
    if (!entry.up) return '';
    if (entry.shape === null) entry.shape = EntryShape(entry.up) + '>' + ShapePart(entry.node, entry.tag);
    return entry.shape;
  }

  // The same for a node the walk did not see.
  function Shape(node, root) {
    let shape = '';
    for (let n = node.parentNode; n && n !== root; n = n.parentNode) shape = '>' + ShapePart(n, n.tagName) + shape;
    return shape;
  }

  // A task that calls `each(i)` for i from 0 up to `count()` (asked each time: it may grow).
  function Chunked(count, each) {
    let i = 0;
    return (deadline) => {
      while (i < count()) {
        each(i++);
        if ((i & 255) === 0 && now() > deadline) return i >= count();
      }
      return true;
    };
  }

  // The lines that read as a label, "投稿番号 N" at their start.
  function LabelScan(f, into) {
    const text = f.text;
    return Chunked(() => text.length, (index) => {
      const line = text[index];
      let m = line.indexOf(MARK) >= 0 && LABEL.exec(line);
      const marked = !!m;
      if (!m) m = COLON_LABEL.exec(line);
      if (m) into.push({index, no: numberOf(m[1]), shape: EntryShape(f.within[index]), marked});
    });
  }

  // The labels of one shape (the one most of them have, when not given), each number once.
  function Labels(found, shape) {
    // The board's mark, where a page has it, outranks a number and colons.
    if (found.some((l) => l.marked)) found = found.filter((l) => l.marked);
    if (shape === undefined) {
      const counts = new Map();
      for (const l of found) counts.set(l.shape, (counts.get(l.shape) || 0) + 1);
      shape = null;
      for (const l of found) if (shape === null || counts.get(l.shape) > counts.get(shape)) shape = l.shape;
    }
    const seen = new Set();
    const labels = found.filter((l) => {
      if (l.shape !== shape || seen.has(l.no) || !(l.no > 0 && l.no <= 99999)) return false;
      seen.add(l.no);
      return true;
    });
    return {labels, shape};
  }

  // The outermost node that begins with `node`, below `limit`.
  function Lift(node, limit, root) {
    let n = node;
    while (n.parentNode && n.parentNode !== limit && n.parentNode !== root) {
      let first = true;
      for (let s = n.previousSibling; s; s = s.previousSibling) {
        if (s.nodeType === 8) continue;
        if (s.nodeType === 3 && blank(s.data)) continue;
        if (s.nodeType === 1 && s.hasAttribute(UI)) continue;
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
  function Extent(start, end, stopAt, root) {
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
        if (!n || n === stopAt || n === root) return out;
      }
      n = n && n.nextSibling;
    }
    return out;
  }

  // The node the last comment stops before: the form or rule that ends it, or the first
  // node of the line past its end.
  function StopNode(f, endLine, ruled) {
    const root = f.root;
    if (endLine >= f.starts.length) return null;
    const n = LineFirst(f, endLine);
    for (let p = n; p && p !== root; p = p.parentNode) {
      for (let s = p.previousSibling; s; s = s.previousSibling) {
        if (s.nodeType !== 1) continue;
        if (s.tagName === 'FORM' || (ruled && s.tagName === 'HR')) return s;
        if (s.querySelector && s.querySelector(ruled ? 'form, hr' : 'form')) return null;
        break;
      }
    }
    return Lift(n, null, root);
  }

  // The comments the walk found: each with its label line, the lines of its body, where
  // its nodes begin and end, and its text as the program reads it (lines joined by "\n").
  // The outermost node that begins line `l`, below `limit`, from what the walk kept.
  function LiftLine(f, l, limit) {
    let node = LineFirst(f, l);
    let first = f.leading[l];
    for (let e = f.within[l]; e.up && first && e.node !== limit; e = e.up) {
      node = e.node;
      first = e.first;
    }
    return node;
  }

  const Within = (entry, node) => {
    for (let e = entry; e; e = e.up) if (e.node === node) return true;
    return false;
  };

  // The comments of `labels`, made in slices into `out.comments`, with what holds them
  // (`out.common`) and the characters they hand over (`out.chars`).
  function Build(f, labels, out) {
    const root = f.root;
    out.comments = [];
    out.chars = 0;
    let common = null;
    if (labels.length) {
      // The deepest element every label sits in.
      let deep = f.within[labels[0].index];
      for (const l of labels) {
        let e = f.within[l.index];
        while (e.depth > deep.depth) e = e.up;
        while (deep.depth > e.depth) deep = deep.up;
        while (e !== deep) {
          e = e.up;
          deep = deep.up;
        }
      }
      common = deep.node;
    }
    out.common = common;
    let nextStart = null;
    return Chunked(() => labels.length, (k) => {
      // From the last comment back: each ends where the next begins.
      const i = labels.length - 1 - k;
      const label = labels[i];
      let endLine;
      let endNode = null;
      if (i + 1 < labels.length) {
        endLine = labels[i + 1].index;
        endNode = nextStart;
      } else {
        // The last comment runs to the end of the comments: to the end of what holds the
        // labels, and not into a form, nor past a rule when rules part the comments.
        const previous = labels[i - 1];
        const ruled = previous && f.rules.some((r) => r > previous.index && r <= label.index);
        let stop = f.starts.length;
        for (const r of f.forms) if (r > label.index && r < stop) stop = r;
        if (ruled) for (const r of f.rules) if (r > label.index && r < stop) stop = r;
        endLine = stop;
        if (common) {
          let inside = label.index + 1;
          while (inside < endLine && Within(f.within[inside], common)) ++inside;
          endLine = inside;
        }
        endNode = StopNode(f, endLine, ruled);
      }
      const start = LiftLine(f, label.index, common);
      nextStart = start;
      const c = {
        no: label.no, f, label: label.index, bodyFrom: label.index + 1, bodyTo: endLine,
        start, end: endNode, stopAt: common, root, fold: null, marks: {}, reply: null, wrapped: false,
      };
      out.chars += Math.min(MAX_LABEL, f.text[label.index].length) + Math.min(MAX_TEXT, BodyChars(c));
      out.comments[i] = c;
    });
  }

  // How long the body's text is, without making it.
  function BodyChars(c) {
    let n = 0;
    for (let l = c.bodyFrom; l < c.bodyTo && n < MAX_TEXT; ++l) n += c.f.text[l].length + 1;
    return n;
  }

  // The body's text, as the program reads it: its lines joined by "\n", cut at MAX_TEXT.
  function TextOf(c) {
    let text = '';
    for (let l = c.bodyFrom; l < c.bodyTo && text.length < MAX_TEXT; ++l) {
      if (l > c.bodyFrom) text += '\n';
      text += c.f.text[l];
    }
    return text.length > MAX_TEXT ? text.slice(0, MAX_TEXT) : text;
  }
  const LabelOf = (c) => c.f.text[c.label].trim().slice(0, MAX_LABEL);

  // Hands comments over in parts, in slices.
  function Sender(list, fields, job) {
    let part = [];
    let size = 0;
    if (!list.length) {
      // None found: said all the same, so that the program knows the page has none.
      return () => {
        page.send('Reader.Comments', Object.assign({url: location.href, document: state.token, staged: false,
                                                     complete: true, comments: []}, fields, JobFields(job)));
        return true;
      };
    }
    return Chunked(() => list.length, (i) => {
      const c = list[i];
      const label = LabelOf(c);
      const text = TextOf(c);
      size += label.length + text.length + 32;
      part.push({no: c.no, label, text});
      const last = i + 1 === list.length;
      if (last) state.sentAll = true;
      if (size > MAX_PART || last) {
        page.send('Reader.Comments', Object.assign({
          url: location.href, document: state.token, staged: false, complete: last, comments: part,
        }, fields, JobFields(job)));
        part = [];
        size = 0;
      }
    });
  }

  function Found(again) {
    const list = state.order.map((no) => state.comments.get(no));
    const nav = (performance.getEntriesByType('navigation')[0] || {}).type || '';
    const folded = [];
    for (const c of list) if (c.fold) folded.push(c.no);
    const fields = {again, navigation: nav, fragment: location.hash !== '', folded};
    return {list, fields};
  }

  function Collect() {
    if (state.collecting) return;
    if (!document.body) {
      Release();
      return;
    }
    state.collecting = true;
    const job = Job();
    const f = Finder(document.body);
    const found = [];
    const built = {};
    let labels = [];
    Enqueue(job, 'walk', (deadline) => Walk(f, deadline));
    Enqueue(job, 'labels', LabelScan(f, found));
    Enqueue(job, 'labels', () => {
      const picked = Labels(found);
      labels = picked.labels;
      state.shape = picked.shape;
      return true;
    });
    let build = null;
    Enqueue(job, 'build', (deadline) => (build = build || Build(f, labels, built))(deadline));
    Enqueue(job, 'send', (deadline) => {
      if (!state.collecting) return true;
      state.common = built.common;
      state.comments.clear();
      state.order = [];
      for (const c of built.comments) {
        state.comments.set(c.no, c);
        state.order.push(c.no);
      }
      Reindex();
      state.collected = true;
      state.collecting = false;
      if (!state.order.length) Release();
      if (built.chars > MAX_PAGE) {
        // More than the program may be handed: the page stays as it came.
        page.send('Reader.TooBig', {url: location.href, comments: state.order.length, chars: built.chars});
        state.tooBig = true;
        state.comments.clear();
        state.order = [];
        Release();
        return true;
      }
      const {list, fields} = Found(false);
      Enqueue(job, 'send', Sender(list, fields, job));
      return true;
    });
  }

  function Reindex(from = 0) {
    state.version += 1;
    for (let i = from; i < state.order.length; ++i) state.index.set(state.order[i], i);
  }

  // ---- our nodes -------------------------------------------------------------------------
  function Ui(tag, attrs, text) {
    const e = document.createElement(tag);
    e.setAttribute(UI, '');
    for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, v);
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function NodesOf(c) {
    return Extent(c.start, c.end, c.stopAt, c.root);
  }

  // ---- marks -----------------------------------------------------------------------------
  // One badge of each kind, copied: fewer calls into the page than making each anew.
  const badges = {};
  function Mark(c, kind, text) {
    if (c.marks[kind]) return;
    // Before the label's first text, wherever that stands now (a comment taken in from a
    // newer copy has moved; a line may begin inside an element the walk saw it beside).
    const first = LineFirst(c.f, c.label);
    const parent = first.parentNode;
    if (!parent) return;
    if (!badges[kind]) badges[kind] = Ui('span', {'data-nobaru-mark': kind}, text);
    const badge = badges[kind].cloneNode(true);
    badge.setAttribute('data-nobaru-no', String(c.no));
    parent.insertBefore(badge, first);
    c.marks[kind] = badge;
  }

  // ---- anchors and replies ---------------------------------------------------------------
  // Wraps [start, end) spans of the body's text (its lines joined by "\n") in elements that
  // name the comments they quote. Each text node is cut once, however many spans it holds.
  function WrapAnchors(c, spans) {
    if (c.wrapped) return;
    c.wrapped = true;
    const sorted = spans.filter((s) => s.start >= 0 && s.end > s.start)
        .sort((a, b) => a.start - b.start);
    if (!sorted.length) return;
    let at = 0;
    let k = 0;
    for (let l = c.bodyFrom; l < c.bodyTo && k < sorted.length; ++l) {
      if (l > c.bodyFrom) at += 1;  // the "\n" between lines
      for (const node of LineNodes(c.f, l)) {
        const from = at;
        const data = node.data;
        at += data.length;
        if (k >= sorted.length || sorted[k].start >= at) continue;
        if (!node.parentNode) continue;
        const frag = document.createDocumentFragment();
        let cut = 0;
        while (k < sorted.length && sorted[k].start < at) {
          const s = sorted[k];
          const a = Math.max(s.start, from) - from;
          const b = Math.min(s.end, at) - from;
          if (a > cut) frag.appendChild(document.createTextNode(data.slice(cut, a)));
          if (b > a && a >= cut) {
            const wrap = document.createElement('span');
            wrap.setAttribute('data-nobaru-anchor', s.targets.join(','));
            wrap.textContent = data.slice(a, b);
            frag.appendChild(wrap);
            cut = b;
          }
          if (s.end <= at) ++k;
          else break;  // it goes on in the next node
        }
        if (cut === 0) continue;
        if (cut < data.length) frag.appendChild(document.createTextNode(data.slice(cut)));
        node.parentNode.replaceChild(frag, node);
      }
    }
  }

  function ShowReplies(no, r) {
    const c = state.comments.get(no);
    if (!c || !r || !(r.count > 0)) return;
    const label = '返信 ' + r.count;
    if (c.reply) {
      c.reply.textContent = label;
      c.reply.setAttribute('data-nobaru-replies', r.from.join(','));
      c.reply.setAttribute('data-nobaru-count', String(r.count));
      c.reply.setAttribute('aria-label', label + ' 件を見る');
      return;
    }
    const line = LineNodes(c.f, c.label);
    const last = line[line.length - 1];
    c.reply = Ui('span', {'data-nobaru-replies': r.from.join(','), 'data-nobaru-count': String(r.count),
                          'role': 'button', 'aria-label': label + ' 件を見る'}, label);
    last.parentNode.insertBefore(c.reply, last.nextSibling);
  }

  // ---- hidden comments -------------------------------------------------------------------
  // The caption of a folded comment, to go into `holder` (a table row wants a cell) or
  // beside `holder` in its parent.
  function CaptionFor(holder, inside, no, why) {
    const tag = inside ? holder.tagName : holder.parentNode && holder.parentNode.tagName;
    let caption;
    let text;
    if (inside ? tag === 'TR' : tag === 'TBODY' || tag === 'TABLE' || tag === 'THEAD' || tag === 'TFOOT') {
      caption = Ui(inside ? 'td' : 'tr', {'data-nobaru-caption': String(no)});
      const cell = inside ? caption : caption.appendChild(Ui('td', {}));
      cell.setAttribute('colspan', '100');
      text = cell.appendChild(Ui('span', {}, why));
    } else {
      caption = Ui(!inside && (tag === 'UL' || tag === 'OL') ? 'li' : 'span', {'data-nobaru-caption': String(no)});
      text = caption.appendChild(Ui('span', {}, why));
    }
    // The hint is ours, on one line, and goes with the caption (no tooltip of the view's
    // own, which stays after a click and breaks a short Japanese text over lines).
    text.parentNode.appendChild(Ui('span', {'data-nobaru-hint': ''}, 'クリックで表示'));
    caption.setAttribute('role', 'button');
    caption.setAttribute('tabindex', '0');
    caption.setAttribute('aria-label', why + '（クリックで表示）');
    caption.nobaruWhy = text;
    return caption;
  }

  // Elements a comment may begin with that can hold its caption in place of their content.
  const HOLDS = new Set(['P', 'DIV', 'TR', 'LI', 'DT', 'DD', 'BLOCKQUOTE', 'CENTER', 'H1', 'H2',
                         'H3', 'H4', 'H5', 'H6', 'ADDRESS', 'PRE', 'SECTION', 'ARTICLE']);

  function Fold(c, why) {
    if (c.fold) {
      c.fold.caption.nobaruWhy.textContent = why;
      c.fold.caption.setAttribute('aria-label', why + '（クリックで表示）');
      return;
    }
    const nodes = NodesOf(c);
    if (!nodes.length) return;
    const no = String(c.no);
    const folded = [];
    const hide = (n) => {
      if (n.nodeType === 1) {
        if (n.hasAttribute(UI)) return;
        n.setAttribute('data-nobaru-folded', no);
        folded.push(n);
      } else if (n.nodeType === 3 && !blank(n.data)) {
        const wrap = document.createElement('span');
        n.parentNode.insertBefore(wrap, n);
        wrap.appendChild(n);
        wrap.setAttribute('data-nobaru-folded', no);
        folded.push(wrap);
      }
    };
    // The caption goes into the comment's first element where it can: what holds all the
    // comments (the page's body, often) is left alone, as every node taken into it or out
    // of it costs in proportion to all it holds.
    const first = nodes[0];
    const inside = first.nodeType === 1 && HOLDS.has(first.tagName);
    const caption = CaptionFor(first, inside, c.no, why);
    if (inside) {
      for (let n = first.firstChild; n; n = n.nextSibling) hide(n);
      first.insertBefore(caption, first.firstChild);
      for (let k = 1; k < nodes.length; ++k) hide(nodes[k]);
    } else {
      first.parentNode.insertBefore(caption, first);
      for (const n of nodes) hide(n);
    }
    c.fold = {caption, folded};
  }

  function Unfold(c) {
    if (!c || !c.fold) return;
    for (const e of c.fold.folded) e.removeAttribute('data-nobaru-folded');
    c.fold.caption.remove();
    c.fold = null;
  }

  // ---- comments of a newer copy ----------------------------------------------------------
  // What may stay of markup taken into the page or shown in a popup: elements by name with
  // the attributes each may keep; others give only their content, and these give nothing.
  const SAFE = new Map([
    ['a', ['href', 'name']], ['b', []], ['i', []], ['u', []], ['s', []], ['em', []],
    ['strong', []], ['small', []], ['big', []], ['sub', []], ['sup', []], ['tt', []],
    ['code', []], ['pre', []], ['br', []], ['p', []], ['div', []], ['span', []],
    ['blockquote', []], ['font', ['color']], ['hr', []], ['ul', []], ['ol', []], ['li', []],
    ['dl', []], ['dt', []], ['dd', []], ['table', []], ['tbody', []], ['thead', []],
    ['tfoot', []], ['tr', []], ['td', ['colspan', 'rowspan', 'nowrap']],
    ['th', ['colspan', 'rowspan', 'nowrap']], ['img', ['src', 'alt', 'width', 'height']],
    ['center', []], ['nobr', []], ['wbr', []],
  ]);
  const DROP = new Set(['script', 'style', 'iframe', 'frame', 'frameset', 'object', 'embed',
    'form', 'input', 'button', 'textarea', 'select', 'link', 'meta', 'base', 'template',
    'noscript', 'title', 'head', 'svg', 'math', 'audio', 'video', 'canvas', 'applet', 'param']);
  const WEB = /^https?:$/;
  const ATTR_VALUE = {
    color: /^#?[0-9a-zA-Z]{1,20}$/, width: /^[0-9]{1,4}%?$/, height: /^[0-9]{1,4}%?$/,
    colspan: /^[0-9]{1,3}$/, rowspan: /^[0-9]{1,3}$/, nowrap: /^.{0,10}$/, alt: /^[^]{0,200}$/,
    name: /^[-\w.:]{1,64}$/,
  };
  // An address a link or a picture may keep: the web only, resolved as the page resolves it.
  function WebAddress(e, name) {
    try {
      const resolved = name === 'href' ? e.href : e.src;
      const url = new URL(String(resolved));
      return WEB.test(url.protocol) ? url.href : null;
    } catch (err) {
      return null;
    }
  }
  function SafeAttributes(from, to, names) {
    for (const name of names) {
      if (!from.hasAttribute(name)) continue;
      let value = from.getAttribute(name);
      if (name === 'href' || name === 'src') value = WebAddress(from, name);
      else if (ATTR_VALUE[name] && !ATTR_VALUE[name].test(value)) value = null;
      if (value !== null) to.setAttribute(name, value);
    }
  }
  // A copy of `node` with text and safe markup only; our anchors stay anchors, our other
  // nodes stay out. `names` keeps the name of link targets.
  function SafeCopy(node, out, names, budget) {
    if (budget.left-- <= 0) return;
    if (node.nodeType === 3) {
      out.appendChild(document.createTextNode(node.data));
      return;
    }
    if (node.nodeType !== 1 && node.nodeType !== 11) return;
    let into = out;
    if (node.nodeType === 1) {
      const name = node.localName;
      if (DROP.has(name) || node.hasAttribute(UI)) return;
      const anchor = node.getAttribute('data-nobaru-anchor');
      if (anchor !== null && /^[0-9]{1,5}(,[0-9]{1,5}){0,9}$/.test(anchor)) {
        into = document.createElement('span');
        into.setAttribute('data-nobaru-anchor', anchor);
        out.appendChild(into);
      } else if (SAFE.has(name) && node.namespaceURI === 'http://www.w3.org/1999/xhtml') {
        into = document.createElement(name);
        SafeAttributes(node, into, SAFE.get(name).filter((a) => names || a !== 'name'));
        out.appendChild(into);
      }
    }
    for (let n = node.firstChild; n; n = n.nextSibling) SafeCopy(n, into, names, budget);
  }

  function Stage(html) {
    const parsed = new DOMParser().parseFromString(String(html), 'text/html');
    const root = parsed.body;
    if (!root || !state.shape) return;
    // The walk starts at the page's last comment, as the newer copy has it.
    const last = state.order[state.order.length - 1];
    let from = null;
    const marked = parsed.evaluate('//text()[contains(., "' + MARK + '")]', root, null,
                                   XPathResult.ORDERED_NODE_SNAPSHOT_TYPE, null);
    for (let i = marked.snapshotLength - 1; i >= 0; --i) {
      const node = marked.snapshotItem(i);
      const m = LABEL.exec(node.data);
      if (m && numberOf(m[1]) === last && Shape(node, root) === state.shape) {
        from = node;
        break;
      }
    }
    const f = Finder(root, from ? Lift(from, null, root) : null);
    const job = Job();
    const found = [];
    const built = {};
    let build = null;
    Enqueue(job, 'stage', (deadline) => Walk(f, deadline));
    Enqueue(job, 'stage', LabelScan(f, found));
    Enqueue(job, 'stage', (deadline) => (build = build || Build(f, Labels(found, state.shape).labels, built))(deadline));
    Enqueue(job, 'stage', () => {
      const fresh = [];
      for (let i = 0; i < built.comments.length; ++i) {
        const c = built.comments[i];
        if (state.comments.has(c.no) || state.staged.has(c.no)) continue;
        c.parsedBefore = built.comments[i - 1] || null;
        state.staged.set(c.no, c);
        fresh.push({no: c.no, label: LabelOf(c), text: TextOf(c)});
      }
      page.send('Reader.Comments', Object.assign({url: location.href, document: state.token, staged: true,
                                                   complete: true, comments: fresh, folded: []}, JobFields(job)));
      return true;
    });
  }

  // Nodes of the newer copy's comment `c` to take in, safe markup only, in place.
  function Clean(nodes) {
    for (const n of nodes) {
      if (n.nodeType !== 1) continue;
      const all = [n, ...n.querySelectorAll('*')];
      for (const e of all) {
        if (DROP.has(e.localName)) {
          if (e !== n) e.remove();
          continue;
        }
        const keep = SAFE.get(e.localName) || [];
        for (const a of Array.from(e.attributes)) {
          const name = a.name.toLowerCase();
          if (!keep.includes(name)) e.removeAttribute(a.name);
          else if ((name === 'href' || name === 'src') && WebAddress(e, name) === null) e.removeAttribute(a.name);
        }
      }
    }
    return nodes.filter((n) => !(n.nodeType === 1 && DROP.has(n.localName)));
  }

  // Takes staged comment `no` in right after comment `after` (0: before all).
  function Place(no, after) {
    const c = state.staged.get(no);
    if (!c) return;
    state.staged.delete(no);
    let nodes = Extent(c.start, c.end, c.stopAt, c.root);
    const prev = after ? state.comments.get(after) : null;
    // What parts it from the comment before, as the newer copy has it (a rule, a name).
    if (prev && c.parsedBefore && c.parsedBefore.no === after) {
      const ours = NodesOf(prev).length;
      nodes = Extent(c.parsedBefore.start, c.parsedBefore.end, c.parsedBefore.stopAt,
                     c.parsedBefore.root).slice(ours).concat(nodes);
    }
    nodes = Clean(nodes);
    if (!nodes.length) return;
    const index = after ? state.index.get(after) ?? -1 : -1;
    const nextNo = state.order[index + 1];
    const next = nextNo !== undefined ? state.comments.get(nextNo) : null;
    let parent;
    let before;
    if (next) {
      parent = next.start.parentNode;
      before = next.start;
    } else if (prev) {
      const tail = NodesOf(prev);
      const lastNode = tail[tail.length - 1] || prev.start;
      parent = lastNode.parentNode;
      before = lastNode.nextSibling;
    } else {
      return;
    }
    const frag = document.createDocumentFragment();
    for (const n of nodes) frag.appendChild(n);
    parent.insertBefore(frag, before);
    // It now holds its place among the page's comments.
    const start = c.start.parentNode ? c.start : nodes[0];
    const placed = Object.assign(c, {start, stopAt: state.common || parent, root: document.body, placed: true,
                                     end: next ? next.start : (prev ? prev.end : null)});
    if (prev) prev.end = nodes[0];
    state.comments.set(no, placed);
    state.order.splice(index + 1, 0, no);
    Reindex(index + 1);
  }

  // ---- popups ----------------------------------------------------------------------------
  function CommentCopy(c) {
    const nodes = NodesOf(c).filter((n) => !(n.nodeType === 1 && n.hasAttribute(UI)));
    // What only parts it from the next comment (a rule, an empty anchor) stays out.
    const parting = (n) => n.nodeType === 3 ? blank(n.data) :
        n.nodeType !== 1 || n.tagName === 'HR' || (blank(n.textContent) && !n.querySelector('img'));
    while (nodes.length > 1 && parting(nodes[nodes.length - 1])) nodes.pop();
    const item = Ui('div', {'data-nobaru-item': String(c.no)});
    let holder = item;
    const first = nodes.find((n) => n.nodeType === 1);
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
    const budget = {left: 5000};
    for (const n of nodes) SafeCopy(n, holder, false, budget);
    return item;
  }

  // Under the anchor (above it when there is no room below), inside the view.
  function Popup(numbers, count, anchor, level) {
    CloseFrom(level);
    const box = Ui('div', {'data-nobaru-popup': String(level), role: 'tooltip'});
    for (const no of numbers.slice(0, POPUP_MAX)) {
      const c = state.comments.get(no);
      if (c && c.fold && !state.opened.has(no)) {
        // Hidden stays hidden in a popup too.
        box.appendChild(Ui('div', {'data-nobaru-item': String(no), 'data-nobaru-missing': ''},
                           '投稿番号 ' + no + '　' + c.fold.caption.nobaruWhy.textContent));
      } else if (c) {
        box.appendChild(CommentCopy(c));
      } else {
        box.appendChild(Ui('div', {'data-nobaru-item': String(no), 'data-nobaru-missing': ''},
                           '投稿番号 ' + no + ' はこのページにありません'));
      }
    }
    const more = Math.max(count, numbers.length) - Math.min(numbers.length, POPUP_MAX);
    if (more > 0) box.appendChild(Ui('div', {'data-nobaru-missing': ''}, 'ほか ' + more + ' 件'));
    // Beside the body, not in it: what the body holds stays as it is.
    document.documentElement.appendChild(box);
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
        const count = Number(anchor.getAttribute('data-nobaru-count')) || numbers.length;
        const open = state.popups[level];
        if (open && open.nobaruFor === anchor) return;
        const box = Popup(numbers, count, anchor, level);
        box.nobaruFor = anchor;
        return;
      }
      // Outside any anchor: popups deeper than where the pointer is close after a while.
      if (state.popups.length > level) {
        state.closeTimer = setTimeout(() => CloseFrom(level), CLOSE_DELAY_MS);
      }
    });
  }

  // The pointer has left the pane (for the comment box below, say): no popup stays.
  function OnOut(event) {
    if (event.relatedTarget || !state.popups.length) return;
    clearTimeout(state.closeTimer);
    CloseFrom(0);
  }

  function TopOf(no) {
    const c = state.comments.get(no);
    if (!c) return 0;
    const range = document.createRange();
    if (c.fold) range.selectNode(c.fold.caption);
    else {
      const first = LineFirst(c.f, c.label);
      range.selectNodeContents(first.parentNode ? first : c.start);
    }
    return range.getBoundingClientRect().top + window.scrollY;
  }

  function ScrollToComment(no) {
    if (!state.comments.has(no)) return false;
    window.scrollTo(window.scrollX, Math.max(0, TopOf(no) - 4));
    state.scrolledTo = window.scrollY;
    // Taken now, while the layout is fresh.
    state.here = null;
    if (!(hold && hold.held)) ViewTop();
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
        Unfold(state.comments.get(no));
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
      if (!state.fresh.size) return;
      event.preventDefault();
      JumpNew(event.key === 'n' ? 1 : -1);
    });
  }

  // The first of `list` (in page order) whose top is below `y`, by halving.
  function FirstBelow(list, y) {
    let lo = 0;
    let hi = list.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (TopOf(list[mid]) > y) hi = mid;
      else lo = mid + 1;
    }
    return lo;
  }

  // The next (or previous) new comment below (above) the top of the view.
  function JumpNew(direction) {
    const here = window.scrollY + 8;
    const list = state.order.filter((no) => state.fresh.has(no));
    let i = direction > 0 ? FirstBelow(list, here) : FirstBelow(list, here - 9) - 1;
    if (i < 0 || i >= list.length) {
      page.send('Reader.Jump', {found: false, direction});
      return;
    }
    ScrollToComment(list[i]);
    page.send('Reader.Jump', {found: true, direction, no: list[i], index: i + 1, count: list.length});
  }

  // ---- the label under the pointer -------------------------------------------------------
  // Text nodes of the labels, to their comment; made again when comments move.
  let labelNodes = null;
  let labelsOf = -1;
  function LabelNodes() {
    if (labelNodes && labelsOf === state.version) return labelNodes;
    labelNodes = new Map();
    labelsOf = state.version;
    for (const no of state.order) {
      const c = state.comments.get(no);
      if (c) for (const n of LineNodes(c.f, c.label)) labelNodes.set(n, c);
    }
    return labelNodes;
  }
  const Inside = (rects, x, y) =>
    Array.from(rects).some((r) => x >= r.left && x <= r.right && y >= r.top && y <= r.bottom);
  // The comment whose label is under (x, y), or holds the selection.
  function PointedComment(x, y) {
    const nodes = LabelNodes();
    const at = document.caretRangeFromPoint(x, y);
    if (at && at.startContainer.nodeType === 3 && nodes.has(at.startContainer)) {
      const r = document.createRange();
      r.selectNodeContents(at.startContainer);
      if (Inside(r.getClientRects(), x, y)) return nodes.get(at.startContainer);
    }
    const sel = window.getSelection();
    if (sel && !sel.isCollapsed && sel.anchorNode && nodes.has(sel.anchorNode)) {
      const c = nodes.get(sel.anchorNode);
      if (sel.focusNode === sel.anchorNode || LineNodes(c.f, c.label).includes(sel.focusNode)) return c;
    }
    return null;
  }
  // Only the reader's own menu: a page script's made-up event says nothing.
  function OnMenu(event) {
    if (!event.isTrusted) return;
    page.guard('menu', () => {
      const c = state.collected && !state.tooBig ? PointedComment(event.clientX, event.clientY) : null;
      page.send('Reader.Pointed', {url: location.href, label: c ? LabelOf(c) : ''});
    });
  }
  window.addEventListener('contextmenu', OnMenu, true);

  let listening = false;
  function Listen() {
    if (listening) return;
    listening = true;
    document.addEventListener('mouseover', OnOver, true);
    document.addEventListener('mouseout', OnOut, true);
    document.addEventListener('click', OnClick, true);
    document.addEventListener('keydown', OnKey, true);
    window.addEventListener('scroll', OnScroll, {passive: true});
  }

  // The comment at the top of the view and where it stands, to keep it there while the
  // page changes above it.
  function Here() {
    if (!state.order.length || (hold && hold.held)) return null;
    const i = Math.min(FirstBelow(state.order, window.scrollY - 1), state.order.length - 1);
    const no = state.order[i];
    return {no, index: i, top: TopOf(no) - window.scrollY};
  }
  function Keep(place) {
    if (!place || place.index < 0 || !state.comments.has(place.no)) return;
    const moved = TopOf(place.no) - window.scrollY - place.top;
    if (Math.abs(moved) >= 1) {
      window.scrollBy(0, moved);
      state.scrolledTo = window.scrollY;
    }
  }

  // Where the view stands, kept until the reader scrolls: a look at a long page's layout
  // costs as much as the page, so it is taken once, not for each change. At the page's
  // very top nothing is above the view.
  function ViewTop() {
    if (!state.here) state.here = (window.scrollY > 0 && Here()) || {index: -1};
    return state.here;
  }
  function OnScroll() {
    // Our own moves leave it where it was.
    if (window.scrollY !== state.scrolledTo) state.here = null;
    if (state.unseen.length) SeenSoon();
  }

  // ---- new comments taken in ------------------------------------------------------------
  // The line where the new part begins: one per page, moved when the program says.
  function NewsLine(no) {
    const c = state.comments.get(no);
    if (!c || !c.start.parentNode) return;
    if (state.newsLine) state.newsLine.remove();
    const parent = c.start.parentNode;
    let line;
    if (c.start.nodeType === 1 && c.start.tagName === 'TR') {
      line = Ui('tr', {'data-nobaru-news': '', role: 'separator'});
      const cell = Ui('td', {colspan: '99'}, 'ここから新着');
      line.appendChild(cell);
    } else if (/^(UL|OL)$/.test(parent.tagName || '')) {
      line = Ui('li', {'data-nobaru-news': '', role: 'separator'}, 'ここから新着');
    } else {
      line = Ui('div', {'data-nobaru-news': '', role: 'separator'}, 'ここから新着');
    }
    parent.insertBefore(line, c.start);
    state.newsLine = line;
    state.newsLineNo = no;
  }

  // Comments taken in count as read once they have been on screen, and only while the
  // page is in view.
  function SeenSoon() {
    if (!state.seenTimer) state.seenTimer = setTimeout(CheckSeen, 250);
  }
  function CheckSeen() {
    state.seenTimer = 0;
    if (!state.unseen.length || document.visibilityState !== 'visible' || (hold && hold.held)) return;
    const bottom = window.scrollY + window.innerHeight;
    let seen = 0;
    state.unseen = state.unseen.filter((no) => {
      if (!state.comments.has(no)) return false;
      if (TopOf(no) >= bottom) return true;
      seen = Math.max(seen, no);
      return false;
    });
    if (seen) page.send('Reader.Seen', {url: location.href, document: state.token, no: seen});
  }
  document.addEventListener('visibilitychange', () => {
    if (state.unseen.length) SeenSoon();
  });
  window.addEventListener('resize', () => {
    if (state.unseen.length) SeenSoon();
  }, {passive: true});

  // ---- the functions the program calls ---------------------------------------------------

  // The comments of the page in view. A document collected before says whether it already
  // bears our decisions (come back to from the history).
  page.on('Reader.Collect', (args, address) => {
    if (location.href !== address || state.collecting || state.tooBig) return;
    if (!state.collected) {
      Collect();
      return;
    }
    // The ask crossed the comments on their way: a word instead of a second copy.
    if (state.sentAll && !(args && args.resend)) {
      page.send('Reader.Sent', {url: location.href, document: state.token, count: state.order.length});
      return;
    }
    const {list, fields} = Found(state.applied);
    const job = Job();
    Enqueue(job, 'send', Sender(list, fields, job));
  });

  // Decisions: {document, jump, reveal, decisions: {open, added, anchors, replies, hide,
  // show, fresh, own, newsLine}}. What moves comments up or down comes first, then the page goes
  // where the reader left off and is shown.
  page.on('Reader.Apply', (args, address) => {
    if (location.href !== address || args.document !== state.token) return;
    const job = Job();
    const d = args.decisions || {};
    // A page let go without decisions bears none of ours.
    if (args.jump || Object.values(d).some((v) => Array.isArray(v) ? v.length : v && Object.keys(v).length))
      state.applied = true;
    Listen();
    // On a page shown already, the comment at the top of the view stays where it stands
    // when something above it changes; what changes below it costs no look at the layout.
    let above = false;
    // `no` changes; a comment taken in right after `no` when `placing` (0: before all).
    const Changed = (no, placing) => {
      const here = ViewTop();
      if (here.index < 0) return;
      const at = placing && no === 0 ? -1 : state.index.get(no) ?? Infinity;
      if (placing ? at < here.index : at <= here.index) above = true;
    };
    const keep = (each) => (item) => {
      if (!(hold && hold.held)) {
        if (typeof item === 'number') Changed(item);
        else if (Array.isArray(item)) Changed(Number(item[0]));
        else if ('after' in item) Changed(item.after, true);
        else Changed(item.no);
      }
      each(item);
    };
    const task = (items, each) => {
      const run = Each(items, keep(each));
      return (deadline) => {
        const done = run(deadline);
        if (above) Keep(state.here);
        above = false;
        return done;
      };
    };
    if (d.added && d.added.length) {
      Enqueue(job, 'place', task(d.added, (p) => {
        Place(p.no, p.after);
        if (state.comments.has(p.no)) state.unseen.push(p.no);
      }));
    }
    if (d.newsLine) {
      Enqueue(job, 'place', task([d.newsLine], (no) => {
        if (state.newsLineNo) Changed(state.newsLineNo);
        NewsLine(no);
      }));
    }
    if (d.hide && d.hide.length) {
      Enqueue(job, 'fold', task(d.hide, (h) => {
        const c = state.comments.get(h.no);
        if (c && !state.opened.has(h.no)) Fold(c, String(h.why));
      }));
    }
    if (d.show && d.show.length) Enqueue(job, 'fold', task(d.show, (no) => Unfold(state.comments.get(no))));
    if (d.fresh && d.fresh.length) {
      for (const no of d.fresh) state.fresh.add(no);
      Enqueue(job, 'marks', task(d.fresh, (no) => {
        const c = state.comments.get(no);
        if (c) Mark(c, 'new', '新着');
      }));
    }
    if (d.own && d.own.length) {
      Enqueue(job, 'marks', task(d.own, (no) => {
        const c = state.comments.get(no);
        if (c) Mark(c, 'own', '自分');
      }));
    }
    const replies = Object.entries(d.replies || {});
    if (replies.length) Enqueue(job, 'replies', task(replies, ([no, r]) => ShowReplies(Number(no), r)));
    if (d.anchors && d.anchors.length) {
      Enqueue(job, 'anchors', task(d.anchors, (a) => {
        const c = state.comments.get(a.no);
        if (c) WrapAnchors(c, a.spans || []);
      }));
    }
    Enqueue(job, 'open', () => {
      let top = 0;
      if (args.reveal) Release();
      if (args.jump && d.open && d.open.mode !== 'top' && ScrollToComment(d.open.no)) top = d.open.no;
      page.send('Reader.Applied', Object.assign({url: location.href, top}, JobFields(job)));
      if (state.unseen.length) SeenSoon();
      return true;
    });
    PumpNow();
  });

  // A newer copy of the thread's page: its comments that the page lacks are held for the
  // program to place.
  page.on('Reader.Stage', (args, address) => {
    if (location.href !== address || args.document !== state.token || !state.collected) return;
    Stage(args.html);
  });

  // The text the reader has selected, for the program to hide.
  page.on('Reader.Select', (_, address) => {
    if (location.href !== address) return;
    const text = String(window.getSelection() || '').slice(0, 1000);
    page.send('Reader.Selection', {url: location.href, text});
  });

  // A page held for the reader (the main pane's) is read at once.
  if (hold && hold.held) Collect();
})();
