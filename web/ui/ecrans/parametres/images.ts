// Images of the organisation profile (logo, signature, stamp). They travel
// in every PDF, backup and Wi-Fi snapshot, so a picked photo is scaled down
// to at most 800 px on its longer side and re-encoded (PNG stays PNG for
// its transparency, anything else becomes JPEG) to stay near 300 KB.

export const COTE_MAX_PX = 800;
/** About 300 KB of image once the data URL's base64 is decoded. */
export const TAILLE_CIBLE_DATA_URL = 400_000;
const COTES_ESSAYES = [COTE_MAX_PX, 640, 512, 400, 320];

function lireDataUrl(fichier: Blob): Promise<string> {
  return new Promise((ok, ko) => {
    const lecteur = new FileReader();
    lecteur.onload = () => (typeof lecteur.result === 'string' ? ok(lecteur.result) : ko(new Error('lecture')));
    lecteur.onerror = () => ko(lecteur.error ?? new Error('lecture'));
    lecteur.readAsDataURL(fichier);
  });
}

function decoder(fichier: Blob): Promise<HTMLImageElement> {
  return new Promise((ok, ko) => {
    const adresse = URL.createObjectURL(fichier);
    const image = new Image();
    image.onload = () => {
      URL.revokeObjectURL(adresse);
      if (image.naturalWidth > 0 && image.naturalHeight > 0) ok(image);
      else ko(new Error('image vide'));
    };
    image.onerror = () => {
      URL.revokeObjectURL(adresse);
      ko(new Error('image illisible'));
    };
    image.src = adresse;
  });
}

function dessiner(image: HTMLImageElement, cote: number, png: boolean): string {
  const echelle = Math.min(1, cote / Math.max(image.naturalWidth, image.naturalHeight));
  const largeur = Math.max(1, Math.round(image.naturalWidth * echelle));
  const hauteur = Math.max(1, Math.round(image.naturalHeight * echelle));
  const toile = document.createElement('canvas');
  toile.width = largeur;
  toile.height = hauteur;
  const ctx = toile.getContext('2d');
  if (!ctx) throw new Error('dessin impossible');
  if (!png) {
    // JPEG has no transparency: a transparent stamp gets white paper, not black.
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(0, 0, largeur, hauteur);
  }
  ctx.imageSmoothingQuality = 'high';
  ctx.drawImage(image, 0, 0, largeur, hauteur);
  return png ? toile.toDataURL('image/png') : toile.toDataURL('image/jpeg', 0.85);
}

/**
 * The picked image as a data URL ready for the profile. A small image is
 * kept as it is; a larger one is scaled down and re-encoded. Rejects when
 * the browser cannot decode the file.
 */
export async function preparerImage(fichier: Blob): Promise<string> {
  const image = await decoder(fichier);
  const png = fichier.type === 'image/png';
  const petite = Math.max(image.naturalWidth, image.naturalHeight) <= COTE_MAX_PX;
  if (petite && fichier.size <= (TAILLE_CIBLE_DATA_URL * 3) / 4) return lireDataUrl(fichier);
  let resultat = '';
  for (const cote of COTES_ESSAYES) {
    resultat = dessiner(image, cote, png);
    if (resultat.length <= TAILLE_CIBLE_DATA_URL) break;
  }
  return resultat;
}
