import { useMemo, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useFlag } from '../prefs';
import { AppIcons } from '../shared/icons';
import { ShortlistManager } from '../shortlists/ShortlistManager';
import { BandLegend } from '../table';
import { emptyPlayerFilter } from '../shared/filters';
import { appStore, useAppStore, type Lens } from '../store';
import { currentEdition } from '../store/saveContext';
import { ExportIdsButton } from './exportIds';
import { FilterChipsBar, useChipNames } from './FilterChipsBar';
import { FilterPanel } from './FilterPanel';
import { MessageToast, type ToastMessage } from './MessageToast';
import { SelectionBar } from './SelectionBar';
import { filterChips, type ChipText, type FilterChip } from './filterChips';
import { SuggestionBar } from './SuggestionBar';
import { SuggestionsPopover } from './SuggestionsPopover';
import { activeFilterChips, searchSuggestions, suggestionPatch, type Suggestion } from './suggestions';
import { paletteShortcutLabel } from '../shared/keys';

export interface PlayerToolbarProps {
  lens: Lens;
  selectMode: boolean;
  /** The selected uids, in the order they were ticked. */
  selected: readonly number[];
  /** Switches select mode; the table empties its selection. */
  onToggleSelect(): void;
  /** Opens the column chooser under the given button. */
  onOpenColumns(opener: HTMLElement): void;
  onClearSelection(): void;
  /** Opens the new-list dialog for these players, or for an empty list. */
  onNewList(uids: number[] | null): void;
  /** The FM27 verdict status lines and sweep bars, when the list asks for verdicts. */
  verdictBars?: ReactNode;
  /** The "Role attrs" switch, offered while a role filter is active. */
  roleAttrs: { on: boolean; onChange(on: boolean): void } | null;
  /** Empties the table's sort tiers (after a suggestion brought its own sort). */
  onClearTiers(): void;
  /** The label of the first sort tier's column, if it has one. */
  firstTierLabel: string | null;
}

export interface CountPill {
  loaded: number;
  matching: number;
  narrowed: boolean;
}

/** The count pill's figures: the loaded rows of the matching total, narrowed when the filter cut the save. */
export function countPill(
  loaded: number,
  matchTotal: number,
  nativeCount: number | null | undefined,
): CountPill {
  const whole = nativeCount ?? loaded;
  const matching = matchTotal > 0 ? matchTotal : whole;
  return { loaded, matching, narrowed: matchTotal > 0 && matchTotal < whole };
}

export type ShortlistHint =
  | { kind: 'none' }
  | { kind: 'filtered'; n: number; m: number }
  | { kind: 'missing'; n: number }
  | { kind: 'retiring'; n: number; m: number };

/** What the shortlist bar says about the active list's players the table does not show. */
export function shortlistHint(
  listSize: number,
  matchTotal: number,
  otherChips: number,
  hideRetiring: boolean,
): ShortlistHint {
  if (matchTotal >= listSize) return { kind: 'none' };
  if (otherChips > 0) return { kind: 'filtered', n: matchTotal, m: listSize };
  if (!hideRetiring) return { kind: 'missing', n: listSize - matchTotal };
  return { kind: 'retiring', n: matchTotal, m: listSize };
}

