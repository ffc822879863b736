// The invitation just created: code, exact link, ready-to-send message and
// the QR code of the link.

import { useMemo } from 'react';
import { adresseJoignable, type Invitation } from '../../collaboration';
import { genererQrSvg } from '../../documents/qr';
import { Icone } from '../commun/Icone';

interface Proprietes {
  invitation: Invitation;
  message: string;
  copierLien(): void;
  copierMessage(): void;
  envoyerWhatsApp(): void;
}

export function CarteInvitation({ invitation, message, copierLien, copierMessage, envoyerWhatsApp }: Proprietes) {
  const qr = useMemo(() => genererQrSvg(invitation.lien_local, 200), [invitation.lien_local]);
  const joignable = adresseJoignable(invitation.lien_local);
  return (
    <div className="talmeo-carte talmeo-equipe-invitation" data-code={invitation.code}>
      <div className="talmeo-equipe-invitation-corps">
        <p className="talmeo-equipe-code">
          Code d'invitation 15 minutes : <strong className="talmeo-mono">{invitation.code}</strong>
        </p>
        <p className="talmeo-equipe-lien">
          Lien exact : <span className="talmeo-mono" data-lien>{invitation.lien_local}</span>
        </p>
        {joignable ? null : (
          <p className="talmeo-avis talmeo-avis-attention" role="note">
            Activez le partage Wi-Fi local : ce lien et ce QR Code ne fonctionneront sur les téléphones qu'une fois le
            partage démarré.
          </p>
        )}
        <pre className="talmeo-equipe-message">{message}</pre>
        <div className="talmeo-actions talmeo-actions-gauche">
          <button type="button" className="talmeo-bouton" onClick={copierLien}>
            <Icone nom="lien" />
            <span>Copier le lien</span>
          </button>
          <button type="button" className="talmeo-bouton" onClick={copierMessage}>
            <Icone nom="copier" />
            <span>Copier l'invitation</span>
          </button>
          <button type="button" className="talmeo-bouton talmeo-bouton-whatsapp" onClick={envoyerWhatsApp}>
            <Icone nom="whatsapp" />
            <span>Envoyer sur WhatsApp</span>
          </button>
        </div>
      </div>
      <figure className="talmeo-equipe-qr">
        <img src={qr} width={176} height={176} alt={`QR Code invitation ${invitation.code}`} />
        <figcaption>Scanner pour rejoindre</figcaption>
      </figure>
    </div>
  );
}
