// Card "Identité de votre entreprise et documents A4": every keystroke makes
// the edited profile the shell's current one (heading, currency, documents
// follow at once); only "Enregistrer l'identité" stores it.

import type { FormEvent } from 'react';
import { libellePays, mentionsDuPays, PAYS, paysParCode, type Structure } from '../../../access';
import { useShell } from '../../contexteShell';
import { Icone } from '../../commun/Icone';

export function CarteIdentite({ afficherMessage }: { afficherMessage(message: string): void }) {
  const shell = useShell();
  const s = shell.structure;
  const changer = (modif: Partial<Structure>) => shell.definirStructure({ ...shell.structure, ...modif });

  const choisirPays = (code: string) => {
    const pays = paysParCode(code);
    changer({ paysCode: pays.code, devise: pays.deviseAffichee, mentionsDroite: mentionsDuPays(pays) });
  };

  const enregistrer = async (e: FormEvent) => {
    e.preventDefault();
    const r = await shell.enregistrerStructure(shell.structure);
    afficherMessage(r.message);
  };

  return (
    <form id="parametres-identite" className="talmeo-carte talmeo-carte-parametres" onSubmit={enregistrer}>
      <h2 className="talmeo-carte-titre">
        <Icone nom="parametres" taille={20} />
        <span>Identité de votre entreprise et documents A4</span>
      </h2>
      <div className="talmeo-grille-parametres">
        <div className="talmeo-champ talmeo-pleine-largeur">
          <label htmlFor="param-nom">Entreprise *</label>
          <input id="param-nom" className="talmeo-saisie" value={s.nomOrganisme} onChange={(e) => changer({ nomOrganisme: e.target.value })} />
        </div>
        <div className="talmeo-champ">
          <label htmlFor="param-pays">Pays &amp; devise</label>
          <select id="param-pays" className="talmeo-saisie" value={paysParCode(s.paysCode).code} onChange={(e) => choisirPays(e.target.value)}>
            {PAYS.map((p) => (
              <option key={p.code} value={p.code}>
                {libellePays(p)}
              </option>
            ))}
          </select>
        </div>
        <div className="talmeo-champ">
          <label htmlFor="param-ville">Ville signature</label>
          <input id="param-ville" className="talmeo-saisie" value={s.villeSignature} onChange={(e) => changer({ villeSignature: e.target.value })} />
        </div>
        <div className="talmeo-champ">
          <label htmlFor="param-fonction">Fonction</label>
          <input
            id="param-fonction"
            className="talmeo-saisie"
            value={s.signataireFonction}
            onChange={(e) => changer({ signataireFonction: e.target.value })}
          />
        </div>
        <div className="talmeo-champ">
          <label htmlFor="param-signataire">Signataire</label>
          <input id="param-signataire" className="talmeo-saisie" value={s.signataireNom} onChange={(e) => changer({ signataireNom: e.target.value })} />
        </div>
        <div className="talmeo-champ talmeo-pleine-largeur">
          <label htmlFor="param-mentions">Mentions en-tête A4</label>
          <textarea
            id="param-mentions"
            className="talmeo-saisie talmeo-zone-texte"
            rows={3}
            value={s.mentionsDroite}
            onChange={(e) => changer({ mentionsDroite: e.target.value })}
          />
        </div>
      </div>
      <div className="talmeo-actions">
        <button type="submit" className="talmeo-bouton talmeo-bouton-primaire">
          <Icone nom="sauvegarde" />
          <span>Enregistrer l'identité</span>
        </button>
      </div>
    </form>
  );
}
