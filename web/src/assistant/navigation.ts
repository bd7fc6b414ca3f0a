import type { Lens } from '../store';

/** What the app lets the assistant's views do outside them: the screens its answers lead to. */
export interface AssistantNav {
  /** Switches the lens, as the header's lens switch does. */
  requestMode(lens: Lens): void;
  /** Opens the feedback form as a bug report; absent where there is no form. */
  reportProblem?: () => void;
  openPlayer(uid: number): void;
  /** Loads up to three players by uid into Compare and opens it. */
  openCompare(uids: readonly number[]): void;
  openAnalysis(): void;
  /** The player search view. */
  openSearch(): void;
  /** Creates an app shortlist (a blank name gets the next "List {n}"), makes it active and gives its id. */
  createShortlist(name: string): string;
  addManyToShortlist(uids: readonly number[], listId: string): void;
}
