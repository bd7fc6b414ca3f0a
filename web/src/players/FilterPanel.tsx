import { useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { positionTerm } from '../i18n/terms';
import { deleteFilterPreset, listFilterPresets, saveFilterPreset, type FilterPreset } from '../prefs';
import { loadLeagues } from '../saves/ReferenceLeaguePicker';
import { searchNations } from '../saves/teamDirectory';
import { lensHelpers, scoutFogFlag } from '../scout/lensFog';
import { DialogFrame } from '../shared/DialogFrame';
import { basePlayerFilter, emptyPlayerFilter, type PlayerFilter } from '../shared/filters';
import { appStore, useAppStore } from '../store';
import { currentEdition } from '../store/saveContext';
import { lensFilterPatch } from '../shortlists/effectiveFilter';
import {
  BuildBlock,
  Choices,
  ContractRows,
  ContractTypeBlock,
  GemsRow,
  homegrownChoices,
  NumberBox,
  PerformanceBlock,
  ReachBlock,
  RoleBlock,
  Row,
  Toggle,
  VerdictBlock,
  wageCapDesc,
} from './panelBlocks';
import { PANEL_SECTIONS, panelChips, sectionCounts, type PanelSection } from './panelChips';
import { filterFromPanel, panelFromFilter, type PanelContext, type PanelState } from './panelMapping';
import {
  AttributeBlocks,
  ClubBox,
  ListPicker,
  NationBox,
  StatRows,
  homegrownClubName,
  rememberHomegrownClub,
  type NamedEntry,
} from './panelPickers';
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
const SEX_CHOICES: Array<[0 | 1 | null, string]> = [
  [1, 'men'],
  [0, 'women'],
  [null, 'both'],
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
  const text = (key: string, options?: Record<string, unknown>) => t(key, options ?? {});
  const storeFilter = useAppStore((s) => s.filter);
  const lens = useAppStore((s) => s.mode);
  const hideAbility = useAppStore((s) => s.hideAbility);
  const managedReach = useAppStore((s) => s.managedReach);
  const matchTotal = useAppStore((s) => s.matchTotal);
  const gameDate = useAppStore((s) => s.readStatus?.game_date_packed);
  const scope = useAppStore((s) => s.scope);
  const saveId = useAppStore((s) => s.readStatus?.save_id);
  const ctxSex = useAppStore((s) => s.ctxSex);
  const genderMixed = useAppStore((s) => s.genderMixed);
  const sexScope = useAppStore((s) => s.sexScope);
  const live = onApply === undefined;
  const [start] = useState<PlayerFilter>(() => initial ?? storeFilter);
  const fm27 = currentEdition() === 'fm27';
  const context: PanelContext = useMemo(() => {
    const helpers = lensHelpers(lens, hideAbility);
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
  }, [lens, hideAbility, showClause, showNationality, showRec, live, managedReach, gameDate, start, fm27]);
  const [panel, setPanel] = useState<PanelState>(() => panelFromFilter(start, context));
  const [presets, setPresets] = useState<FilterPreset[]>(() => listFilterPresets());
  const [name, setName] = useState('');
  const [section, setSection] = useState<PanelSection>('scope');
  const [nations, setNations] = useState<NamedEntry[]>([]);
  const [competitions, setCompetitions] = useState<NamedEntry[]>([]);
  const first = useRef(true);
  const abilityHiddenInFull = lens === 'full' && hideAbility;
  const managedClubId = scope?.managed_club_id ?? null;
  const clubName = homegrownClubName(saveId, panel.homegrownClubId, {
    id: managedClubId,
    name: scope?.managed_club_name ?? null,
  });
  const managedNationId = scope?.managed_nation_id ?? null;

  // Live mode searches with every change after the first render.
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    if (live) appStore.getState().applyFilterPatch(filterFromPanel(panel, context));
  }, [panel, context, live]);

  // The directories behind the pickers, asked once; a failed look-up leaves its picker empty.
  const needNations = showNationality || panel.homegrownMode === 'nation' || panel.homegrownMode === 'either';
  const nationsAsked = useRef(false);
  useEffect(() => {
    if (!needNations || nationsAsked.current) return;
    nationsAsked.current = true;
    const { mode, hideAbility: hidden } = appStore.getState();
    void searchNations('', { sex: null, scoutFog: scoutFogFlag(mode, hidden) }).then((rows) =>
      setNations(rows.map((row) => ({ id: row.id, name: row.name }))),
    );
  }, [needNations]);
  useEffect(() => {
    let current = true;
    void loadLeagues().then((rows) => {
      if (current) setCompetitions(rows.map((row) => ({ id: row.id, name: row.name })));
    });
    return () => {
      current = false;
    };
  }, []);
  const nationNames = useMemo(() => new Map(nations.map((n) => [n.id, n.name])), [nations]);
  const competitionNames = useMemo(() => new Map(competitions.map((c) => [c.id, c.name])), [competitions]);
  const names = {
    natName: (id: number) => nationNames.get(id) ?? t('filter.nationFallback', { id }),
    compName: (id: number) => competitionNames.get(id) ?? t('filter.competitionFallback', { id }),
  };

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
    <NumberBox
      label={label}
      placeholder={placeholder}
      value={panel.numbers[key]}
      onChange={(v) => change((d) => (d.numbers[key] = v))}
    />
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
  const chips = panelChips(panel, context, names, text);
  const counts = sectionCounts(panel, context);
  const block = (owner: PanelSection) => ({ hidden: owner !== section, 'data-section': owner });
  const blockProps = { panel, change, context };
  const homegrown = panel.homegrownMode;

  return (
    <DialogFrame title={t('filter.title')} className="fmt-filter-panel" closeButton onClose={onClose}>
      <div className="fmt-fp-head">
        {managedClubId !== null && ctxSex !== null && (
          <span className="fmt-fp-scope" title={t('filter.scopeLockedTip')}>
            {t(ctxSex === 1 ? 'filter.scopeMen' : 'filter.scopeWomen')}
          </span>
        )}
        {managedClubId === null && genderMixed && (
          <div role="group" aria-label={t('filter.sexGroup')} className="fmt-fp-choices">
            {SEX_CHOICES.map(([value, key]) => (
              <button
                key={key}
                type="button"
                aria-pressed={sexScope === value}
                onClick={() => appStore.getState().setSexScope(value)}
              >
                {t(`filter.${key}`)}
              </button>
            ))}
          </div>
        )}
      </div>
      {chips.length > 0 && (
        <div className="fmt-fp-chips" data-testid="panel-chips">
          {chips.map((chip) => (
            <span key={chip.key} className="fmt-chip" data-chip={chip.key}>
              {chip.label}
              <button
                type="button"
                className="fmt-chip-x"
                aria-label={t('filter.removeChip', { label: chip.label })}
                onClick={() => change(chip.clear)}
              >
                ×
              </button>
            </span>
          ))}
          <button type="button" className="btn btn-link btn-sm" onClick={reset}>
            {t('filter.clearAll')}
          </button>
        </div>
      )}
      <div className="fmt-fp-body">
        <aside className="fmt-fp-rail">
          <nav aria-label={t('filter.sections')}>
            {PANEL_SECTIONS.map((id) => (
              <button
                key={id}
                type="button"
                className="fmt-fp-section"
                aria-pressed={section === id}
                data-section={id}
                onClick={() => setSection(id)}
              >
                <span className="fmt-fp-section-name">{t(`filter.section.${id}`)}</span>
                {id === 'performance' && <span className="fmt-fp-new">{t('filter.new')}</span>}
                {counts[id] > 0 && <span className="fmt-fp-count">{counts[id]}</span>}
              </button>
            ))}
          </nav>
          <h4>{t('filter.saved')}</h4>
          {presets.length === 0 && <p className="fmt-fp-empty">{t('filter.savedEmpty')}</p>}
          {presets.map((saved) => (
            <div key={saved.name} className="fmt-fp-saved">
              <button
                type="button"
                className="btn btn-link"
                title={t('filter.applySaved')}
                onClick={() => applySaved(saved)}
              >
                {saved.name}
              </button>
              <button
                type="button"
                className="btn btn-ghost btn-sm"
                aria-label={t('filter.deleteSaved', { name: saved.name })}
                onClick={() => setPresets(deleteFilterPreset(saved.name))}
              >
                ×
              </button>
            </div>
          ))}
          <form
            onSubmit={(e) => {
              e.preventDefault();
              if (name.trim() === '') return;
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
            <input
              placeholder={t('filter.namePlaceholder')}
              value={name}
              onChange={(e) => setName(e.target.value)}
            />
            <button
              type="submit"
              className="btn btn-ghost btn-sm"
              title={t('filter.saveTip')}
              disabled={name.trim() === ''}
            >
              {t('filter.save')}
            </button>
          </form>
        </aside>
        <div className="fmt-fp-pane">
          <section {...block('scope')}>
            <h4>{t('filter.quickPresets')}</h4>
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
          </section>
          <section {...block('physical')}>
            <h4>{t('filter.ageHeight')}</h4>
            <Row label={t('filter.age')} desc={t('filter.ageDesc')}>
              {numberBox('age_min', t('filter.ageFrom'), '14')}
              {numberBox('age_max', t('filter.ageTo'), '45')}
            </Row>
            <Row label={t('filter.height')} desc={t('filter.heightDesc')}>
              {numberBox('height_min', t('filter.heightFrom'), '150')}
              {numberBox('height_max', t('filter.heightTo'), '210')}
            </Row>
          </section>
          <section {...block('contract')}>
            <h4>{t('filter.valueWage')}</h4>
            <Row label={t('filter.value')} desc={t('filter.valueDesc')}>
              <NumberBox
                decimal
                label={t('filter.valueFrom')}
                placeholder="0"
                value={panel.valueMin}
                onChange={(v) => change((d) => (d.valueMin = v))}
              />
              <NumberBox
                decimal
                label={t('filter.valueTo')}
                placeholder="∞"
                value={panel.valueMax}
                onChange={(v) => change((d) => (d.valueMax = v))}
              />
              <select
                aria-label={t('filter.unit')}
                value={panel.valueUnit}
                onChange={(e) => change((d) => (d.valueUnit = e.target.value === 'K' ? 'K' : 'M'))}
              >
                <option value="K">K</option>
                <option value="M">M</option>
              </select>
            </Row>
            <Row label={t('filter.wageCap')} desc={wageCapDesc(text)}>
              <NumberBox
                decimal
                label={t('filter.wageCap')}
                placeholder="∞"
                value={panel.wageMax}
                onChange={(v) => change((d) => (d.wageMax = v))}
              />
            </Row>
            <ContractRows {...blockProps} />
          </section>
          {context.abilityShown && (
            <section {...block('ability')}>
              <h4>{t('filter.ability')}</h4>
              <Row label={t('filter.ca')} desc={t('filter.caDesc')}>
                {numberBox('ca_min', t('filter.caFrom'), '1')}
                {numberBox('ca_max', t('filter.caTo'), '200')}
              </Row>
              <Row label={t('filter.pa')} desc={t('filter.paDesc')}>
                {numberBox('pa_min', t('filter.paFrom'), '1')}
                {numberBox('pa_max', t('filter.paTo'), '200')}
              </Row>
            </section>
          )}
          {!abilityHiddenInFull && (
            <section {...block('ability')}>
              <GemsRow {...blockProps} />
            </section>
          )}
          <section {...block('position')}>
            <h4>{t('filter.position')}</h4>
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
              <>
                <span className="fmt-fp-desc">
                  {t(panel.coverAll ? 'filter.allOf' : 'filter.anyOf', {
                    n: panel.positions.length,
                  })}
                </span>
                <Toggle
                  label={t('filter.coverAll')}
                  desc={t('filter.coverAllDesc')}
                  checked={panel.coverAll}
                  onChange={(on) => change((d) => (d.coverAll = on))}
                />
              </>
            )}
            <Toggle
              label={t('filter.exact')}
              desc={t('filter.exactDesc')}
              checked={panel.exact}
              onChange={(on) => change((d) => (d.exact = on))}
            />
          </section>
          <section {...block('contract')}>
            <ContractTypeBlock {...blockProps} />
          </section>
          <section {...block('performance')}>
            <PerformanceBlock {...blockProps} />
            {showClause && (
              <>
                <h4>{t('filter.statistics')}</h4>
                <StatRows rows={panel.statRows} change={change} />
              </>
            )}
          </section>
          {showNationality && (
            <section {...block('scope')}>
              <h4>{t('filter.nationality')}</h4>
              <ListPicker
                entries={nations}
                picked={panel.nationIds}
                placeholder={t('filter.typeNation')}
                emptyText={t('filter.anyNationality')}
                nameOf={names.natName}
                onPick={(id) => change((d) => (d.nationIds = [...d.nationIds, id]))}
                onRemove={(id) => change((d) => (d.nationIds = d.nationIds.filter((x) => x !== id)))}
              />
            </section>
          )}
          <section {...block('scope')}>
            <h4>{t('filter.competition')}</h4>
            <ListPicker
              entries={competitions}
              picked={panel.competitionIds}
              placeholder={t('filter.typeCompetition')}
              emptyText={t('filter.anyCompetition')}
              nameOf={names.compName}
              onPick={(id) => change((d) => (d.competitionIds = [...d.competitionIds, id]))}
              onRemove={(id) => change((d) => (d.competitionIds = d.competitionIds.filter((x) => x !== id)))}
            />
            <Row label={t('filter.leagueStrength')} desc={t('filter.leagueStrengthDesc')}>
              {numberBox('league_reputation_min', t('filter.leagueStrength'), t('filter.none'))}
            </Row>
          </section>
          <section {...block('scope')}>
            <h4>{t('filter.eu')}</h4>
            <Choices
              label={t('filter.eu')}
              value={panel.euStatus}
              choices={EU_CHOICES.map(([value, key]) => ({ value, text: t(`filter.${key}`) }))}
              onChange={(v) => change((d) => (d.euStatus = v))}
            />
            <p className="fmt-fp-desc">{t('filter.euNote')}</p>
          </section>
          <section {...block('scope')}>
            <h4>{t('filter.homegrown')}</h4>
            <Choices
              label={t('filter.homegrown')}
              value={homegrown}
              choices={homegrownChoices(text)}
              onChange={(v) => change((d) => (d.homegrownMode = v))}
            />
            {(homegrown === 'club' || homegrown === 'either') && (
              <ClubBox
                clubName={clubName}
                managedClubId={managedClubId}
                onPick={(id, picked) => {
                  rememberHomegrownClub(saveId, id, picked);
                  change((d) => (d.homegrownClubId = id));
                }}
              />
            )}
            {(homegrown === 'nation' || homegrown === 'either') && (
              <NationBox
                nations={nations}
                nationName={panel.homegrownNationId === null ? null : names.natName(panel.homegrownNationId)}
                managedNationId={managedNationId}
                onPick={(id) => change((d) => (d.homegrownNationId = id))}
              />
            )}
            <p className="fmt-fp-desc">{t('filter.homegrownHint')}</p>
          </section>
          <section {...block('position')}>
            <RoleBlock {...blockProps} />
          </section>
          <section {...block('physical')}>
            <h4>{t('filter.foot')}</h4>
            <Choices
              label={t('filter.foot')}
              value={panel.strongFoot}
              choices={FOOT_CHOICES.map(([value, key]) => ({ value, text: t(`filter.${key}`) }))}
              onChange={(v) => change((d) => (d.strongFoot = v))}
            />
          </section>
          <section {...block('physical')}>
            <BuildBlock {...blockProps} />
          </section>
          {(fm27 || managedReach !== null) && (
            <section {...block('scope')}>
              <h4>{t('filter.willTheyJoin')}</h4>
              {fm27 && live ? (
                <VerdictBlock {...blockProps} lensFull={lens === 'full'} />
              ) : (
                <ReachBlock {...blockProps} />
              )}
            </section>
          )}
          <section {...block('ability')}>
            <AttributeBlocks panel={panel} change={change} />
          </section>
          {live && matchTotal === 0 && chips.length > 0 && (
            <p className="fmt-fp-nothing" role="status">
              {t('filter.nothingMatches', { n: chips.length })}
            </p>
          )}
        </div>
      </div>
      <div className="dialog-actions">
        <button type="button" className="btn btn-ghost" onClick={reset}>
          {t('filter.reset')}
        </button>
        <button type="button" className="btn btn-primary" onClick={main}>
          {live ? t('filter.show', { n: matchTotal }) : t('filter.apply')}
        </button>
      </div>
    </DialogFrame>
  );
}
