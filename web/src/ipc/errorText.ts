/** A rejected call as text: the error's message for an error object, else the rejection's text form. */
export function errorText(reason: unknown): string {
  return reason instanceof Error ? reason.message : String(reason);
}
