import { Bot, Maximize2, X } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useAppStore } from '../store';
import { Conversation } from './Conversation';
import { useAssistantConversation } from './conversation';
import type { AssistantNav } from './navigation';
import { ProviderLine } from './ProviderLine';
import { assistantStore, useAssistantStore } from './store';

/** Below this window width the side panel floats over the screen instead of sitting beside it. */
export const PANEL_OVERLAY_WIDTH = 1180;

/** Whether the window is narrower than the overlay width, evaluated again on every resize. */
export function useOverlayPanel(): boolean {
  const [overlay, setOverlay] = useState(() => window.innerWidth < PANEL_OVERLAY_WIDTH);
  useEffect(() => {
    const onResize = () => setOverlay(window.innerWidth < PANEL_OVERLAY_WIDTH);
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);
  return overlay;
}

/** Any of the page's modal dialogs is showing. */
function dialogOpen(): boolean {
  return document.querySelector('[role="dialog"], [role="alertdialog"]') !== null;
}

/**
 * Closes the panel on Escape, unless something handled the key first or a dialog was open when it was pressed:
 * a dialog closes on the same key, so whether one was open is noted before any of them sees it.
 */
function useEscapeCloses(close: () => void): void {
  useEffect(() => {
    let dialogAtPress = false;
    const before = (event: KeyboardEvent) => {
      if (event.key === 'Escape') dialogAtPress = dialogOpen();
    };
    const after = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      const blocked = dialogAtPress || event.defaultPrevented || dialogOpen();
      dialogAtPress = false;
      if (!blocked) close();
    };
    window.addEventListener('keydown', before, true);
    window.addEventListener('keydown', after);
    return () => {
      window.removeEventListener('keydown', before, true);
      window.removeEventListener('keydown', after);
    };
  }, [close]);
}

export interface AssistantPanelProps {
  nav: AssistantNav;
  onOpenWorkspace: () => void;
}

const closePanel = () => assistantStore.getState().setOpen(false);

function OpenPanel({ nav, onOpenWorkspace }: AssistantPanelProps) {
  const { t } = useTranslation();
  const lens = useAppStore((s) => s.mode);
  const conv = useAssistantConversation();
  const overlay = useOverlayPanel();
  useEscapeCloses(closePanel);
  return (
    <aside
      className={overlay ? 'assistant-panel overlay' : 'assistant-panel'}
      data-testid="assistant-panel"
      data-overlay={overlay ? 'true' : 'false'}
      aria-label={t('assistant.title')}
    >
      <header className="assistant-panel-head">
        <Bot size={18} aria-hidden />
        <div className="assistant-panel-title">
          <h2>{t('assistant.title')}</h2>
          <span className="assistant-lens-line">{t('assistant.lensLine', { mode: t(`mode.${lens}`) })}</span>
        </div>
        <button
          type="button"
          className="btn-ghost btn-icon"
          aria-label={t('assistant.openWorkspace')}
          title={t('assistant.openWorkspace')}
          onClick={onOpenWorkspace}
        >
          <Maximize2 size={16} aria-hidden />
        </button>
        <button
          type="button"
          className="btn-ghost btn-icon"
          aria-label={t('assistant.closePanel')}
          title={t('assistant.closePanel')}
          onClick={closePanel}
        >
          <X size={16} aria-hidden />
        </button>
      </header>
      <ProviderLine onChange={onOpenWorkspace} />
      <Conversation conv={conv} nav={nav} compact />
    </aside>
  );
}

/** The assistant beside every screen, while the user has it open. */
export function AssistantPanel(props: AssistantPanelProps) {
  const open = useAssistantStore((s) => s.open);
  return open ? <OpenPanel {...props} /> : null;
}
