import { currentTransport } from './select';

/** The address of a local file for the transport in use; null when the page has no back end to load it from. */
export function assetUrl(path: string): string | null {
  const transport = currentTransport();
  return transport?.assetUrl ? transport.assetUrl(path) : null;
}
