import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './style.css';
import { App } from './ui/App';
import { BarriereErreur } from './ui/shell/BarriereErreur';
import { lireTheme } from './preferences/theme';

// The device's last theme before the first paint (the page head starts in "clair").
document.documentElement.setAttribute('data-theme', lireTheme());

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
