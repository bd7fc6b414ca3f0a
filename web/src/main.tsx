import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './app/App';
import { initI18n } from './i18n';
import { sendBreadcrumb } from './ipc';
import { installFlagClassSync, migratePrefs } from './prefs';
import { installVisibilitySync } from './shared';
import { installPageMoneyballEngine } from './roles/moneyball';
import { installScoutRatingEngine } from './scout';
import './styles/index.css';

// Before the first render: the body classes match the stored design flags from the first frame (and a hidden
// window's animations rest), stored
// preferences are at the current version, and the text system exists (English is compiled in, so the first
// frame has its texts while another language's tables are still loading).
installFlagClassSync(window);
installVisibilitySync(document);
migratePrefs();
void initI18n();
// List rows carry their role fits and Scout fog from the first enrichment on.
installScoutRatingEngine();
// The recommendation pass and the Moneyball views grade with the page's Moneyball engine.
installPageMoneyballEngine();

sendBreadcrumb('app.session start');

const root = document.getElementById('root');
if (!root) throw new Error('the page has no element with the id "root"');
createRoot(root).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
