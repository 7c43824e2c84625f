// The body of a function of (page, drafts): puts the kept text back into the empty box of
// the comment form on `page`, from drafts given as JSON [[room, thread, text], ...].
if (location.href !== page) return 0;
const box = document.querySelector('form textarea[name="msg"]');
const form = box && box.form;
if (!form || !form.elements.room_name || !form.elements.num || box.value !== '') return 0;
for (const d of JSON.parse(drafts)) {
  if (d[0] === form.elements.room_name.value && d[1] === form.elements.num.value) {
    box.value = d[2];
    return 1;
  }
}
return 0;
