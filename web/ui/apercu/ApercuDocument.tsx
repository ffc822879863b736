// On-screen A4 preview of a document description: the page model the PDF and
// the print copy are drawn from, on sheets paged by a fixed number of rows,
// with zoom and full screen, and the document's actions.

import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties } from 'react';
import { HostBridge } from '../../bridge/hostBridge';
import { dateDuJour } from '../../engine';
import { libelleOrientation, nomOrientation, type Orientation, type TypeDocument } from '../../documents/orientations';
import { pageA4, textePied } from '../../documents/pageA4';
import type { AlignementResolu, DocumentDescription } from '../../documents/types';
import { MARGES_DENSITE } from '../../preferences/tableau';
import { Dialogue } from '../commun/Dialogue';
import { decouperPages, TAILLE_FEUILLE, zoomAjuste, zoomManuel } from './pagination';
import './apercu.css';

type Resultat = unknown;

export interface ProprietesApercu
  extends Pick<
    DocumentDescription,
    'titre' | 'reference' | 'structure' | 'entetes' | 'lignes' | 'ligneTotaux' | 'alignements' | 'alignementsEntetes' | 'alignementsCellules' | 'densiteTableau'
  > {
  dateDocument?: string;
  orientation: Orientation;
  typeDocument: TypeDocument;
  /** The signature block closes the last page unless this is false. */
  signable?: boolean;
  genererPdfBase64?: () => Promise<{ base64: string }>;
  nomFichierPdf?: string;
  onChangerOrientation(o: Orientation): void;
  onImprimer(): Promise<Resultat> | Resultat;
  onTelechargerPdf(): Promise<Resultat> | Resultat;
  onOuvrirExterne(): Promise<Resultat> | Resultat;
  onPartager?: () => Promise<Resultat> | Resultat;
  onFermer(): void;
  statutOperation?: string;
}

type ModeZoom = 'width' | 'page' | 'manual';

function styleCellule(a: AlignementResolu): CSSProperties {
  return { textAlign: a.h, verticalAlign: a.v, padding: MARGES_DENSITE[a.pad] };
}

