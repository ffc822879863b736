// Card of the logo, signature and stamp printed on A4 documents: import
// (scaled down), the flag of each image, a preview, and "Retour au manuscrit".

import { useRef, type ChangeEvent } from 'react';
import type { Structure } from '../../../access';
import { useShell } from '../../contexteShell';
import { Icone } from '../../commun/Icone';
import { preparerImage } from './images';

type CleImage = 'logoDataUrl' | 'signatureDataUrl' | 'cachetDataUrl';
type CleDrapeau = 'afficherLogo' | 'apposerSignature' | 'apposerCachet';

const VISUELS: readonly { image: CleImage; drapeau: CleDrapeau; importer: string; case: string; apercu: string }[] = [
  { image: 'logoDataUrl', drapeau: 'afficherLogo', importer: 'Importer mon logo', case: 'Afficher mon logo sur les PDF', apercu: 'Aperçu logo' },
  { image: 'signatureDataUrl', drapeau: 'apposerSignature', importer: 'Importer ma signature', case: 'Apposer ma signature', apercu: 'Aperçu signature' },
  { image: 'cachetDataUrl', drapeau: 'apposerCachet', importer: 'Importer mon cachet', case: 'Apposer mon cachet', apercu: 'Aperçu cachet' },
];

function LigneVisuel({ v, afficherMessage }: { v: (typeof VISUELS)[number]; afficherMessage(m: string): void }) {
  const shell = useShell();
  const selecteur = useRef<HTMLInputElement>(null);
  const image = shell.structure[v.image];

  const importer = async (e: ChangeEvent<HTMLInputElement>) => {
    const fichier = e.target.files?.[0];
    e.target.value = '';
    if (!fichier) return;
    let dataUrl: string;
    try {
      dataUrl = await preparerImage(fichier);
    } catch {
      afficherMessage('Impossible de charger ce fichier image.');
      return;
    }
    const r = await shell.enregistrerStructure(
      { ...shell.structure, [v.image]: dataUrl, [v.drapeau]: true } as Structure,
      'Visuel importé et activé pour vos documents A4.',
    );
    afficherMessage(r.message);
  };

  const cocher = async (coche: boolean) => {
    const r = await shell.enregistrerStructure({ ...shell.structure, [v.drapeau]: coche } as Structure);
    afficherMessage(r.message);
  };

  return (
    <div className="talmeo-ligne-visuel">
      <input
        ref={selecteur}
        type="file"
        accept="image/png,image/jpeg,image/webp"
        hidden
        aria-label={v.importer}
        onChange={importer}
      />
      <button type="button" className="talmeo-bouton" onClick={() => selecteur.current?.click()}>
        <Icone nom="importer" />
        <span>{v.importer}</span>
      </button>
      <label className="talmeo-case">
        <input type="checkbox" checked={Boolean(shell.structure[v.drapeau])} onChange={(e) => void cocher(e.target.checked)} />
        <span>{v.case}</span>
      </label>
      <span className="talmeo-apercu-visuel">{image ? <img src={image} alt={v.apercu} /> : null}</span>
    </div>
  );
}

export function CarteVisuels({ afficherMessage }: { afficherMessage(message: string): void }) {
  const shell = useShell();
  const retourManuscrit = async () => {
    const r = await shell.enregistrerStructure(
      { ...shell.structure, apposerSignature: false, apposerCachet: false },
      'Retour au manuscrit activé : vos documents laissent un espace libre pour signature manuelle.',
    );
    afficherMessage(r.message);
  };
  return (
    <section id="parametres-visuels" className="talmeo-carte talmeo-carte-parametres" aria-labelledby="titre-visuels">
      <h2 className="talmeo-carte-titre" id="titre-visuels">
        <Icone nom="document" taille={20} />
        <span>Logo, signature et cachet client sur vos documents A4 (UNI-17)</span>
      </h2>
      <div className="talmeo-visuels">
        {VISUELS.map((v) => (
          <LigneVisuel key={v.image} v={v} afficherMessage={afficherMessage} />
        ))}
      </div>
      <div className="talmeo-actions talmeo-actions-gauche">
        <button type="button" className="talmeo-bouton" onClick={retourManuscrit}>
          <Icone nom="modifier" />
          <span>Retour au manuscrit</span>
        </button>
      </div>
    </section>
  );
}
