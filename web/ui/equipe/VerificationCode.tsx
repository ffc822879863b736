// Manual check of an invitation code on the main device.

import { useState, type FormEvent } from 'react';

export function VerificationCode({ verifier }: { verifier(code: string): Promise<boolean> }) {
  const [code, setCode] = useState('');
  const soumettre = async (e: FormEvent) => {
    e.preventDefault();
    if (await verifier(code)) setCode('');
  };
  return (
    <form className="talmeo-carte talmeo-equipe-verification" onSubmit={soumettre}>
      <h2>Vérifier un code d'invitation (15 minutes)</h2>
      <div className="talmeo-equipe-verification-ligne">
        <input
          className="talmeo-saisie talmeo-mono"
          aria-label="Code d'invitation"
          placeholder="Code à 6 chiffres"
          inputMode="numeric"
          value={code}
          onChange={(e) => setCode(e.target.value.replace(/\D/g, '').slice(0, 6))}
        />
        <button type="submit" className="talmeo-bouton talmeo-bouton-primaire">
          Valider l'invitation
        </button>
      </div>
    </form>
  );
}
