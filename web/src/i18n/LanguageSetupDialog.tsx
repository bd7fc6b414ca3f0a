import { Dialog } from 'radix-ui';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { getLanguage, markLanguageChosen } from '../prefs';
import { NationFlag } from '../shared/images';
import { switchLanguage } from './i18n';
import { LANGUAGES, detectLanguage } from './languages';

function initialChoice(webViewLanguage: string | undefined): string {
  const stored = getLanguage();
  return stored === 'en' ? detectLanguage(webViewLanguage) : stored;
}

/**
 * The first-run language choice: a modal that only closes by confirming a language.
 * `webViewLanguage` is the web view's own language tag (navigator.language by default).
 */
export function LanguageSetupDialog({
  onDone,
  webViewLanguage = globalThis.navigator?.language,
}: {
  onDone: () => void;
  webViewLanguage?: string | undefined;
}) {
  const { t } = useTranslation();
  const [selected, setSelected] = useState(() => initialChoice(webViewLanguage));
  const [busy, setBusy] = useState(false);

  const confirm = async (tag: string) => {
    if (busy) return;
    setBusy(true);
    try {
      await switchLanguage(tag);
    } catch {
      // only listed tags are offered; a failed table load leaves English showing
    }
    markLanguageChosen();
    onDone();
  };

  const keepOpen = (event: Event) => event.preventDefault();

  return (
    <Dialog.Root open>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content
          className="dialog language-setup"
          onEscapeKeyDown={keepOpen}
          onPointerDownOutside={keepOpen}
          onInteractOutside={keepOpen}
        >
          <Dialog.Title>{t('language.setupTitle')}</Dialog.Title>
          <Dialog.Description>{t('language.setupHint')}</Dialog.Description>
          <div
            className="language-grid"
            role="listbox"
            aria-label={t('language.setupTitle')}
            style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', maxHeight: 460, overflowY: 'auto' }}
          >
            {LANGUAGES.map((language) => (
              <button
                key={language.tag}
                type="button"
                role="option"
                lang={language.tag}
                dir={language.dir}
                aria-selected={language.tag === selected}
                className={language.tag === selected ? 'language-option selected' : 'language-option'}
                onClick={() => setSelected(language.tag)}
                onDoubleClick={() => {
                  setSelected(language.tag);
                  void confirm(language.tag);
                }}
              >
                <NationFlag code={language.flag} />
                <span>{language.name}</span>
              </button>
            ))}
          </div>
          <button type="button" className="primary" disabled={busy} onClick={() => void confirm(selected)}>
            {t('language.continue')}
          </button>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
