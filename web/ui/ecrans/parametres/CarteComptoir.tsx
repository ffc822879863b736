// Card of the counter: whether sales take their boxes from the stock (an
// owner's choice, kept in the database of the main device) and the paper
// width of the receipt printer beside this till (a setting of the device).

import { useEffect, useState } from 'react';
import { LIBELLE_VENTES_DEDUISENT_STOCK } from '../../../engine';
import { enregistrerLargeurTicket, lireLargeurTicket } from '../../../preferences/ticket';
import { useShell } from '../../contexteShell';
import { Icone } from '../../commun/Icone';

export function CarteComptoir({ afficherMessage }: { afficherMessage(message: string): void }) {
  const shell = useShell();
  const { store } = shell;
  const [stockSuitVentes, setStockSuitVentes] = useState<boolean | null>(null);
  const [largeur, setLargeur] = useState(lireLargeurTicket);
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
    </section>
  );
}
