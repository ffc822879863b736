// The organisation's images in a form the PDF generator embeds: it reads PNG
// and JPEG only, so other inline images (WebP, GIF) are redrawn as PNG on the
// page first. An image that cannot be redrawn is left out, as a missing one.

import { imageUtilisable } from './composerPdf';
import type { DocumentDescription, StructureDocument } from './types';

const CLES = ['logoDataUrl', 'signatureDataUrl', 'cachetDataUrl'] as const;

function redessinerEnPng(dataUrl: string): Promise<string | undefined> {
  return new Promise((fin) => {
    const image = new Image();
    image.onload = () => {
      try {
        const toile = document.createElement('canvas');
        toile.width = image.naturalWidth;
        toile.height = image.naturalHeight;
        const ctx = toile.getContext('2d');
        if (!ctx || !toile.width || !toile.height) return fin(undefined);
        ctx.drawImage(image, 0, 0);
        fin(toile.toDataURL('image/png'));
      } catch {
        fin(undefined);
      }
    };
    image.onerror = () => fin(undefined);
    image.src = dataUrl;
  });
}

/** The description with every inline image of its profile turned into PNG or JPEG. */
export async function avecImagesCompatibles(d: DocumentDescription): Promise<DocumentDescription> {
  const s = d.structure;
  const aConvertir = CLES.filter((c) => {
    const v = s[c];
    return typeof v === 'string' && /^data:image\//i.test(v) && !imageUtilisable(v);
  });
  if (!aConvertir.length || typeof document === 'undefined' || typeof Image === 'undefined') return d;
  const structure: StructureDocument = { ...s };
  for (const c of aConvertir) structure[c] = await redessinerEnPng(String(s[c]));
  return { ...d, structure };
}
