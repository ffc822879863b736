// The display preferences the working space is given, on either kind of
// device: the phone layout, the theme and the form display, which follow the
// signed-in account (and the layout, for the form).

import { useCallback, useEffect, useState } from 'react';
import { appliquerAffichageFormulaire, lireAffichageFormulaire, type AffichageFormulaire } from '../../preferences/affichageFormulaire';
import { appliquerTheme, lireTheme, type Theme } from '../../preferences/theme';
import { useTelephone } from './useDisposition';

export interface PreferencesAffichage {
  theme: Theme;
  estTelephone: boolean;
  affichageFormulaire: AffichageFormulaire;
  basculerTheme(): void;
  definirAffichageFormulaire(reglages: AffichageFormulaire & { personnaliseParUtilisateur?: boolean }): void;
}

export function usePreferencesAffichage(compteId: string | undefined): PreferencesAffichage {
  const telephone = useTelephone();
  const [theme, setTheme] = useState<Theme>(() => lireTheme());
  const [affichage, setAffichage] = useState<AffichageFormulaire>(() => lireAffichageFormulaire(undefined, telephone));

  useEffect(() => {
    const lu = lireTheme(compteId);
    setTheme(lu);
    appliquerTheme(lu, compteId);
  }, [compteId]);
  useEffect(() => {
    setAffichage(appliquerAffichageFormulaire(lireAffichageFormulaire(compteId, telephone), compteId, telephone));
  }, [compteId, telephone]);

  const basculerTheme = useCallback(() => {
    const suivant: Theme = theme === 'sombre' ? 'clair' : 'sombre';
    appliquerTheme(suivant, compteId);
    setTheme(suivant);
  }, [theme, compteId]);

  const definirAffichageFormulaire = useCallback(
    (reglages: AffichageFormulaire & { personnaliseParUtilisateur?: boolean }) => {
      setAffichage(appliquerAffichageFormulaire(reglages, compteId, telephone));
    },
    [compteId, telephone],
  );

  return { theme, estTelephone: telephone, affichageFormulaire: affichage, basculerTheme, definirAffichageFormulaire };
}
