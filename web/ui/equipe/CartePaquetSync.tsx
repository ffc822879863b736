// Exchange of records with another device through a sync package file: the
// export saved through the host (or downloaded), the import from the file
// picker, with a busy state while either runs and the report underneath.
// Conflicts found by the import join the device's conflict list.

import { useRef, useState } from 'react';
import { HostBridge } from '../../bridge/hostBridge';
import { ajouterConflitsAppareil } from '../../collaboration';
import { ACCEPTE_PAQUET, exporterPaquet, importerPaquet, texteAvancement } from '../../engine';
import { useShell } from '../contexteShell';
import { Icone } from '../commun/Icone';
import { SelecteurFichier } from '../commun/SelecteurFichier';
import { texteErreur } from '../../engine/erreurs';

type Travail = 'export' | 'import';

interface Avis {
  texte: string;
  erreur: boolean;
}

const EN_COURS: Record<Travail, string> = {
  export: 'Export du paquet de synchronisation en cours…',
  import: 'Import du paquet de synchronisation en cours…',
};

export function CartePaquetSync() {
  const shell = useShell();
  const selecteur = useRef<HTMLInputElement>(null);
  const occupe = useRef(false);
  const [travail, setTravail] = useState<Travail | null>(null);
  const [avis, setAvis] = useState<Avis | null>(null);
  const [avancement, setAvancement] = useState('');
  const store = shell.store;
  if (!store) return null;

  const lancer = async (genre: Travail, action: () => Promise<Avis>) => {
    if (occupe.current) return;
    occupe.current = true;
    setTravail(genre);
    setAvis(null);
    setAvancement('');
    try {
      setAvis(await action());
    } catch (e) {
      setAvis({ texte: texteErreur(e), erreur: true });
    } finally {
      occupe.current = false;
      setTravail(null);
    }
  };

  const exporter = () =>
    lancer('export', async () => {
      const r = await exporterPaquet(store, (nom, type, contenu) => HostBridge.enregistrerFichier(nom, type, contenu, false));
      return { texte: r.message, erreur: !r.ok };
    });

  const importer = (fichier: File) =>
    lancer('import', async () => {
      const r = await importerPaquet(fichier, {
        store,
        utilisateur: shell.identifiant,
        ajouterConflits: (conflits) => ajouterConflitsAppareil(store, conflits),
        progression: (faites, total) => setAvancement(`${texteAvancement(faites, total)} fiches`),
      });
      if (r.ajoutes + r.misAJour + r.supprimes > 0) shell.signalerChangementDonnees();
      return { texte: r.message, erreur: !r.ok };
    });

  return (
    <section className="talmeo-carte talmeo-equipe-paquet" aria-labelledby="titre-paquet-sync" aria-busy={travail !== null}>
      <h2 id="titre-paquet-sync">Synchronisation par fichier</h2>
      <p className="talmeo-equipe-paquet-texte">
        Sans réseau commun, échangez les fiches avec un autre appareil : exportez un paquet ici puis importez-le sur l'autre
        appareil. Les suppressions suivent, et une fiche modifiée des deux côtés est mise de côté pour que vous choisissiez la
        version à garder.
      </p>
      <div className="talmeo-equipe-paquet-actions">
        <button type="button" className="talmeo-bouton talmeo-bouton-primaire" disabled={travail !== null} onClick={() => void exporter()}>
          <Icone nom="exporter" />
          <span>Exporter paquet sync (.json)</span>
        </button>
        <button type="button" className="talmeo-bouton" disabled={travail !== null} onClick={() => selecteur.current?.click()}>
          <Icone nom="importer" />
          <span>Importer paquet sync (.json)</span>
        </button>
        <SelecteurFichier
          selecteur={selecteur}
          accepte={ACCEPTE_PAQUET}
          libelle="Fichier du paquet de synchronisation"
          surFichier={(fichier) => void importer(fichier)}
        />
      </div>
      {travail ? (
        <p className="talmeo-avis talmeo-equipe-paquet-occupe" role="status" data-message-paquet>
          <span className="talmeo-roue" aria-hidden="true" />
          {EN_COURS[travail]}
          {avancement ? ` ${avancement}` : null}
        </p>
      ) : avis ? (
        <p className={avis.erreur ? 'talmeo-avis talmeo-avis-erreur' : 'talmeo-avis talmeo-avis-info'} role="status" data-message-paquet>
          {avis.texte}
        </p>
      ) : null}
    </section>
  );
}
