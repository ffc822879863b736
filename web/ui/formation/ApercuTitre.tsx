// On-screen preview of a module certificate or of the diploma, with the
// download of the official PDF laid out by the documents package.

import { useState } from 'react';
import { exporterTitreFormation, type TrainingTitle } from '../../documents/titreFormation';
import { CACHET_SVG, EMETTEUR, LOGO_SVG, SIGNATAIRE, SIGNATURE_SVG, SLOGAN, VILLE_EMETTEUR } from '../../documents/marque';
import { avecOccupation } from '../commun/etatOccupation';
import { Dialogue } from '../commun/Dialogue';
import { Icone } from '../commun/Icone';
import { IDENTITE_APPLICATION } from '../../identite';
import { texteErreur } from '../../engine/erreurs';

function imageSvg(svg: string): string {
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
}

interface Props {
  titre: TrainingTitle;
  onFermer(): void;
}

export function ApercuTitre({ titre, onFermer }: Props) {
  const diplome = titre.typeTitre === 'diplome';
  const [statut, setStatut] = useState('');
  const [occupe, setOccupe] = useState(false);
  const nomDialogue = diplome ? 'Diplôme officiel TALMEO' : 'Certificat de réussite TALMEO';
  const application = IDENTITE_APPLICATION.nom;
  const phrase = diplome
    ? `${EMETTEUR} certifie que ${titre.apprenant} a réussi l'intégralité des 5 modules de formation à l'utilisation de ${application}.`
    : `${EMETTEUR} certifie que ${titre.apprenant} a réussi le module « ${titre.moduleNom ?? ''} » de ${application} avec la note vérifiée de ${titre.note}/20.`;

  const telecharger = async () => {
    if (occupe) return;
    setOccupe(true);
    setStatut('');
    try {
      const r = await avecOccupation('Génération du titre PDF…', () => exporterTitreFormation(titre));
      setStatut(r.message || 'Titre PDF généré.');
    } catch (e) {
      setStatut(`Erreur export PDF : ${texteErreur(e)}`);
    }
    setOccupe(false);
  };

  return (
    <Dialogue nom={nomDialogue} className="talmeo-dialogue-large talmeo-dialogue-titre-formation" onFermer={onFermer}>
      <div className="talmeo-dialogue-barre">
        <h2>{nomDialogue}</h2>
      </div>
      <div className="talmeo-titre-feuille" data-reference={titre.reference}>
        <div className="talmeo-titre-bande" aria-hidden="true" />
        <div className="talmeo-titre-entete">
          <div className="talmeo-titre-emetteur">
            <strong>{EMETTEUR}</strong>
            <em>{SLOGAN}</em>
          </div>
          <img className="talmeo-titre-logo" src={imageSvg(LOGO_SVG)} alt="" aria-hidden="true" />
          <div className="talmeo-titre-refs">
            <strong>Réf. : {titre.reference}</strong>
            <span>Réussite : {titre.dateReussite}</span>
            <span>Délivré le : {titre.dateDelivrance}</span>
          </div>
        </div>
        <div className="talmeo-titre-filet" aria-hidden="true" />
        <h3 className="talmeo-titre-intitule">
          {diplome ? 'DIPLÔME OFFICIEL TALMEO DE FIN DE FORMATION' : 'CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE'}
        </h3>
        <p className="talmeo-titre-decerne">Décerné à</p>
        <p className="talmeo-titre-apprenant">{titre.apprenant}</p>
        <p className="talmeo-titre-phrase">{phrase}</p>
        <div className="talmeo-titre-signature">
          <span className="talmeo-titre-fait">
            Fait à {VILLE_EMETTEUR}, le {titre.dateDelivrance}
          </span>
          <strong className="talmeo-titre-pour">POUR {EMETTEUR}</strong>
          <strong className="talmeo-titre-manager">Le Manager</strong>
          <span className="talmeo-titre-images">
            <img src={imageSvg(SIGNATURE_SVG)} alt="Signature" width={118} height={76} />
            <img src={imageSvg(CACHET_SVG)} alt="Cachet" width={94} height={94} />
          </span>
          <strong className="talmeo-titre-signataire">{SIGNATAIRE}</strong>
        </div>
      </div>
      {statut ? (
        <p className="talmeo-avis" role="status">
          {statut}
        </p>
      ) : null}
      <div className="talmeo-dialogue-actions">
        <button type="button" className="talmeo-bouton" onClick={onFermer}>
          Fermer
        </button>
        <button type="button" className="talmeo-bouton talmeo-bouton-primaire" disabled={occupe} aria-busy={occupe} onClick={telecharger}>
          <Icone nom="pdf" />
          <span>Télécharger en PDF officiel</span>
        </button>
      </div>
    </Dialogue>
  );
}
