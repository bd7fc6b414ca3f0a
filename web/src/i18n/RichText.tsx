import type { ReactElement } from 'react';
import { Trans } from 'react-i18next';
import type { Namespace } from './i18n';

const ENTITIES: Readonly<Record<string, string>> = {
  '&': '&amp;',
  '<': '&lt;',
  '>': '&gt;',
  '"': '&quot;',
  "'": '&#39;',
};

// The message format interpolates values as they stand, so markup in a value (a list named "<i>x</i>") would be
// parsed as tags. Text values go in escaped; the binding unescapes them again as text nodes.
function escapedValues(values: Record<string, unknown>): Record<string, unknown> {
  const escaped: Record<string, unknown> = {};
  for (const [name, value] of Object.entries(values))
    escaped[name] = typeof value === 'string' ? value.replace(/[&<>"']/g, (c) => ENTITIES[c]!) : value;
  return escaped;
}

/**
 * A text whose markup tags (`<b>`, `<g>`, ...) become the given elements. Values are inserted as plain text:
 * escaped before the tags are parsed, and unescaped again as text nodes, never HTML.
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
      {...(values ? { values: escapedValues(values) } : {})}
      {...(ns ? { ns } : {})}
      components={components as Record<string, ReactElement>}
      shouldUnescape
    />
  );
}
