// Root error boundary: a screen that fails to draw shows a French message
// with a way back to the dashboard instead of leaving a blank page. Going
// back draws the application afresh; the signed-in session of the browser
// tab is kept, so it reopens on the dashboard.

import { Component, Fragment, type ReactNode } from 'react';
import { EcranIncident } from './EcranIncident';
import { texteErreur } from '../../engine/erreurs';

interface Proprietes {
  children: ReactNode;
}

interface Etat {
  erreur: unknown;
  /** Changes on each way back, so that the application is drawn from scratch. */
  generation: number;
}

export class BarriereErreur extends Component<Proprietes, Etat> {
  state: Etat = { erreur: null, generation: 0 };

  static getDerivedStateFromError(erreur: unknown): Partial<Etat> {
    return { erreur: erreur ?? new Error('Erreur inconnue') };
  }

  private revenir = () => {
    this.setState((e) => ({ erreur: null, generation: e.generation + 1 }));
  };

  render() {
    const { erreur, generation } = this.state;
    if (erreur) {
      const detail = texteErreur(erreur);
      return (
        <EcranIncident
          incident={{
            titre: 'Affichage interrompu',
            explication:
              "Une erreur inattendue a empêché l'affichage de cet écran. Vos données enregistrées ne sont pas touchées.",
            conseils: ['Revenez au tableau de bord pour continuer votre travail.'],
            detail: detail ? `Détail technique : ${detail}` : undefined,
          }}
          action="Revenir au tableau de bord"
          surAction={this.revenir}
        />
      );
    }
    return <Fragment key={generation}>{this.props.children}</Fragment>;
  }
}
