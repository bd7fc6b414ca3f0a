import { invoke } from '../ipc';

export type WindowOp =
  'minimize' | 'toggle_maximize' | 'internal_toggle_maximize' | 'close' | 'start_dragging';

/** The page runs in one window; the shell knows it by this label. */
const WINDOW_LABEL = 'main';

/**
 * Runs a window operation on the page's own window. A window that cannot be moved or resized (or a page
 * without the desktop shell) leaves the bar as it is: there is nothing useful to tell the user.
 */
export async function windowOp(op: WindowOp): Promise<void> {
  try {
    await invoke(`plugin:window|${op}`, { label: WINDOW_LABEL });
  } catch {
    // ignored on purpose
  }
}