/** The player table's toolbar with the suggestion bar, the chips bar and the shortlist bar under it. */
export function PlayerToolbar({
  lens,
  selectMode,
  selected,
  onToggleSelect,
  onClearSelection,
  onNewList,
  roleAttrs,
  verdictBars = null,
  onOpenColumns,
  onClearTiers,
  firstTierLabel,
}: PlayerToolbarProps) {
  const { t, i18n } = useTranslation();
  const next = useFlag('ui.next.recruit');
  const text: ChipText = (key, options) => t(key, options ?? {});
  const filter = useAppStore((s) => s.filter);
  const rows = useAppStore((s) => s.rows);
  const matchTotal = useAppStore((s) => s.matchTotal);
  const readStatus = useAppStore((s) => s.readStatus);
  const managedReach = useAppStore((s) => s.managedReach);
  const top10 = useAppStore((s) => s.top10);
  const shortlistColl = useAppStore((s) => s.shortlistColl);
  const shortlistView = useAppStore((s) => s.shortlistView);
  const hideAbility = useAppStore((s) => s.hideAbility);
  const actions = appStore.getState();

  const [pending, setPending] = useState<Suggestion | null>(null);
  const [managerOpen, setManagerOpen] = useState(false);
  const [sugOpen, setSugOpen] = useState(false);
  const [toast, setToast] = useState<ToastMessage | null>(null);
  const [panelOpen, setPanelOpen] = useState(false);

  const names = useChipNames(filter);

  const activeList =
    shortlistColl.lists.find((l) => l.id === shortlistColl.activeId) ?? shortlistColl.lists[0];
  const fm27 = currentEdition() === 'fm27';
  const chips: FilterChip[] = useMemo(() => {
    const shown = lens === 'moneyball' ? { ...filter, rec_score_min: null } : filter;
    return filterChips(
      shown,
      {
        natName: names.natName,
        compName: names.compName,
        shortlist: { on: shortlistView, listName: activeList?.name ?? t('chip.shortlist') },
        interest27On: fm27 && lens === 'full',
      },
      text,
    );
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [filter, lens, names, shortlistView, activeList?.name, fm27]);
  const others = activeFilterChips(chips);
  // Every filter in force counts, the realistic-target one and the not-for-sale filter it brings alike.
  const filtersCount = chips.length;

  const suggestions = useMemo(
    () =>
      searchSuggestions(
        { reach: managedReach, gameDate: readStatus?.game_date_packed, lens, hideAbility },
        text,
      ),
    // The labels are texts of the current language: a language switch builds them again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [managedReach, readStatus?.game_date_packed, lens, hideAbility, i18n.language],
  );

  const apply = (suggestion: Suggestion, combine: boolean) => {
    actions.applyFilterPatch(suggestionPatch(suggestion, combine, lens, hideAbility));
    onClearTiers();
    setPending(null);
    setSugOpen(false);
  };
  const pick = (suggestion: Suggestion) => {
    if (others.length > 0) setPending(suggestion);
    else apply(suggestion, true);
  };

  const pill = countPill(rows.length, matchTotal, readStatus?.native_count);
  const listSize = activeList?.uids.length ?? 0;
  const hint = shortlistView
    ? shortlistHint(listSize, matchTotal, others.length, filter.hide_retiring !== false)
    : { kind: 'none' as const };

  const listButtons = (
    <>
      <button
        type="button"
        className="btn btn-ghost"
        aria-pressed={shortlistView}
        title={t('players.toolbar.shortlistTip')}
        onClick={() => actions.setShortlistView(!shortlistView)}
      >
        {t('chip.shortlist')}
        {listSize > 0 && <span className="fmt-count-badge">{listSize}</span>}
      </button>
      <button
        type="button"
        className="btn btn-ghost"
        title={t('players.toolbar.manageTip')}
        onClick={() => setManagerOpen(true)}
      >
        {t('players.toolbar.manage')}
      </button>
    </>
  );
  const roleAttrsBox = roleAttrs && (
    <label className="fmt-role-attrs" title={t('players.toolbar.roleAttrsTip')}>
      <input
        type="checkbox"
        checked={roleAttrs.on}
        onChange={(event) => roleAttrs.onChange(event.target.checked)}
      />{' '}
      {t('players.toolbar.roleAttrs')}
    </label>
  );
  const countPillElement = (
    <span
      className="fmt-count-pill"
      data-testid="count-pill"
      aria-live={next ? 'polite' : undefined}
      title={pill.narrowed ? t('players.toolbar.pillNarrowedTip') : t('players.toolbar.pillTip')}
    >
      <strong>{pill.loaded}</strong>{' '}
      {t('players.toolbar.pill', { matching: pill.matching, narrowed: pill.narrowed })}
    </span>
  );
  return (
    <div className="player-toolbar">
      <div className="fmt-toolbar" role="toolbar" aria-label={t('players.toolbar.label')}>
        <input
          type="search"
          className="fmt-toolbar-search"
          placeholder={
            next
              ? t('players.toolbar.search')
              : t('players.toolbar.searchClassic', { key: paletteShortcutLabel(t('nextShell.ctrlK')) })
          }
          aria-label={t('players.toolbar.search')}
          value={typeof filter.q === 'string' ? filter.q : ''}
          onChange={(event) =>
            actions.applyFilterPatch({ q: event.target.value === '' ? null : event.target.value })
          }
        />
        {next && <kbd className="fmt-key-hint">/</kbd>}
        <button
          type="button"
          className="btn btn-ghost"
          data-testid="filters-button"
          onClick={() => setPanelOpen(true)}
        >
          {t('players.toolbar.filters')}
          {filtersCount > 0 && <span className="fmt-count-badge">{filtersCount}</span>}
        </button>
        {!next && (
          <SuggestionsPopover
            open={sugOpen}
            onOpenChange={(open) => {
              setSugOpen(open);
              if (!open) setPending(null);
            }}
            presets={suggestions}
            reach={managedReach !== null}
            pending={pending}
            pendingCount={others.length}
            onPick={pick}
            onApply={apply}
            onBack={() => setPending(null)}
          />
        )}
        {next ? (
          <div role="group" aria-label={t('players.toolbar.lists')} className="fmt-toolbar-group">
            {listButtons}
          </div>
        ) : (
          listButtons
        )}
        <button
          type="button"
          className="btn btn-ghost"
          aria-pressed={top10}
          title={t('players.toolbar.top10Tip')}
          onClick={() => actions.setTop10(!top10)}
        >
          {t('players.toolbar.top10')}
        </button>
        <button
          type="button"
          className="btn btn-ghost"
          aria-pressed={selectMode}
          title={t('players.toolbar.selectTip')}
          onClick={onToggleSelect}
        >
          {t('players.toolbar.select')}
          {selected.length > 0 && <span className="fmt-count-badge">{selected.length}</span>}
        </button>
        {next && (
          <button
            type="button"
            className="btn btn-ghost"
            title={t('players.toolbar.columnsTip')}
            onClick={(event) => onOpenColumns(event.currentTarget)}
          >
            {t('players.toolbar.columns')}
          </button>
        )}
        <ExportIdsButton />
        <span className="fmt-toolbar-spacer" />
        {next ? (
          <>
            {roleAttrsBox}
            {countPillElement}
            {verdictBars}
          </>
        ) : (
          <>
            <BandLegend />
            {countPillElement}
            {verdictBars}
            {roleAttrsBox}
            <button
              type="button"
              className="btn btn-ghost btn-icon"
              title={t('players.toolbar.columnsTip')}
              aria-label={t('players.toolbar.columnsTip')}
              onClick={(event) => onOpenColumns(event.currentTarget)}
            >
              <AppIcons.cols size={15} aria-hidden="true" />
            </button>
          </>
        )}
      </div>
      {selectMode && (
        <SelectionBar
          selected={selected}
          loaded={rows.length}
          matchTotal={matchTotal}
          lists={shortlistColl.lists}
          onAdd={(listId, uids) => actions.addManyToShortlist(uids, listId)}
          onNewList={onNewList}
          onClear={onClearSelection}
          onDone={onToggleSelect}
        />
      )}
      {next && (
        <SuggestionBar
          presets={suggestions}
          reach={managedReach !== null}
          pending={pending}
          pendingCount={others.length}
          onPick={pick}
          onApply={apply}
          onBack={() => setPending(null)}
          orderNote={
            lens === 'moneyball' && firstTierLabel ? t('sug.orderNote', { col: firstTierLabel }) : null
          }
        />
      )}
      <FilterChipsBar
        chips={chips}
        onRemove={(chip) =>
          chip.key === 'shortlist'
            ? actions.setShortlistView(false)
            : actions.applyFilterPatch(chip.clearPatch)
        }
        onClearAll={() => actions.applyFilterPatch(emptyPlayerFilter())}
      />
      {shortlistView && (
        <div className="fmt-shortlist-bar" data-testid="shortlist-bar">
          <span>{t('players.toolbar.lists')}:</span>
          {shortlistColl.lists.map((list) => (
            <button
              key={list.id}
              type="button"
              className={
                list.id === shortlistColl.activeId ? 'btn btn-primary btn-sm' : 'btn btn-ghost btn-sm'
              }
              title={`${t('players.toolbar.show')} "${list.name}"`}
              onClick={() => actions.setActiveShortlist(list.id)}
            >
              {list.name} <span className="fmt-count-badge">{list.uids.length}</span>
            </button>
          ))}
          <button
            type="button"
            className="btn btn-ghost btn-sm"
            title={t('players.toolbar.newListTip')}
            onClick={() => onNewList(null)}
          >
            {t('players.toolbar.newList')}
          </button>
          {hint.kind === 'filtered' && (
            <span className="fmt-shortlist-hint">
              {t('players.toolbar.hintFiltered', { n: hint.n, m: hint.m })}{' '}
              <button
                type="button"
                className="btn btn-link"
                onClick={() => actions.applyFilterPatch(emptyPlayerFilter())}
              >
                {t('players.toolbar.showWholeList')}
              </button>
            </span>
          )}
          {hint.kind === 'missing' && (
            <span className="fmt-shortlist-hint">{t('players.toolbar.hintMissing', { n: hint.n })}</span>
          )}
          {hint.kind === 'retiring' && (
            <span className="fmt-shortlist-hint">
              {t('players.toolbar.hintRetiring', { n: hint.n, m: hint.m })}{' '}
              <button
                type="button"
                className="btn btn-link"
                onClick={() => actions.applyFilterPatch({ hide_retiring: false })}
              >
                {t('players.toolbar.showRetiring')}
              </button>
            </span>
          )}
        </div>
      )}
      {panelOpen && <FilterPanel onClose={() => setPanelOpen(false)} />}
      <ShortlistManager
        open={managerOpen}
        onClose={() => setManagerOpen(false)}
        onMessage={(text) => setToast((last) => ({ id: (last?.id ?? 0) + 1, text }))}
      />
      <MessageToast message={toast} onDismiss={() => setToast(null)} />
    </div>
  );
}
