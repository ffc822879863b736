// Masked password input with its label, for sign-in and first-access forms.

import type { ChangeEventHandler } from 'react';

interface Proprietes {
  id: string;
  libelle: string;
  valeur: string;
  onChange: ChangeEventHandler<HTMLInputElement>;
  desactive?: boolean;
  /** A password being chosen, not one being typed back. */
  nouveau?: boolean;
}

export function ChampMotDePasse({ id, libelle, valeur, onChange, desactive, nouveau }: Proprietes) {
  return (
    <div className="talmeo-champ">
      <label htmlFor={id}>{libelle}</label>
      <input
        id={id}
        className="talmeo-saisie"
        type="password"
        autoComplete={nouveau ? 'new-password' : 'current-password'}
        value={valeur}
        disabled={desactive}
        onChange={onChange}
      />
    </div>
  );
}
