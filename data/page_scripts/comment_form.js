// The comment form of the client's own local pages, found by its fields as the client
// writes it (any other page is left alone): what is in its box goes to the program after
// a pause in typing, on submit, on reset and when the page goes (a submit with nothing in
// the box is held back and said); and the box gets back the
// text kept for its room and thread. Injected into local pages only.
(() => {
  'use strict';
  const page = globalThis.nobaruPage;
  if (!page || location.protocol !== 'file:') return;
  const Form = () => {
    const box = document.querySelector('form textarea[name="msg"]');
    const form = box && box.form;
    if (!form || !form.elements.room_name || !form.elements.num) return null;
    return {box, form, room: String(form.elements.room_name.value),
            thread: String(form.elements.num.value)};
  };

  // Fills the empty box from drafts given as [[room, thread, text], …].
  page.on('Form.Fill', ({drafts}, address) => {
    if (location.href !== address || !Array.isArray(drafts)) return 0;
    const f = Form();
    if (!f || f.box.value !== '') return 0;
    for (const d of drafts) {
      if (d[0] === f.room && d[1] === f.thread) {
        f.box.value = String(d[2]);
        return 1;
      }
    }
    return 0;
  });

  const f = Form();
  if (!f) return;
  let timer = 0;
  const tell = (sending) => {
    clearTimeout(timer);
    timer = 0;
    page.send('Form.Typed', {page: location.href, room: String(f.form.elements.room_name.value),
                             thread: String(f.form.elements.num.value), text: String(f.box.value),
                             sending});
  };
  f.box.addEventListener('input', () => {
    clearTimeout(timer);
    timer = setTimeout(() => tell(false), 400);
  });
  f.form.addEventListener('submit', (event) => {
    // Nothing written (blanks alone): the board would refuse it; nothing is sent.
    if (f.box.value.trim() === '') {
      event.preventDefault();
      event.stopImmediatePropagation();
      page.send('Form.Empty', {});
      return;
    }
    tell(true);
  }, true);
  f.form.addEventListener('reset', () => setTimeout(() => tell(false), 0));
  window.addEventListener('pagehide', () => { if (timer) tell(false); });
})();
