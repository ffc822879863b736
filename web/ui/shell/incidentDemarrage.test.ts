import { describe, expect, it } from 'vitest';
import { decrireIncidentDemarrage, etapeDemarrage } from './incidentDemarrage';

const domException = (name: string, message: string) => Object.assign(new Error(message), { name });

describe('start-up failure account', () => {
  it.each([
    ['ouverture', domException('VersionError', 'The requested version (1) is less than the existing version (5).'), "Base de données plus récente que l'application"],
    ['ouverture', domException('QuotaExceededError', 'Quota exceeded.'), 'Espace disque insuffisant'],
    ['ouverture', domException('UnknownError', 'Internal error opening backing store.'), 'Base de données locale inaccessible'],
    ['comptes', domException('InvalidStateError', 'The database connection is closing.'), 'Comptes illisibles'],
    ['lecture', new Error('Failed to read'), 'Démarrage interrompu'],
  ] as const)('%s / %s', async (etape, cause, titre) => {
    const erreur = await etapeDemarrage(etape, () => Promise.reject(cause)).catch((e: unknown) => e);
    const incident = decrireIncidentDemarrage(erreur);
    expect(incident.titre).toBe(titre);
    // French first; the engine's own text only as a labelled detail.
    expect(incident.explication).not.toContain(cause.message);
    expect(incident.detail).toBe(`Détail technique : ${cause.name === 'Error' ? '' : `${cause.name} — `}${cause.message}`);
    expect(incident.conseils.join(' ')).toMatch(/Réessayer|sauvegarde/);
  });
});
