import { useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { invoke } from '../ipc';
import { scoutFogFlag } from '../scout/lensFog';
import type { PlayerFilter } from '../shared/filters';
import { appStore } from '../store';
import type { FilterChip } from './filterChips';

function needsNames(filter: PlayerFilter): boolean {
  return (
    (filter.nation_ids?.length ?? 0) > 0 ||
    filter.nation_id != null ||
    filter.homegrown_nation_id != null ||
    (filter.competition_ids?.length ?? 0) > 0
  );
}

interface NamedRow {
  id: number;
  name: string;
}

async function nameMap(command: string, args: Record<string, unknown>): Promise<Map<number, string>> {
  try {
    const rows = await invoke<NamedRow[]>(command, args);
    return new Map((Array.isArray(rows) ? rows : []).map((row) => [row.id, row.name]));
  } catch {
    return new Map();
  }
}

export interface ChipNames {
  natName(id: number): string;
  compName(id: number): string;
}

/**
 * The names of the nations and competitions a filter's chips show, asked once the filter first names one; an id
 * without a known name reads "Nation #{id}" or "Competition #{id}".
 */
export function useChipNames(filter: PlayerFilter): ChipNames {
  const { t } = useTranslation();
  const [nations, setNations] = useState<ReadonlyMap<number, string>>(new Map());
  const [comps, setComps] = useState<ReadonlyMap<number, string>>(new Map());
  const asked = useRef(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  const wanted = needsNames(filter);
  useEffect(() => {
    if (asked.current || !wanted) return;
    asked.current = true;
    const { mode, hideAbility } = appStore.getState();
    void Promise.all([
      nameMap('db_query_nation_directory', { q: null, sex: null, scoutFog: scoutFogFlag(mode, hideAbility) }),
      nameMap('db_query_competition_directory', { sex: null }),
    ]).then(([n, c]) => {
      if (!mounted.current) return;
      setNations(n);
      setComps(c);
    });
  }, [wanted]);
  return useMemo(
    () => ({
      natName: (id: number) => nations.get(id) ?? t('filter.nationFallback', { id }),
      compName: (id: number) => comps.get(id) ?? t('filter.competitionFallback', { id }),
    }),
    [nations, comps, t],
  );
}

/** The set criteria of a filter as removable chips, with "Clear all" after them. */
export function FilterChipsBar({
  chips,
  onRemove,
  onClearAll,
}: {
  chips: readonly FilterChip[];
  onRemove(chip: FilterChip): void;
  onClearAll(): void;
}) {
  const { t } = useTranslation();
  if (chips.length === 0) return null;
  return (
    <div className="fmt-chips-bar" data-testid="chips-bar">
      {chips.map((chip) => (
        <span key={chip.key} className="fmt-chip" data-chip={chip.key}>
          <span className="fmt-chip-k">{chip.k}</span> <span className="fmt-chip-v">{chip.v}</span>
          <button
            type="button"
            className="fmt-chip-x"
            aria-label={t('players.toolbar.clearChip', { label: chip.k })}
            onClick={() => onRemove(chip)}
          >
            ×
          </button>
        </span>
      ))}
      <button type="button" className="btn btn-link" onClick={onClearAll}>
        {t('players.toolbar.clearAll')}
      </button>
    </div>
  );
}
