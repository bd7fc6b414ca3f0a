import { useSyncExternalStore } from 'react';
import type { UpdateRequirement } from './versions';

// The newest requirement record the page received, kept for the life of the page. Every update check renews
// it: an update found brings its `required` and `min_supported`, and a check that finds none clears the gate.

let current: UpdateRequirement | null = null;
const listeners = new Set<() => void>();

export function updateRequirement(): UpdateRequirement | null {
  return current;
}

function same(a: UpdateRequirement | null, b: UpdateRequirement | null): boolean {
  if (a === null || b === null) return a === b;
  return a.updateRequired === b.updateRequired && a.minSupported === b.minSupported && a.latest === b.latest;
}

export function setUpdateRequirement(next: UpdateRequirement | null): void {
  if (same(current, next)) return;
  current = next;
  for (const listener of [...listeners]) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** The newest requirement record; the frame re-renders whenever a check renews it. */
export function useUpdateRequirement(): UpdateRequirement | null {
  return useSyncExternalStore(subscribe, updateRequirement, updateRequirement);
}
