// The maker's own branding, printed on training certificates and diplomas:
// name, slogan, support line, logo, handwritten signature, stamp and signatory.
// The images are vector drawings so that they stay sharp at any zoom.

import { NUMERO_SUPPORT } from '../bridge/hostBridge';
import { VERSION_APPLICATION } from '../identite';

export { EMETTEUR, NOM_APPLICATION as PRODUIT } from '../identite';
export const VERSION_PRODUIT = VERSION_APPLICATION;
export const SLOGAN = 'Votre officine maîtrisée, même sans connexion.';
export const SIGNATAIRE = 'Arnaud-Serge Mabiala';
export const VILLE_EMETTEUR = 'Brazzaville';

/** "+242 06 500 00 00": the support number written for people. */
export function numeroSupportLisible(numero: string = NUMERO_SUPPORT): string {
  const m = /^(\d{3})(\d{2})(\d{3})(\d{2})(\d{2})$/.exec(numero);
  return m ? `+${m[1]} ${m[2]} ${m[3]} ${m[4]} ${m[5]}` : `+${numero}`;
}

const BLEU = '#1D3F91';
const OR = '#E8A808';
const ENCRE = '#1C2F7A';
const TAMPON = '#2F4FB0';

/** The maker's mark: a blue shield-square holding a gold cross and the initial T. */
export const LOGO_SVG = `<svg xmlns="http://www.w3.org/2000/svg" width="270" height="120" viewBox="0 0 270 120">
<rect x="4" y="10" width="100" height="100" rx="22" fill="${BLEU}"/>
<rect x="14" y="20" width="80" height="80" rx="16" fill="none" stroke="${OR}" stroke-width="3"/>
<path d="M44 38 h20 v14 h14 v20 h-14 v14 h-20 v-14 h-14 v-20 h14 z" fill="${OR}"/>
<path d="M47 55 h14 v3 h-5.5 v14 h-3 v-14 h-5.5 z" fill="${BLEU}"/>
<text x="116" y="66" font-family="Roboto" font-size="34" font-weight="bold" fill="${BLEU}">TALMEO</text>
<rect x="116" y="76" width="140" height="4" fill="${OR}"/>
<text x="116" y="100" font-family="Roboto" font-size="14" fill="#475569">Verolan · Officine</text>
</svg>`;

/** Handwritten signature in dark ink. */
export const SIGNATURE_SVG = `<svg xmlns="http://www.w3.org/2000/svg" width="236" height="152" viewBox="0 0 236 152">
<g fill="none" stroke="${ENCRE}" stroke-linecap="round" stroke-linejoin="round">
<path stroke-width="3.2" d="M18 104 C 30 60, 46 22, 58 30 C 70 38, 52 92, 44 112 C 40 122, 52 96, 66 80 C 78 66, 84 70, 80 88 C 77 102, 90 96, 100 84"/>
<path stroke-width="2.6" d="M100 84 C 108 74, 114 76, 112 88 C 110 98, 122 94, 130 82 C 136 72, 140 74, 138 86 C 137 96, 148 92, 156 80 C 164 68, 172 60, 170 78 C 168 94, 180 92, 192 82"/>
<path stroke-width="2.2" d="M150 52 C 160 36, 176 30, 174 46 C 172 60, 160 100, 156 118 C 154 128, 168 108, 182 100"/>
<path stroke-width="1.8" d="M30 126 C 80 116, 150 112, 214 104"/>
<path stroke-width="1.4" d="M196 96 C 204 92, 212 94, 220 88"/>
</g>
</svg>`;

/** Round stamp of the training department, slightly turned as pressed by hand. */
export const CACHET_SVG = `<svg xmlns="http://www.w3.org/2000/svg" width="188" height="188" viewBox="0 0 188 188">
<g transform="rotate(-12 94 94)" fill="none" stroke="${TAMPON}" stroke-opacity="0.85">
<circle cx="94" cy="94" r="88" stroke-width="4"/>
<circle cx="94" cy="94" r="80" stroke-width="1.5"/>
<circle cx="94" cy="94" r="50" stroke-width="2"/>
<path d="M14 94 h26 M148 94 h26 M70 116 h48" stroke-width="2"/>
</g>
<g transform="rotate(-12 94 94)" fill="${TAMPON}" fill-opacity="0.85" font-family="Roboto" text-anchor="middle">
<text x="94" y="38" font-size="13" font-weight="bold">TALMEO</text>
<text x="94" y="158" font-size="9.5" font-weight="bold">SERVICE FORMATION</text>
<text x="94" y="88" font-size="13" font-weight="bold">CERTIFIÉ</text>
<text x="94" y="106" font-size="10">${VILLE_EMETTEUR.toUpperCase()}</text>
</g>
</svg>`;
