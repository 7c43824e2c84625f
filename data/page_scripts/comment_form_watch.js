// Watches the comment form of the client's own local pages, found by its fields as the
// client writes it (any other page is left alone), and reports what is in its box: after a
// pause in typing, on submit, on reset and when the page goes; a submit with nothing in the
// box is held back and said. Runs in the forms' world.
(() => {
  const box = document.querySelector('form textarea[name="msg"]');
  const form = box && box.form;
  if (!form || !form.elements.room_name || !form.elements.num) return;
  const channel = window.webkit.messageHandlers.nobaruForm;
  let timer = 0;
  const tell = (sending) => {
    clearTimeout(timer);
    timer = 0;
    channel.postMessage({room: String(form.elements.room_name.value),
                         thread: String(form.elements.num.value),
                         text: String(box.value), sending});
  };
  box.addEventListener('input', () => {
    clearTimeout(timer);
    timer = setTimeout(() => tell(false), 400);
  });
  form.addEventListener('submit', (event) => {
    // Nothing written (blanks alone): the board would refuse it; nothing is sent.
    if (box.value.trim() === '') {
      event.preventDefault();
      event.stopImmediatePropagation();
      channel.postMessage({empty: true});
      return;
    }
    tell(true);
  }, true);
  form.addEventListener('reset', () => setTimeout(() => tell(false), 0));
  window.addEventListener('pagehide', () => { if (timer) tell(false); });
})();
