import type { PlayerFilter } from '../shared/filters';

/** How many counts the page keeps. */
export const COUNT_CACHE_SIZE = 64;

const PAGING_KEYS = new Set(['offset', 'limit', 'sort_by', 'sort_dir']);

export interface CountKeyContext {
  saveId: string | null | undefined;
  readAt: number | null | undefined;
  recPassEpoch: number;
}

/**
 * The key of a match count: the save, its read, the recommendation pass and the command-ready filter's criteria
 * (paging, sorting and empty values left out) in name order, so the same search always finds its count.
 */
export function countCacheKey(filter: PlayerFilter, context: CountKeyContext): string {
  const pairs = Object.entries(filter)
    .filter(([name, value]) => !PAGING_KEYS.has(name) && value !== null && value !== undefined)
    .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
  const saveId = context.saveId || 'x';
  const readAt = context.readAt ?? 'x';
  return `${saveId}::${readAt}::${context.recPassEpoch}::${JSON.stringify(pairs)}`;
}

/** Match counts by key; a full cache forgets its oldest entry, and updating a key keeps its place. */
export class CountCache {
  private readonly counts = new Map<string, number>();

  constructor(private readonly capacity = COUNT_CACHE_SIZE) {}

  get(key: string): number | undefined {
    return this.counts.get(key);
  }

  set(key: string, count: number): void {
    if (!this.counts.has(key) && this.counts.size >= this.capacity) {
      const oldest = this.counts.keys().next();
      if (!oldest.done) this.counts.delete(oldest.value);
    }
    this.counts.set(key, count);
  }

  clear(): void {
    this.counts.clear();
  }

  get size(): number {
    return this.counts.size;
  }
}
