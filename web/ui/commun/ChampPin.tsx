// Masked six-digit PIN input with its row of dots: digits only, at most six,
// numeric keyboard on phones.

import { filtrerPin } from '../../access/index';

interface Proprietes {
  id: string;
  libelle: string;
  valeur: string;
  onChange(valeur: string): void;
  desactive?: boolean;
  autoFocus?: boolean;
  nouveau?: boolean;
  placeholder?: string;
}

export function ChampPin({ id, libelle, valeur, onChange, desactive, autoFocus, nouveau, placeholder }: Proprietes) {
  return (
    <div className="talmeo-champ">
      <label htmlFor={id}>{libelle}</label>
      <input
        id={id}
        className="talmeo-saisie talmeo-saisie-pin"
        type="password"
        inputMode="numeric"
        pattern="[0-9]*"
        autoComplete={nouveau ? 'new-password' : 'current-password'}
        maxLength={6}
        placeholder={placeholder}
        value={valeur}
        disabled={desactive}
        autoFocus={autoFocus}
        onChange={(e) => onChange(filtrerPin(e.target.value))}
      />
      <div className="talmeo-pin-points" aria-hidden="true">
        {Array.from({ length: 6 }, (_, i) => (
          <span key={i} className={i < valeur.length ? 'rempli' : ''} />
        ))}
      </div>
    </div>
  );
}
