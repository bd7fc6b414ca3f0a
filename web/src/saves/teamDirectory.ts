import { useEffect, useState } from 'react';
import { invoke } from '../ipc';

/** A club as the job dialogs list it. */
export interface DirectoryClub {
  id: number;
  name: string;
  league_name: string | null;
}

/** A nation as the manual-job dialog lists it. */
export interface DirectoryNation {
  id: number;
  name: string;
  players: number;
}

/** What the directories are asked with: the page's sex filter and Scout-fog flag. */
export interface DirectoryContext {
  sex: number | null;
  scoutFog: boolean;
}

/** The pause after the last keystroke before the directory is asked. */
export const SEARCH_DELAY_MS = 180;

function queryText(text: string): string | null {
  const trimmed = text.trim();
  return trimmed === '' ? null : trimmed;
}

/** Clubs matching a text; a rejected call lists none. */
export async function searchClubs(text: string, context: DirectoryContext): Promise<DirectoryClub[]> {
  try {
    const rows = await invoke<DirectoryClub[]>('db_query_club_directory', {
      q: queryText(text),
      sex: context.sex,
      competition: null,
      scoutFog: context.scoutFog,
    });
    return Array.isArray(rows) ? rows : [];
  } catch {
    return [];
  }
}

/** Nations matching a text; a rejected call lists none. */
export async function searchNations(text: string, context: DirectoryContext): Promise<DirectoryNation[]> {
  try {
    const rows = await invoke<DirectoryNation[]>('db_query_nation_directory', {
      q: queryText(text),
      sex: context.sex,
      scoutFog: context.scoutFog,
    });
    return Array.isArray(rows) ? rows : [];
  } catch {
    return [];
  }
}

/**
 * The rows of a directory search that runs SEARCH_DELAY_MS after the text (or anything in `deps`) last
 * changed, and once on opening. Answers that arrive after a newer search started are dropped.
 */
export function useDirectorySearch<T>(
  text: string,
  search: (text: string) => Promise<T[]>,
  deps: readonly unknown[],
): { rows: T[]; loading: boolean } {
  const [rows, setRows] = useState<T[]>([]);
  const [loading, setLoading] = useState(true);
  useEffect(() => {
    let current = true;
    setLoading(true);
    const timer = setTimeout(() => {
      void search(text).then((found) => {
        if (!current) return;
        setRows(found);
        setLoading(false);
      });
    }, SEARCH_DELAY_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
    // The search function is chosen by `deps`; a new function object alone is no reason to ask again.
  }, [text, ...deps]);
  return { rows, loading };
}