export function ApercuDocument(p: ProprietesApercu) {
  const orientation: Orientation = p.orientation === 'landscape' ? 'landscape' : 'portrait';
  const feuille = TAILLE_FEUILLE[orientation];
  const modele = useMemo(
    () =>
      pageA4({
        titre: p.titre,
        reference: p.reference,
        dateDocument: p.dateDocument || dateDuJour(),
        structure: p.structure,
        entetes: p.entetes,
        lignes: p.lignes,
        ligneTotaux: p.ligneTotaux,
        alignements: p.alignements,
        alignementsEntetes: p.alignementsEntetes,
        alignementsCellules: p.alignementsCellules,
        densiteTableau: p.densiteTableau,
        signable: p.signable !== false,
        orientation,
      }),
    [p.titre, p.reference, p.dateDocument, p.structure, p.entetes, p.lignes, p.ligneTotaux, p.alignements, p.alignementsEntetes, p.alignementsCellules, p.densiteTableau, p.signable, orientation],
  );
  const pages = useMemo(() => decouperPages(modele.tableau?.lignes ?? [], orientation), [modele, orientation]);
  const [page, setPage] = useState(0);
  const [mode, setMode] = useState<ModeZoom>('width');
  const [zoom, setZoom] = useState(1);
  const [pleinEcran, setPleinEcran] = useState(false);
  const [statut, setStatut] = useState('');
  const [hauteurFeuille, setHauteurFeuille] = useState(feuille.hauteur);
  const scene = useRef<HTMLDivElement>(null);
  const feuilleRef = useRef<HTMLDivElement>(null);

  // A new orientation or title starts again on page 1 at the width's fit.
  useEffect(() => {
    setPage(0);
    setMode('width');
  }, [orientation, p.titre]);

  const numero = Math.min(page, pages.length - 1);

  const ajuster = useCallback(() => {
    const el = scene.current;
    if (!el || mode === 'manual') return;
    setZoom(zoomAjuste(mode, { largeur: el.clientWidth, hauteur: el.clientHeight }, orientation));
  }, [mode, orientation]);

  useLayoutEffect(() => {
    ajuster();
    const el = scene.current;
    window.addEventListener('resize', ajuster);
    const observateur = typeof ResizeObserver === 'undefined' || !el ? null : new ResizeObserver(ajuster);
    if (el) observateur?.observe(el);
    return () => {
      window.removeEventListener('resize', ajuster);
      observateur?.disconnect();
    };
  }, [ajuster, pleinEcran]);

  useLayoutEffect(() => {
    setHauteurFeuille(Math.max(feuille.hauteur, feuilleRef.current?.offsetHeight ?? 0));
  }, [feuille.hauteur, numero, p.lignes, p.entetes, orientation]);

  const nom = nomOrientation(orientation);
  async function avecStatut(texte: string, action: () => Promise<Resultat> | Resultat) {
    setStatut(texte);
    try {
      await action();
    } finally {
      setStatut('');
    }
  }

  async function partager() {
    if (p.onPartager) {
      await p.onPartager();
      return;
    }
    if (!p.genererPdfBase64) return;
    setStatut('Préparation du partage PDF…');
    try {
      const { base64 } = await p.genererPdfBase64();
      const r = await HostBridge.partagerFichier(p.nomFichierPdf ?? `document-talmeo-${orientation}.pdf`, 'application/pdf', base64);
      setStatut(r.message);
    } catch {
      setStatut('Partage PDF impossible.');
    }
  }

  const courant = pages[numero];
  const derniere = numero === pages.length - 1;
  const estFiche = p.typeDocument === 'fiche';
  const { organisme, logo, mentions } = modele.identite;
  const tableau = modele.tableau;
  const signature = modele.signature;
  const k = tableau?.entetes.length ?? 0;

  return (
    <Dialogue
      nom={`Visualiseur PDF A4 : ${p.titre}`}
      classeVoile="talmeo-apercu-voile"
      classeBoite="talmeo-apercu"
      className={pleinEcran ? 'talmeo-apercu-plein' : undefined}
      onFermer={p.onFermer}
    >
        <div className="talmeo-apercu-barre">
          <button type="button" className="talmeo-bouton-compact" aria-label="Retour à l'écran précédent" onClick={p.onFermer}>
            Retour
          </button>
          <strong className="talmeo-apercu-titre">{p.titre}</strong>
          <div className="talmeo-apercu-groupe" role="group" aria-label="Orientation">
            {(['portrait', 'landscape'] as const).map((o) => (
              <button key={o} type="button" className={`talmeo-bouton-compact${o === orientation ? ' talmeo-actif' : ''}`} aria-pressed={o === orientation} onClick={() => p.onChangerOrientation(o)}>
                {nomOrientation(o)}
              </button>
            ))}
          </div>
          <div className="talmeo-apercu-groupe" role="group" aria-label="Zoom">
            <button type="button" className="talmeo-bouton-compact" onClick={() => { setMode('manual'); setZoom((z) => zoomManuel(z, -1)); }}>−</button>
            <span className="talmeo-apercu-zoom">{`${Math.round(zoom * 100)} %`}</span>
            <button type="button" className="talmeo-bouton-compact" onClick={() => { setMode('manual'); setZoom((z) => zoomManuel(z, 1)); }}>+</button>
            <button type="button" className={`talmeo-bouton-compact${mode === 'width' ? ' talmeo-actif' : ''}`} onClick={() => setMode('width')}>Largeur</button>
            <button type="button" className={`talmeo-bouton-compact${mode === 'page' ? ' talmeo-actif' : ''}`} onClick={() => setMode('page')}>Page</button>
            <button type="button" className="talmeo-bouton-compact" onClick={() => setPleinEcran((v) => !v)}>{pleinEcran ? 'Réduire' : 'Plein écran'}</button>
          </div>
          <button type="button" className="talmeo-bouton-compact" aria-label="Fermer le visualiseur documentaire" onClick={p.onFermer}>
            Fermer
          </button>
        </div>

        <div className="talmeo-apercu-scene" ref={scene}>
          <div className="talmeo-apercu-cadre" style={{ width: feuille.largeur * zoom, height: hauteurFeuille * zoom }}>
            <div
              ref={feuilleRef}
              className="talmeo-apercu-feuille"
              style={{ width: feuille.largeur, minHeight: feuille.hauteur, transform: `scale(${zoom})` }}
            >
              <div className="talmeo-apercu-bande" />
              <div className="talmeo-apercu-entete">
                <div>
                  {organisme.map((t, i) => (
                    <div key={i} className={i === 0 ? 'talmeo-apercu-organisme' : undefined}>
                      {t}
                    </div>
                  ))}
                </div>
                <div className="talmeo-apercu-logo">{logo && <img src={logo} alt="Logo" />}</div>
                <div className="talmeo-apercu-meta">{mentions.map((m, i) => <div key={i}>{m}</div>)}</div>
              </div>
              <h2 className="talmeo-apercu-h">{modele.titre}</h2>
              <div className="talmeo-apercu-sous-titre">
                {`Format ${libelleOrientation(orientation)} (${orientation === 'landscape' ? '297 × 210 mm' : '210 × 297 mm'})${k > 0 ? ` · ${k} colonnes` : ''}`}
              </div>
              {tableau && (
                <table className="talmeo-apercu-table">
                  <thead>
                    <tr>
                      {tableau.entetes.map((c, j) => (
                        <th key={j} style={styleCellule(c.alignement)}>{c.texte}</th>
                      ))}
                    </tr>
                  </thead>
                  <tbody>
                    {courant.lignes.map((ligne, i) => (
                      <tr key={courant.debut + i}>
                        {ligne.map((c, j) => (
                          <td key={j} className={estFiche && (j === 0 || j === 2) ? 'talmeo-apercu-libelle' : undefined} style={styleCellule(c.alignement)}>
                            {c.texte}
                          </td>
                        ))}
                      </tr>
                    ))}
                    {derniere && tableau.totaux && (
                      <tr className="talmeo-apercu-totaux">
                        {tableau.totaux.map((c, j) => (
                          <td key={j} style={styleCellule(c.alignement)}>{c.texte}</td>
                        ))}
                      </tr>
                    )}
                  </tbody>
                </table>
              )}
              {derniere && signature && (
                <div className="talmeo-apercu-signature">
                  <div>{signature.lieuDate}</div>
                  <div className="talmeo-apercu-fonction">{signature.fonction}</div>
                  {signature.signature || signature.cachet ? (
                    <>
                      <div className="talmeo-apercu-images">
                        {signature.signature && <img src={signature.signature} alt="Signature" className="talmeo-apercu-sig" />}
                        {signature.cachet && <img src={signature.cachet} alt="Cachet" className="talmeo-apercu-cachet" />}
                      </div>
                      <div className="talmeo-apercu-importee">{signature.mention}</div>
                    </>
                  ) : (
                    <div className="talmeo-apercu-espace">{signature.mention}</div>
                  )}
                  {signature.signataire && <div className="talmeo-apercu-signataire">{signature.signataire}</div>}
                </div>
              )}
              <div className="talmeo-apercu-pied">
                <span />
                <span>{textePied(modele, numero + 1, pages.length)}</span>
              </div>
            </div>
          </div>
        </div>

        <div className="talmeo-apercu-actions">
          <div className="talmeo-apercu-pages">
            <button type="button" className="talmeo-bouton-compact" disabled={numero === 0} onClick={() => setPage(numero - 1)}>Préc.</button>
            <span>{`Page ${numero + 1} / ${pages.length}`}</span>
            <button type="button" className="talmeo-bouton-compact" disabled={numero >= pages.length - 1} onClick={() => setPage(numero + 1)}>Suiv.</button>
          </div>
          <div className="talmeo-apercu-statut" role="status" aria-live="polite">{statut || p.statutOperation || ''}</div>
          <div className="talmeo-apercu-groupe">
            <button type="button" className="talmeo-bouton-compact" onClick={() => void avecStatut(`Ouverture de la boîte d'impression A4 ${nom}…`, p.onImprimer)}>Imprimer</button>
            <button type="button" className="talmeo-bouton-compact talmeo-bouton-primaire" onClick={() => void avecStatut(`Enregistrement du PDF A4 ${nom}…`, p.onTelechargerPdf)}>Enregistrer PDF</button>
            {(p.onPartager || p.genererPdfBase64) && <button type="button" className="talmeo-bouton-compact" onClick={() => void partager()}>Partager</button>}
            <button type="button" className="talmeo-bouton-compact" title="Ouvrir dans une application PDF externe (facultatif)" onClick={() => void p.onOuvrirExterne()}>Externe</button>
          </div>
        </div>
    </Dialogue>
  );
}
