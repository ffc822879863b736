import { describe, expect, it } from 'vitest';
import { alertesSauvegarde, DELAI_NOUVEL_ESSAI_MS, etatSauvegardeAutoInitial, lireEtatSauvegardeAuto, sauvegardeDue, type EtatSauvegardeAuto, type Occasion } from './planSauvegarde';

/** Local times (the closing time is the pharmacy's own). */
const local = (jour: number, h: number, m = 0) => new Date(2026, 11, jour, h, m, 0, 0);
const iso = (d: Date) => d.toISOString();

function etat(partiel: Partial<EtatSauvegardeAuto>): EtatSauvegardeAuto {
  return { ...etatSauvegardeAutoInitial(), active: true, heure_fermeture: '20:00', active_depuis: iso(local(1, 9)), ...partiel };
}

describe('sauvegardeDue', () => {
  const cas: [string, Partial<EtatSauvegardeAuto>, Date, Occasion, boolean][] = [
    ['before closing, backed up yesterday evening', { derniere_reussie: iso(local(13, 20, 1)) }, local(14, 19, 59), 'horloge', false],
    ['closing passed, not backed up since', { derniere_reussie: iso(local(13, 20, 1)) }, local(14, 20, 0), 'horloge', true],
    ['closing passed, backed up after it', { derniere_reussie: iso(local(14, 20, 0)) }, local(14, 23, 30), 'horloge', false],
    ['closing passed, only a morning backup today', { derniere_reussie: iso(local(14, 8)) }, local(14, 21), 'horloge', true],
    ['program started the morning after a missed closing', { derniere_reussie: iso(local(12, 20)) }, local(14, 8), 'horloge', true],
    ['never backed up, turned on before closing', { active_depuis: iso(local(14, 10)) }, local(14, 19), 'horloge', false],
    ['never backed up, closing passed since turned on', { active_depuis: iso(local(14, 10)) }, local(14, 20, 5), 'horloge', true],
    ['turned on after closing: owed from tomorrow', { active_depuis: iso(local(14, 21)) }, local(14, 22), 'horloge', false],
    ['closing time 07:30 passed this morning', { heure_fermeture: '07:30', derniere_reussie: iso(local(13, 7, 30)) }, local(14, 7, 31), 'horloge', true],
    ['turned off', { active: false, derniere_reussie: null }, local(14, 23), 'horloge', false],
    ['program closing, none today', { derniere_reussie: iso(local(13, 20)) }, local(14, 12), 'fermeture', true],
    ['program closing, one already today', { derniere_reussie: iso(local(14, 9)) }, local(14, 12), 'fermeture', false],
    ['program closing, turned off', { active: false }, local(14, 12), 'fermeture', false],
    ['program closing just after midnight, last one yesterday', { derniere_reussie: iso(local(13, 23, 50)) }, local(14, 0, 5), 'fermeture', true],
    [
      'failed 5 minutes ago: the clock waits',
      { derniere_reussie: iso(local(13, 20)), dernier_echec: { le: iso(local(14, 20, 0)), raison: 'x' } },
      local(14, 20, 5),
      'horloge',
      false,
    ],
    [
      'failed long enough ago: tried again',
      { derniere_reussie: iso(local(13, 20)), dernier_echec: { le: iso(local(14, 20, 0)), raison: 'x' } },
      new Date(local(14, 20, 0).getTime() + DELAI_NOUVEL_ESSAI_MS),
      'horloge',
      true,
    ],
    [
      'failed 5 minutes ago: the closing tries again',
      { derniere_reussie: iso(local(13, 20)), dernier_echec: { le: iso(local(14, 20, 0)), raison: 'x' } },
      local(14, 20, 5),
      'fermeture',
      true,
    ],
    [
      'failure stamped in the future (clock put back): not a reason to wait',
      { derniere_reussie: iso(local(13, 20)), dernier_echec: { le: iso(local(20, 20)), raison: 'x' } },
      local(14, 20, 5),
      'horloge',
      true,
    ],
  ];
  it.each(cas)('%s', (_titre, partiel, maintenant, occasion, attendu) => {
    expect(sauvegardeDue(etat(partiel), maintenant, occasion)).toBe(attendu);
  });

  it('reads a damaged stored state as its defaults, never as turned on', () => {
    expect(lireEtatSauvegardeAuto({ active: 'oui', heure_fermeture: '25:00', dernier_echec: { le: 3 } })).toEqual(etatSauvegardeAutoInitial());
    expect(sauvegardeDue(lireEtatSauvegardeAuto(null), local(14, 23), 'fermeture')).toBe(false);
  });
});

describe('alertesSauvegarde', () => {
  const maintenant = local(14, 12);
  const cas: [string, Partial<EtatSauvegardeAuto>, string | null, string[]][] = [
    ['never any backup', { active: false }, null, ['sauvegardeAucune']],
    ['a manual one 3 days ago', { active: false }, iso(local(11, 12)), []],
    ['a manual one 8 days ago', { active: false }, iso(local(6, 11)), ['sauvegardeAncienne']],
    ['exactly 7 days ago: not yet old', { active: false }, iso(local(7, 12)), []],
    ['an old manual one but a recent automatic one', { derniere_reussie: iso(local(13, 20)) }, iso(local(1, 9)), []],
    [
      'the last automatic one failed after a success',
      { derniere_reussie: iso(local(12, 20)), dernier_echec: { le: iso(local(13, 20)), raison: 'Sauvegarde automatique impossible : dossier introuvable (E:\\), clé USB ou disque débranché ?' } },
      null,
      ['sauvegardeEchec'],
    ],
    ['failed and never any backup', { dernier_echec: { le: iso(local(13, 20)), raison: 'disque plein' } }, null, ['sauvegardeEchec', 'sauvegardeAucune']],
    ['a failure kept after turning off is not shown', { active: false, dernier_echec: { le: iso(local(13, 20)), raison: 'x' } }, iso(local(13, 9)), []],
  ];
  it.each(cas)('%s', (_titre, partiel, manuelle, genres) => {
    expect(alertesSauvegarde(etat(partiel), manuelle, maintenant).map((a) => a.genre)).toEqual(genres);
  });

  it('gives the failure reason and the age in days', () => {
    const [echec] = alertesSauvegarde(etat({ dernier_echec: { le: iso(local(13, 20)), raison: 'disque plein' } }), iso(local(13, 9)), maintenant);
    expect(echec).toEqual({ genre: 'sauvegardeEchec', libelle: 'Sauvegarde automatique en échec', detail: 'disque plein' });
    expect(alertesSauvegarde(etat({ active: false }), iso(local(1, 9)), maintenant)[0].detail).toBe('Dernière sauvegarde il y a 13 jours.');
  });
});
