import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './style.css';
import { App } from './ui/App';
import { BarriereErreur } from './ui/shell/BarriereErreur';
import { lireTheme } from './preferences/theme';
import { HostBridge } from './bridge/hostBridge';
import { anticiperCopieCollaborateur, pageCourante } from './collaboration/detection';

// The device's last theme before the first paint (the page head starts in "clair").
document.documentElement.setAttribute('data-theme', lireTheme());

// A phone back on the main device's page with its session: the copy starts travelling now.
anticiperCopieCollaborateur(pageCourante(HostBridge.hotePresent()));

const racine = document.getElementById('root');
if (racine) {
  createRoot(racine).render(
    <StrictMode>
      <BarriereErreur>
        <App />
      </BarriereErreur>
    </StrictMode>,
  );
}
