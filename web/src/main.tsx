import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './app/App';
import { followLastLogLine } from './app/lastLogLine';
import { sendBreadcrumb } from './ipc';

const lastLogLine = followLastLogLine();
sendBreadcrumb('app.session start');

const root = document.getElementById('root');
if (!root) throw new Error('the page has no element with the id "root"');
createRoot(root).render(
  <StrictMode>
    <App lastLogLine={lastLogLine} />
  </StrictMode>,
);
