// The offline guide ("aide"): a getting-started page and one page per
// module, built from the module definitions. Changing page never leaves the
// screen; the module pages open their module through the shell.

import { useState } from 'react';
import { catalogue, moduleParId } from '../../engine';
import { useShell } from '../contexteShell';
import { Icone } from '../commun/Icone';
import { IDENTITE_APPLICATION } from '../../identite';
import { pageAideModule, type PageGuide } from './guide';
import './aide.css';
import type { NomIcone } from '../../engine/icones';

function PageDemarrage() {
  return (
    <div className="talmeo-guide-cartes">
      <article className="talmeo-guide-carte">
        <span className="talmeo-guide-numero" aria-hidden="true">1</span>
        <div>
          <h3>Travail 100 % hors ligne et données locales</h3>
          <p>
            Toutes vos données sont enregistrées directement sur votre appareil. Aucune connexion Internet n'est requise pour saisir,
            rechercher, filtrer, imprimer ou exporter vos documents PDF et CSV.
          </p>
        </div>
      </article>
      <article className="talmeo-guide-carte">
        <span className="talmeo-guide-numero" aria-hidden="true">2</span>
        <div>
          <h3>Sauvegardes chiffrées et sécurité</h3>
          <p>
            Dans <strong>Paramètres</strong>, exportez régulièrement une sauvegarde chiffrée AES-256-GCM protégée par votre phrase secrète.
            Verrouillez votre session en un clic avec le bouton cadenas dans la barre supérieure.
          </p>
        </div>
      </article>
    </div>
  );
}

function PageModule({ moduleId }: { moduleId: string }) {
  const { ouvrirModule } = useShell();
  const module = moduleParId(moduleId);
  if (!module) return null;
  const page = pageAideModule(module);
  return (
    <article className="talmeo-guide-page">
      <h2>{page.titre}</h2>
      <p className="talmeo-guide-objet">
        Objet géré : <strong>{page.objet}</strong> · Document associé : <strong>{page.document}</strong>.
      </p>
      <ol className="talmeo-guide-etapes">
        <li>
          Touchez le bouton carré <strong>« + »</strong> en haut à droite de la liste pour ouvrir le formulaire de création.
        </li>
        <li>
          Renseignez les champs obligatoires : <strong>{page.champs.join(', ')}</strong>.
        </li>
        <li>
          Cliquez sur <strong>Ouvrir</strong> sur n'importe quelle ligne pour consulter la fiche complète, modifier, partager sur WhatsApp,
          afficher l'<strong>Aperçu A4</strong>, <strong>Imprimer</strong> ou <strong>Exporter en PDF</strong>.
        </li>
        <li>
          Utilisez <strong>Fiche vierge</strong> pour imprimer un relevé papier à remplir sur le terrain puis reporter sans doublon, ou{' '}
          <strong>CSV</strong> pour exporter / importer vos tableaux.
        </li>
      </ol>
      <div className="talmeo-actions talmeo-actions-gauche">
        <button type="button" className="talmeo-bouton talmeo-bouton-primaire" onClick={() => ouvrirModule(module.id)}>
          <Icone nom={module.icone} />
          <span>Ouvrir {module.nom}</span>
        </button>
      </div>
    </article>
  );
}

export function EcranAide() {
  const { ouvrirEcran } = useShell();
  const [page, setPage] = useState<PageGuide>('demarrage');
  const pages: { cle: PageGuide; libelle: string; icone: NomIcone }[] = [
    { cle: 'demarrage', libelle: 'Prise en main', icone: 'aide' },
    ...catalogue.map((m) => ({ cle: m.id, libelle: m.nomCourt ?? m.nom, icone: m.icone })),
  ];
  return (
    <section className="talmeo-ecran talmeo-ecran-aide">
      <div className="talmeo-bandeau-ecran">
        <h1>Aide interactive hors ligne — {IDENTITE_APPLICATION.nom}</h1>
        <p>Guide pas-à-pas disponible sans Internet</p>
      </div>
      <div className="talmeo-actions talmeo-actions-gauche">
        <button type="button" className="talmeo-bouton talmeo-bouton-primaire" onClick={() => ouvrirEcran('formation')}>
          <Icone nom="formation" />
          <span>Ouvrir la Formation</span>
        </button>
      </div>
      <div className="talmeo-guide-onglets" role="group" aria-label="Pages du guide">
        {pages.map((p) => (
          <button
            key={p.cle}
            type="button"
            className={p.cle === page ? 'talmeo-guide-onglet actif' : 'talmeo-guide-onglet'}
            aria-pressed={p.cle === page}
            onClick={() => setPage(p.cle)}
          >
            <Icone nom={p.icone} />
            <span>{p.libelle}</span>
          </button>
        ))}
      </div>
      <div className="talmeo-guide-contenu" data-page={page}>
        {page === 'demarrage' ? <PageDemarrage /> : <PageModule moduleId={page} />}
      </div>
    </section>
  );
}
