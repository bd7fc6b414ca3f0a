import { useEffect, useState, useSyncExternalStore } from 'react';
import { AppFrame } from '../shell';
import { appInfo } from './appInfo';
import type { LastLogLine } from './lastLogLine';

/** The page: the app frame, with the operating system's version and the newest log line beneath it. */
export function App({ lastLogLine }: { lastLogLine: LastLogLine }) {
  // null until the back end has answered, so an empty answer can be told from one still awaited.
  const [osVersion, setOsVersion] = useState<string | null>(null);
  const logLine = useSyncExternalStore(lastLogLine.subscribe, lastLogLine.getSnapshot);

  useEffect(() => {
    let mounted = true;
    void appInfo().then((info) => {
      if (mounted) setOsVersion(info.windowsVersion ?? '');
    });
    return () => {
      mounted = false;
    };
  }, []);

  return (
    <>
      <AppFrame />
      <footer className="app-footer">
        {osVersion !== null && <p data-testid="os-version">{osVersion}</p>}
        <p data-testid="last-log-line">{logLine}</p>
      </footer>
    </>
  );
}
