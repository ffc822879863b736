import { describe, expect, it } from 'vitest';
import type { ChangementAEnvoyer, ResultatChangement } from '../../collaboration';
import { envoyeurCollaborateur } from './envoyeurCollaborateur';

function client(resultat: ResultatChangement) {
  const recus: ChangementAEnvoyer[] = [];
  return { recus, envoyerChangement: async (c: ChangementAEnvoyer) => (recus.push(c), resultat) };
}

describe('envoyeurCollaborateur', () => {
  it('sends a new record without base version, an edit with it, a delete by id', async () => {
    const c = client({ ok: true });
    const envoyer = envoyeurCollaborateur(c);
    await envoyer({ type: 'upsert', table: 'ventes_comptoir', record: { id: 'a' }, op_uuid: 'o1', base_version: 0 });
    await envoyer({ type: 'upsert', table: 'ventes_comptoir', record: { id: 'a' }, op_uuid: 'o2', base_version: 3 });
    await envoyer({ type: 'delete', table: 'ventes_comptoir', id: 'a', op_uuid: 'o3', base_version: 0 });
    expect(c.recus).toEqual([
      { type: 'upsert', table: 'ventes_comptoir', op_uuid: 'o1', record: { id: 'a' } },
      { type: 'upsert', table: 'ventes_comptoir', op_uuid: 'o2', record: { id: 'a' }, base_version: 3 },
      { type: 'delete', table: 'ventes_comptoir', op_uuid: 'o3', id: 'a' },
    ]);
  });

  it.each<[ResultatChangement, string]>([
    [{ ok: true, record: { id: 'a' } }, 'accepte'],
    [{ ok: true, horsLigne: true, message: 'Hors ligne : …' }, 'hors_ligne'],
    [{ ok: false, conflit: true, message: 'Conflit …' }, 'conflit'],
    [{ ok: false, horsLigne: true, message: 'pas gardée' }, 'refuse'],
    [{ ok: false, erreur: 'Rôle Lecteur : accès strictement en lecture seule.' }, 'refuse'],
  ])('%o → %s', async (resultat, statut) => {
    const r = await envoyeurCollaborateur(client(resultat))({ type: 'upsert', table: 't', record: { id: 'a' }, op_uuid: 'o', base_version: 1 });
    expect(r.statut).toBe(statut);
    if (statut === 'refuse') expect(r.message).toBe(resultat.message ?? resultat.erreur);
  });
});
