/** True when `key` is `base` itself or one of its per-save/per-object keys (`base.` or `base::` followed by more). */
export function belongsTo(key: string, base: string): boolean {
  return key === base || key.startsWith(`${base}.`) || key.startsWith(`${base}::`);
}
