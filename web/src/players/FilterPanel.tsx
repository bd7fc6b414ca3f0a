import { useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { positionTerm } from '../i18n/terms';
import { deleteFilterPreset, listFilterPresets, saveFilterPreset, type FilterPreset } from '../prefs';
import { lensHelpers } from '../scout/lensFog';
import { DialogFrame } from '../shared/DialogFrame';
import { basePlayerFilter, emptyPlayerFilter, type PlayerFilter } from '../shared/filters';
import { appStore, useAppStore } from '../store';
import { currentEdition } from '../store/saveContext';
import { lensFilterPatch } from './effectiveFilter';
import { filterFromPanel, panelFromFilter, type PanelContext, type PanelState } from './panelMapping';
import { quickPresetPatch, quickPresets, type QuickPreset } from './suggestions';

export interface FilterPanelProps {
  onClose(): void;
  /** Apply mode: the complete filter goes to the caller instead of the store. */
  onApply?(filter: PlayerFilter): void;
  initial?: PlayerFilter;
  showNationality?: boolean;
  showRec?: boolean;
  showClause?: boolean;
}

const EU_CHOICES: Array<[string | null, string]> = [
  [null, 'any'],
  ['eu', 'euOnly'],
  ['non_eu', 'nonEuOnly'],
  ['unknown', 'euUnknown'],
];
const FOOT_CHOICES: Array<[string | null, string]> = [
  [null, 'any'],
  ['left', 'footLeft'],
  ['right', 'footRight'],
  ['both', 'footBoth'],
];

const POSITIONS = ['GK', 'DC', 'DL', 'DR', 'WBL', 'WBR', 'DM', 'MC', 'ML', 'MR', 'AMC', 'AML', 'AMR', 'STC'];

/** The "Filter players" dialog: live (every change searches) or apply mode (the caller gets the filter). */
export function FilterPanel({
  onClose,
  onApply,
  initial,
  showNationality = true,
  showRec = true,
  showClause = true,
}: FilterPanelProps) {
  const { t } = useTranslation();
  const storeFilter = useAppStore((s) => s.filter);
  const lens = useAppStore((s) => s.mode);
  const hideAbility = useAppStore((s) => s.hideAbility);
  const managedReach = useAppStore((s) => s.managedReach);
  const matchTotal = useAppStore((s) => s.matchTotal);
  const gameDate = useAppStore((s) => s.readStatus?.game_date_packed);
  const live = onApply === undefined;
  const [start] = useState<PlayerFilter>(() => initial ?? storeFilter);
  const context: PanelContext = useMemo(() => {
    const helpers = lensHelpers(lens, hideAbility);
    const fm27 = currentEdition() === 'fm27';
    return {
      abilityShown: helpers.abilityShown,
      showClause,
      showNationality,
      recShown: showRec && lens !== 'moneyball',
      verdictsOn: fm27 && lens === 'full' && live,
      fm27,
      managedReach,
      gameDate,
      start,
    };
  }, [lens, hideAbility, showClause, showNationality, showRec, live, managedReach, gameDate, start]);
  const [panel, setPanel] = useState<PanelState>(() => panelFromFilter(start, context));
  const [presets, setPresets] = useState<FilterPreset[]>(() => listFilterPresets());
  const [name, setName] = useState('');
  const first = useRef(true);

  // Live mode searches with every change after the first render.
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    if (live) appStore.getState().applyFilterPatch(filterFromPanel(panel, context));
  }, [panel, context, live]);

  const change = (edit: (draft: PanelState) => void) =>
    setPanel((current) => {
      const draft: PanelState = structuredClone(current);
      edit(draft);
      return draft;
    });
  const reset = () => {
    first.current = true;
    setPanel(panelFromFilter(emptyPlayerFilter(), context));
    if (live) appStore.getState().applyFilterPatch(emptyPlayerFilter());
    else onApply?.(basePlayerFilter());
  };
  const applyPatch = (patch: PlayerFilter) => {
    if (live) appStore.getState().applyFilterPatch(patch);
    else onApply?.({ ...basePlayerFilter(), ...start, ...patch });
    onClose();
  };
  const runPreset = async (preset: QuickPreset) =>
    applyPatch(await quickPresetPatch(preset, lens, hideAbility));
  const applySaved = (saved: FilterPreset) => {
    const extra: PlayerFilter = {};
    if (!context.recShown) extra.rec_score_min = null;
    if (!showClause) {
      for (const key of [
        'has_release_clause',
        'release_clause_max',
        'unsettled',
        'has_sell_on',
        'has_future_transfer',
      ])
        extra[key] = null;
    }
    const patch = { ...saved.filter, ...extra, ...lensFilterPatch(lens, hideAbility) };
    if (live) appStore.getState().applyFilterPatch({ ...emptyPlayerFilter(), ...patch });
    else onApply?.({ ...basePlayerFilter(), ...patch });
    onClose();
  };
  const main = () => {
    if (live) appStore.getState().applyFilterPatch(filterFromPanel(panel, context));
    else onApply?.({ ...basePlayerFilter(), ...start, ...filterFromPanel(panel, context) });
    onClose();
  };
  const numberBox = (key: keyof PanelState['numbers'], label: string, placeholder: string) => (
    <label className="fmt-fp-field">
      <span>{label}</span>
      <input
        inputMode="numeric"
        aria-label={label}
        placeholder={placeholder}
        value={panel.numbers[key]}
        onChange={(e) => change((d) => (d.numbers[key] = e.target.value))}
      />
    </label>
  );
  const quick = quickPresets(
    {
      gameDate,
      reach: managedReach,
      hideAbility: context.abilityShown === false && lens === 'full',
      fm27: context.fm27,
    },
    (k, o) => t(k, o ?? {}),
  );

  return (
    <DialogFrame title={t('players.panel.title')} className="fmt-filter-panel" closeButton onClose={onClose}>
      <div className="fmt-fp-body">
        <aside className="fmt-fp-rail">
          <h4>{t('players.panel.saved')}</h4>
          {presets.length === 0 && <p className="fmt-fp-empty">{t('players.panel.savedEmpty')}</p>}
          {presets.map((saved) => (
            <div key={saved.name} className="fmt-fp-saved">
              <button
                type="button"
                className="btn btn-link"
                title={t('players.panel.applySaved')}
                onClick={() => applySaved(saved)}
              >
                {saved.name}
              </button>
              <button
                type="button"
                className="btn btn-ghost btn-sm"
                aria-label={t('players.panel.deleteSaved', { name: saved.name })}
                onClick={() => setPresets(deleteFilterPreset(saved.name))}
              >
                ×
              </button>
            </div>
          ))}
          <input
            placeholder={t('players.panel.namePlaceholder')}
            value={name}
            onChange={(e) => setName(e.target.value)}
          />
          <button
            type="button"
            className="btn btn-ghost btn-sm"
            title={t('players.panel.saveTip')}
            disabled={name.trim() === ''}
            onClick={() => {
              setPresets(
                saveFilterPreset(name, {
                  ...basePlayerFilter(),
                  ...start,
                  ...filterFromPanel(panel, context),
                }),
              );
              setName('');
            }}
          >
            {t('players.panel.save')}
          </button>
        </aside>
        <div className="fmt-fp-pane">
          <h4>{t('players.panel.quickPresets')}</h4>
          <div className="fmt-fp-presets">
            {quick.map((preset) => (
              <button
                key={preset.label}
                type="button"
                className="fmt-chip-btn"
                onClick={() => void runPreset(preset)}
              >
                {preset.label}
              </button>
            ))}
          </div>
          <h4>{t('players.panel.ageHeight')}</h4>
          {numberBox('age_min', t('players.panel.ageFrom'), '14')}
          {numberBox('age_max', t('players.panel.ageTo'), '45')}
          {numberBox('height_min', t('players.panel.heightFrom'), '150')}
          {numberBox('height_max', t('players.panel.heightTo'), '210')}
          <h4>{t('players.panel.valueWage')}</h4>
          <label className="fmt-fp-field">
            <span>{t('players.panel.valueFrom')}</span>
            <input
              inputMode="decimal"
              aria-label={t('players.panel.valueFrom')}
              placeholder="0"
              value={panel.valueMin}
              onChange={(e) => change((d) => (d.valueMin = e.target.value))}
            />
          </label>
          <label className="fmt-fp-field">
            <span>{t('players.panel.valueTo')}</span>
            <input
              inputMode="decimal"
              aria-label={t('players.panel.valueTo')}
              placeholder="∞"
              value={panel.valueMax}
              onChange={(e) => change((d) => (d.valueMax = e.target.value))}
            />
          </label>
          <select
            aria-label={t('players.panel.unit')}
            value={panel.valueUnit}
            onChange={(e) => change((d) => (d.valueUnit = e.target.value === 'K' ? 'K' : 'M'))}
          >
            <option value="K">K</option>
            <option value="M">M</option>
          </select>
          <label className="fmt-fp-field">
            <span>{t('players.panel.wageCap')}</span>
            <input
              inputMode="decimal"
              aria-label={t('players.panel.wageCap')}
              placeholder="∞"
              value={panel.wageMax}
              onChange={(e) => change((d) => (d.wageMax = e.target.value))}
            />
          </label>
          {context.abilityShown && (
            <>
              <h4>{t('players.panel.ability')}</h4>
              {numberBox('ca_min', t('players.panel.caFrom'), '1')}
              {numberBox('ca_max', t('players.panel.caTo'), '200')}
              {numberBox('pa_min', t('players.panel.paFrom'), '1')}
              {numberBox('pa_max', t('players.panel.paTo'), '200')}
            </>
          )}
          <h4>{t('players.panel.eu')}</h4>
          <div role="group" aria-label={t('players.panel.eu')}>
            {EU_CHOICES.map(([value, key]) => (
              <button
                key={key}
                type="button"
                aria-pressed={panel.euStatus === value}
                onClick={() => change((d) => (d.euStatus = value))}
              >
                {t(`players.panel.${key}`)}
              </button>
            ))}
          </div>
          <h4>{t('players.panel.foot')}</h4>
          <div role="group" aria-label={t('players.panel.foot')}>
            {FOOT_CHOICES.map(([value, key]) => (
              <button
                key={key}
                type="button"
                aria-pressed={panel.strongFoot === value}
                onClick={() => change((d) => (d.strongFoot = value))}
              >
                {t(`players.panel.${key}`)}
              </button>
            ))}
          </div>
          <h4>{t('players.panel.position')}</h4>
          <div className="fmt-fp-positions">
            {POSITIONS.map((slot) => (
              <button
                key={slot}
                type="button"
                aria-pressed={panel.positions.includes(slot)}
                onClick={() =>
                  change((d) => {
                    d.positions = d.positions.includes(slot)
                      ? d.positions.filter((s) => s !== slot)
                      : [...d.positions, slot];
                  })
                }
              >
                {positionTerm(slot)}
              </button>
            ))}
          </div>
          {panel.positions.length >= 2 && (
            <label>
              <input
                type="checkbox"
                checked={panel.coverAll}
                onChange={(e) => change((d) => (d.coverAll = e.target.checked))}
              />{' '}
              {t('players.panel.coverAll')}
            </label>
          )}
          <label>
            <input
              type="checkbox"
              checked={panel.exact}
              onChange={(e) => change((d) => (d.exact = e.target.checked))}
            />{' '}
            {t('players.panel.exact')}
          </label>
          <label>
            <input
              type="checkbox"
              checked={panel.showRetiring}
              onChange={(e) => change((d) => (d.showRetiring = e.target.checked))}
            />{' '}
            {t('players.panel.showRetiring')}
          </label>
          <label>
            <input
              type="checkbox"
              checked={panel.showStaff}
              onChange={(e) => change((d) => (d.showStaff = e.target.checked))}
            />{' '}
            {t('players.panel.showStaff')}
          </label>
        </div>
      </div>
      <div className="dialog-actions">
        <button type="button" className="btn btn-ghost" onClick={reset}>
          {t('players.panel.reset')}
        </button>
        <button type="button" className="btn btn-primary" onClick={main}>
          {live ? t('players.panel.show', { n: matchTotal }) : t('players.panel.apply')}
        </button>
      </div>
    </DialogFrame>
  );
}
