import { useCallback } from 'react';
import { useTranslation } from 'react-i18next';
import type { CompatTranslate } from './compatErrorText';

/** The compat wordings in the page's language. */
export function useCompatTranslate(): CompatTranslate {
  const { t } = useTranslation();
  return useCallback<CompatTranslate>((key, values) => t(key, values), [t]);
}
