import { describe, expect, it } from 'vitest';
import {
  ajouterInvitation,
  controlerInvitation,
  creerInvitation,
  lienInvitation,
  tirerCode,
  type Invitation,
} from './invitations';

const T0 = Date.UTC(2026, 10, 28, 9, 0, 0);

function invitation(partiel: Partial<Invitation> = {}): Invitation {
  return {
    ...creerInvitation(
      { collaborateurId: 'c1', identifiant: 'caisse2', nomComplet: 'Awa Nkounkou', telephoneWhatsapp: '+242 06', adresseBase: 'http://192.168.1.23:47820/' },
      T0,
      (t) => t.fill(123456),
    ),
    ...partiel,
  };
}

describe('invitations', () => {
  it('draws the code from the random source, six digits, "000000" included', () => {
    expect(tirerCode((t) => t.fill(1_000_000))).toBe('000000');
    expect(tirerCode((t) => t.fill(4_294_967_295))).toBe('967295');
    expect(tirerCode((t) => t.fill(42))).toBe('000042');
    // The default source is the cryptographic one.
    for (let i = 0; i < 20; i++) expect(tirerCode()).toMatch(/^\d{6}$/);
  });

  it('builds the invitation with its exact link and a 15-minute expiry', () => {
    const inv = invitation();
    expect(inv).toEqual({
      code: '123456',
      collaborateur_id: 'c1',
      identifiant: 'caisse2',
      nom_complet: 'Awa Nkounkou',
      telephone_whatsapp: '+242 06',
      lien_local: 'http://192.168.1.23:47820/rejoindre-equipe?invite=123456',
      cree_le: '2026-11-28T09:00:00.000Z',
      expire_le: '2026-11-28T09:15:00.000Z',
      expire_le_ms: T0 + 900_000,
      statut: 'active',
    });
    expect(lienInvitation('app://localhost///', '000001')).toBe('app://localhost/rejoindre-equipe?invite=000001');
  });

  it.each([
    ['annulee before everything', { statut: 'annulee', code: '999999' }, T0 + 2_000_000, 'Cette invitation a été annulée.'],
    ['consommee before expiry', { statut: 'consommee' }, T0 + 2_000_000, 'Cette invitation a déjà été utilisée.'],
    ['expiry before a wrong code', { code: '999999' }, T0 + 900_001, 'Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.'],
    ['wrong code', { code: '999999' }, T0 + 900_000, "Code d'invitation incorrect."],
  ])('controlerInvitation refuses in order: %s', (_cas, partiel, maintenant, raison) => {
    expect(controlerInvitation(invitation(partiel), ' 123456 ', maintenant)).toEqual({ valide: false, raison });
  });

  it('controlerInvitation accepts the trimmed code until the last millisecond, a reserved one too', () => {
    expect(controlerInvitation(invitation(), ' 123456 ', T0 + 900_000)).toEqual({ valide: true });
    expect(controlerInvitation(invitation({ statut: 'reservee' }), '123456', T0)).toEqual({ valide: true });
  });

  it('keeps the 30 newest invitations, newest first', () => {
    let liste: Invitation[] = [];
    for (let i = 0; i < 31; i++) liste = ajouterInvitation(liste, invitation({ code: String(i).padStart(6, '0') }));
    expect(liste).toHaveLength(30);
    expect(liste[0].code).toBe('000030');
    expect(liste[29].code).toBe('000001');
  });
});
