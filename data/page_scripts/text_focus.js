// Tells the program whether the page's focus is in a text field: there the keys a field
// uses (Alt+← / Alt+→) are the field's; anywhere else in the page they are the window's.
(() => {
  'use strict';
  const page = globalThis.nobaruPage;
  const kTextInputs = new Set(['', 'text', 'search', 'email', 'url', 'password', 'tel', 'number']);
  const isText = (element) => {
    if (!element) return false;
    if (element.isContentEditable) return true;
    if (element.tagName === 'TEXTAREA') return !element.readOnly && !element.disabled;
    if (element.tagName === 'INPUT')
      return kTextInputs.has((element.getAttribute('type') || '').toLowerCase()) &&
             !element.readOnly && !element.disabled;
    return false;
  };
  let told = null;
  const tell = (always) => {
    const now = isText(document.activeElement);
    if (now === told && !always) return;
    told = now;
    page.send('Page.TextFocus', {editable: now});
  };
  document.addEventListener('focusin', () => tell(false), true);
  // The focus leaves before it arrives elsewhere: look once it has settled.
  document.addEventListener('focusout', () => setTimeout(() => tell(false), 0), true);
  // A page come back to from the history keeps its focus but runs nothing again.
  window.addEventListener('pageshow', () => tell(true));
  tell(true);
})();
