// Card of the counter: whether sales take their boxes from the stock (an
// owner's choice, kept in the database of the main device), the paper width
// of the receipt printer beside this till and the layout its hand scanner is
// set to (settings of the device).

import { useEffect, useState } from 'react';
import { LIBELLE_VENTES_DEDUISENT_STOCK } from '../../../engine';
import { enregistrerLargeurTicket, lireLargeurTicket } from '../../../preferences/ticket';
import { DISPOSITIONS_LECTEUR, enregistrerDispositionLecteur, lireDispositionLecteur, type DispositionLecteur } from '../../../preferences/lecteur';
import { useShell } from '../../contexteShell';
import { Icone } from '../../commun/Icone';

export function CarteComptoir({ afficherMessage }: { afficherMessage(message: string): void }) {
  const shell = useShell();
  const { store } = shell;
  const [stockSuitVentes, setStockSuitVentes] = useState<boolean | null>(null);
  const [largeur, setLargeur] = useState(lireLargeurTicket);
  const [disposition, setDisposition] = useState(lireDispositionLecteur);
  const peutRegler = store !== null && !shell.modeFormation && shell.role === 'proprietaire';

  useEffect(() => {
    if (!store) return;
    let actif = true;
    store
      .ventesDeduisentStock()
      .then((v) => actif && setStockSuitVentes(v))
      .catch(() => actif && setStockSuitVentes(false));
    return () => {
      actif = false;
    };
  }, [store]);

  async function basculer(actif: boolean) {
    if (!store || !peutRegler) return;
    try {
      await store.reglerVentesDeduisentStock(actif, shell.identifiant);
      setStockSuitVentes(actif);
      afficherMessage(actif ? 'Les ventes déduisent désormais le stock de leurs lots.' : 'Les ventes ne déduisent plus le stock.');
    } catch {
      afficherMessage('Réglage non enregistré.');
    }
  }

  function choisirLargeur(l: 80 | 58) {
    enregistrerLargeurTicket(l);
    setLargeur(l);
    afficherMessage(`Tickets de caisse imprimés sur papier ${l} mm.`);
  }

  function choisirDisposition(d: DispositionLecteur, libelle: string) {
    enregistrerDispositionLecteur(d);
    setDisposition(d);
    afficherMessage(`Lecteur de codes-barres réglé en ${libelle} sur cet appareil.`);
  }

  return (
    <section id="parametres-comptoir" className="talmeo-carte talmeo-carte-parametres" aria-labelledby="titre-comptoir">
      <h2 className="talmeo-carte-titre" id="titre-comptoir">
        <Icone nom="paiement" taille={20} />
        <span>Comptoir : stock et tickets de caisse</span>
      </h2>
      {store && (
        <label className="talmeo-ligne-orientation talmeo-case-comptoir">
          <input
            type="checkbox"
            checked={stockSuitVentes === true}
            disabled={!peutRegler || stockSuitVentes === null}
            onChange={(e) => void basculer(e.target.checked)}
          />
          <span>{LIBELLE_VENTES_DEDUISENT_STOCK}</span>
        </label>
      )}
      <div className="talmeo-ligne-orientation">
        <strong>Papier du ticket de caisse</strong>
        <div className="talmeo-choix-largeur" role="group" aria-label="Papier du ticket de caisse">
          {([80, 58] as const).map((l) => (
            <button
              key={l}
              type="button"
              className={`talmeo-bouton talmeo-bouton-petit${largeur === l ? ' talmeo-bouton-primaire' : ''}`}
              aria-pressed={largeur === l}
              onClick={() => choisirLargeur(l)}
            >
              {`${l} mm`}
            </button>
          ))}
        </div>
      </div>
      <div className="talmeo-ligne-orientation">
        <strong>Clavier du lecteur de codes-barres</strong>
        <div className="talmeo-choix-largeur" role="group" aria-label="Clavier du lecteur de codes-barres">
          {DISPOSITIONS_LECTEUR.map((d) => (
            <button
              key={d.valeur}
              type="button"
              className={`talmeo-bouton talmeo-bouton-petit${disposition === d.valeur ? ' talmeo-bouton-primaire' : ''}`}
              aria-pressed={disposition === d.valeur}
              onClick={() => choisirDisposition(d.valeur, d.libelle)}
            >
              {d.libelle}
            </button>
          ))}
        </div>
      </div>
    </section>
  );
}
