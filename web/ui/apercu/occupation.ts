// Busy indicator shown while a document is being generated: PDF rendering
// holds the page's script thread for a second or more on long lists.

const ID = 'talmeo-doc-occupe';
let compteur = 0;

/** Lets the browser paint before a long synchronous stretch starts. */
function laisserPeindre(): Promise<void> {
  return new Promise((fin) => {
    if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => setTimeout(fin, 0));
    else setTimeout(fin, 0);
  });
}

/** Runs the task with a visible "busy" notice (role status) until it ends. */
export async function avecOccupation<T>(texte: string, tache: () => Promise<T>): Promise<T> {
  if (typeof document === 'undefined') return tache();
  compteur += 1;
  let el = document.getElementById(ID);
  if (!el) {
    el = document.createElement('div');
    el.id = ID;
    el.className = 'talmeo-doc-occupe';
    el.setAttribute('role', 'status');
    el.setAttribute('aria-live', 'polite');
    document.body.appendChild(el);
  }
  el.textContent = texte;
  document.body.setAttribute('aria-busy', 'true');
  try {
    await laisserPeindre();
    return await tache();
  } finally {
    compteur -= 1;
    if (compteur === 0) {
      document.getElementById(ID)?.remove();
      document.body.removeAttribute('aria-busy');
    }
  }
}
