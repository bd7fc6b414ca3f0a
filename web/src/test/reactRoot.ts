import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach } from 'vitest';

declare global {
  var IS_REACT_ACT_ENVIRONMENT: boolean | undefined;
}

export interface TestRoot {
  readonly root: Root;
  readonly container: HTMLDivElement;
  /** Unmounts what was rendered and starts a new root on the same element, as a page reload would. */
  remount(): void;
}

/**
 * A React root on a fresh element of the document for every test of the calling suite, unmounted and removed
 * after it. Call it at the top of a file or a describe block; read `root` and `container` inside the tests.
 */
export function useTestRoot(): TestRoot {
  let root: Root | undefined;
  let container: HTMLDivElement | undefined;
  beforeEach(() => {
    globalThis.IS_REACT_ACT_ENVIRONMENT = true;
    container = document.createElement('div');
    document.body.append(container);
    root = createRoot(container);
  });
  afterEach(() => {
    const mounted = root;
    if (mounted) act(() => mounted.unmount());
    container?.remove();
    root = undefined;
    container = undefined;
  });
  return {
    get root() {
      if (!root) throw new Error('the test root exists only inside a test');
      return root;
    },
    get container() {
      if (!container) throw new Error('the test root exists only inside a test');
      return container;
    },
    remount() {
      const mounted = root;
      if (!mounted || !container) throw new Error('the test root exists only inside a test');
      act(() => mounted.unmount());
      root = createRoot(container);
    },
  };
}
