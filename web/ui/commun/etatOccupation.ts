// The busy state of long document work (PDF rendering holds the page's script
// thread for a second or more on long lists): a counter and the text to show,
// drawn by `ZoneOccupation` with the one busy indicator.

let compteur = 0;
let texteCourant = '';
const ecouteurs = new Set<() => void>();

function prevenir(): void {
  for (const e of [...ecouteurs]) e();
}

/** The text to show while some work runs, else null. */
export function texteOccupation(): string | null {
  return compteur > 0 ? texteCourant : null;
}

export function abonnerOccupation(ecouteur: () => void): () => void {
  ecouteurs.add(ecouteur);
  return () => ecouteurs.delete(ecouteur);
}

/** Lets the browser paint before a long synchronous stretch starts. */
function laisserPeindre(): Promise<void> {
  return new Promise((fin) => {
    if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => setTimeout(fin, 0));
    else setTimeout(fin, 0);
  });
}

/** Runs the task with the busy indicator showing `texte` until it ends. */
export async function avecOccupation<T>(texte: string, tache: () => Promise<T>): Promise<T> {
  compteur += 1;
  texteCourant = texte;
  prevenir();
  try {
    await laisserPeindre();
    return await tache();
  } finally {
    compteur -= 1;
    prevenir();
  }
}
