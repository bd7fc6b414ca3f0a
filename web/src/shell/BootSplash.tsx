import { useTranslation } from 'react-i18next';

/** What the window shows while the page looks for a save to reopen. */
export function BootSplash() {
  const { t } = useTranslation();
  return (
    <section className="boot-splash" role="status">
      <h1>{t('shell.productTitle')}</h1>
      <p>{t('common.loading')}</p>
    </section>
  );
}
