// Card "Affichage des formulaires, sauvegardes chiffrées et exemples": the
// form display sliders with their live preview, the encrypted backup
// buttons, and seeding or erasing the example records.

import { useRef, useState } from 'react';
import { useShell } from '../../contexteShell';
import { affichageParDefaut } from '../../../preferences/affichageFormulaire';
import { Icone } from '../../commun/Icone';
import { SelecteurFichier } from '../../commun/SelecteurFichier';
import { texteErreur } from '../../../engine/erreurs';

interface Props {
  afficherMessage(message: string): void;
  exporter(): void;
  restaurer(fichier: File): void;
}

export function CarteAffichage({ afficherMessage, exporter, restaurer }: Props) {
  const shell = useShell();
  const { hauteurChampPx, espacementLibellePx } = shell.affichageFormulaire;
  const tel = shell.estTelephone;
  const unite = tel ? 'dp' : 'px';
  const selecteur = useRef<HTMLInputElement>(null);
  const [exemplesOccupe, setExemplesOccupe] = useState(false);

  const regler = (modif: Partial<typeof shell.affichageFormulaire>) =>
    shell.definirAffichageFormulaire({ ...shell.affichageFormulaire, ...modif, personnaliseParUtilisateur: true });

  const exemples = async (generer: boolean) => {
    if (!shell.store || exemplesOccupe) return;
    setExemplesOccupe(true);
    try {
      if (generer) {
        const n = await shell.store.genererExemples(shell.identifiant);
        afficherMessage(`${n} exemples créés.`);
      } else {
        const n = await shell.store.effacerExemples(shell.identifiant);
        afficherMessage(`${n} exemples supprimés (vos fiches réelles sont préservées).`);
      }
    } catch (e) {
      afficherMessage(texteErreur(e));
    }
    await shell.rafraichirCompteurs();
    setExemplesOccupe(false);
  };

  return (
    <section id="parametres-affichage" className="talmeo-carte talmeo-carte-parametres" aria-labelledby="titre-affichage">
      <h2 className="talmeo-carte-titre" id="titre-affichage">
        <Icone nom="tableau" taille={20} />
        <span>Affichage des formulaires, sauvegardes chiffrées et exemples</span>
      </h2>
      <div className="talmeo-affichage">
        <div className="talmeo-curseurs">
          <label className="talmeo-curseur">
            <span>{`Hauteur (${hauteurChampPx} ${unite})`}</span>
            <input
              type="range"
              min={40}
              max={56}
              step={1}
              value={hauteurChampPx}
              onChange={(e) => regler({ hauteurChampPx: Number(e.target.value) })}
            />
          </label>
          <label className="talmeo-curseur">
            <span>{`Écart libellé (${espacementLibellePx} ${unite})`}</span>
            <input
              type="range"
              min={2}
              max={16}
              step={1}
              value={espacementLibellePx}
              onChange={(e) => regler({ espacementLibellePx: Number(e.target.value) })}
            />
          </label>
          <button
            type="button"
            className="talmeo-bouton talmeo-bouton-petit"
            onClick={() => shell.definirAffichageFormulaire({ ...affichageParDefaut(tel), personnaliseParUtilisateur: false })}
          >
            <Icone nom="actualiser" />
            <span>{tel ? 'Rétablir par défaut (40 dp / 2 dp)' : 'Rétablir les valeurs par défaut'}</span>
          </button>
        </div>
        <div className="talmeo-apercu-formulaire" aria-label="Aperçu immédiat (mémorisé pour votre compte)">
          <strong>Aperçu immédiat (mémorisé pour votre compte)</strong>
          <div className="talmeo-champ" style={{ gap: `${espacementLibellePx}px` }}>
            <label htmlFor="param-apercu">Exemple de libellé</label>
            <input
              id="param-apercu"
              className="talmeo-saisie"
              style={{ height: `${hauteurChampPx}px` }}
              readOnly
              value={tel ? 'Saisie 40 dp / 2 dp — compacte et confortable' : 'Saisie confortable 16 px — hauteur et espacement appliqués'}
            />
          </div>
        </div>
      </div>

      <div className="talmeo-groupe-boutons">
        <button type="button" className="talmeo-bouton talmeo-bouton-primaire" onClick={exporter}>
          <Icone nom="sauvegarde" />
          <span>Exporter sauvegarde AES-256-GCM</span>
        </button>
        <SelecteurFichier selecteur={selecteur} accepte="application/json,.json" libelle="Restaurer sauvegarde" surFichier={restaurer} />
        <button type="button" className="talmeo-bouton" onClick={() => selecteur.current?.click()}>
          <Icone nom="restaurer" />
          <span>Restaurer sauvegarde</span>
        </button>
        <button type="button" className="talmeo-bouton" disabled={exemplesOccupe} onClick={() => void exemples(true)}>
          <Icone nom="ajouter" />
          <span>Générer des exemples</span>
        </button>
        <button type="button" className="talmeo-bouton talmeo-bouton-danger" disabled={exemplesOccupe} onClick={() => void exemples(false)}>
          <Icone nom="supprimer" />
          <span>Effacer les exemples</span>
        </button>
      </div>
    </section>
  );
}
