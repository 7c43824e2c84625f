// The body of a function of no arguments: what stands now in the box of the comment form of
// the client's own local page in view, as the watcher reports it; null for any other page.
if (location.protocol !== 'file:') return null;
const box = document.querySelector('form textarea[name="msg"]');
const form = box && box.form;
if (!form || !form.elements.room_name || !form.elements.num) return null;
return {room: String(form.elements.room_name.value), thread: String(form.elements.num.value),
        text: String(box.value)};
