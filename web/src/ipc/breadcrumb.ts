import { invoke } from './invoke';

let sequence = 0;

/**
 * Leaves a mark in the application log, numbered in the order the page sends them. Fire and forget: the answer
 * is not awaited and no failure reaches the caller.
 */
export function sendBreadcrumb(tag: string): void {
  sequence += 1;
  try {
    invoke('diag_breadcrumb', { tag, seq: sequence }).catch(() => {});
  } catch {
    // A transport that fails before its promise exists is as ignorable as one that rejects.
  }
}

export function resetBreadcrumbsForTests(): void {
  sequence = 0;
}
