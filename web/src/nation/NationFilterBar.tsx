import { useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { FilterChipsBar, useChipNames } from '../players/FilterChipsBar';
import { FilterPanel } from '../players/FilterPanel';
import { filterChips, type ChipText, type FilterChip } from '../players/filterChips';
import { basePlayerFilter, type PlayerFilter } from '../shared/filters';
import type { Lens } from '../store';
import { currentEdition } from '../store/saveContext';

/** The chips of the view's filter as the player list shows them; the reach chip is the one not counted. */
export function useNationChips(filter: PlayerFilter, lens: Lens): FilterChip[] {
  const { t } = useTranslation();
  const names = useChipNames(filter);
  const fm27 = currentEdition() === 'fm27';
  return useMemo(() => {
    const text: ChipText = (key, options) => t(key, options ?? {});
    const shown = lens === 'moneyball' ? { ...filter, rec_score_min: null } : filter;
    return filterChips(
      shown,
      {
        natName: names.natName,
        compName: names.compName,
        shortlist: { on: false, listName: '' },
        interest27On: fm27 && lens === 'full',
      },
      text,
    );
  }, [filter, lens, names, fm27, t]);
}

/** The number of set filters: every chip but the reach filter's. */
export function setFilterCount(chips: readonly FilterChip[]): number {
  return chips.filter((chip) => chip.key !== 'reach').length;
}

/**
 * Beside the list tabs: "Trained in {nation}", "Clear", "Filters · n" with the player list's filter dialog
 * (without its nationality and release-clause sections), and the set filters as removable chips.
 */
export function NationFilterBar({
  filter,
  chips,
  nationId,
  nationName,
  onChange,
}: {
  filter: PlayerFilter;
  chips: readonly FilterChip[];
  nationId: number;
  nationName: string;
  onChange(filter: PlayerFilter): void;
}) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const trainedIn = filter.homegrown_mode === 'nation';
  const count = setFilterCount(chips);
  return (
    <>
      <div className="nation-filters">
        <button
          type="button"
          className={trainedIn ? 'btn active' : 'btn'}
          aria-pressed={trainedIn}
          title={t('nation.trainedInTip', { nation: nationName })}
          onClick={() =>
            onChange(
              trainedIn
                ? { ...filter, homegrown_mode: null, homegrown_nation_id: null }
                : { ...filter, homegrown_mode: 'nation', homegrown_nation_id: nationId },
            )
          }
        >
          {t('nation.trainedIn', { nation: nationName })}
        </button>
        {count > 0 && (
          <button type="button" className="btn-ghost" onClick={() => onChange(basePlayerFilter())}>
            {t('nation.clear')}
          </button>
        )}
        <button
          type="button"
          className="btn"
          data-testid="nation-filters-button"
          onClick={() => setOpen(true)}
        >
          {t('nation.filters', { hasCount: count > 0 ? 'true' : 'false', n: count })}
        </button>
      </div>
      <FilterChipsBar
        chips={chips}
        onRemove={(chip) => onChange({ ...filter, ...chip.clearPatch })}
        onClearAll={() => onChange(basePlayerFilter())}
      />
      {open && (
        <FilterPanel
          initial={filter}
          showNationality={false}
          showClause={false}
          onApply={onChange}
          onClose={() => setOpen(false)}
        />
      )}
    </>
  );
}
