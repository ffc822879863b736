// Screens whose content is drawn by other parts of the interface (settings,
// team, training, help, about) show their title until that content lands.

import { useShell } from '../contexteShell';
import { REGISTRE_ECRANS } from '../navigation/registre';

export function EcranProvisoire() {
  const { ecran } = useShell();
  return (
    <section className="talmeo-ecran">
      <h1>{REGISTRE_ECRANS[ecran].titreDefaut}</h1>
    </section>
  );
}
