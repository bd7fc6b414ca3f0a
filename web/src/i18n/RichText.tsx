import type { ReactElement } from 'react';
import { Trans } from 'react-i18next';
import type { Namespace } from './i18n';

/**
 * A text whose markup tags (`<b>`, `<g>`, ...) become the given elements. Values are inserted as plain text:
 * the binding escapes them while it parses the tags, and they are unescaped again as text nodes, never HTML.
 */
export function RichText({
  k,
  values,
  components,
  ns,
}: {
  k: string;
  values?: Record<string, unknown>;
  components: Readonly<Record<string, ReactElement>>;
  ns?: Namespace;
}) {
  return (
    <Trans
      i18nKey={k}
      {...(values ? { values } : {})}
      {...(ns ? { ns } : {})}
      components={components as Record<string, ReactElement>}
      shouldUnescape
    />
  );
}
