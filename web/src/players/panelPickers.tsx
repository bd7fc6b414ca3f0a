import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { attributeTerm } from '../i18n/terms';
import { statisticsCatalogue, type StatisticGroup } from '../profile/statistics';
import { searchClubs, type DirectoryClub } from '../saves/teamDirectory';
import { scoutFogFlag } from '../scout/lensFog';
import { MENTAL_ATTRIBUTES, PHYSICAL_ATTRIBUTES, TECHNICAL_ATTRIBUTES } from '../data/visibleAttributes';
import type { AttributePair } from '../shared/filters';
import { foldForMatch } from '../shared/text';
import { useAppStore } from '../store';
import type { PanelState, StatRow } from './panelMapping';
import { PER90_MINUTES } from './rowFilter';

// The filter panel's pickers: places from the directories, attributes and statistic rows.

export interface NamedEntry {
  id: number;
  name: string;
}

export type PanelChange = (edit: (draft: PanelState) => void) => void;

/** Up to 8 entries whose folded name holds the folded text, leaving out the picked ones. */
export function pickerSuggestions(
  entries: readonly NamedEntry[],
  text: string,
  picked: readonly number[] = [],
): NamedEntry[] {
  const wanted = foldForMatch(text.trim());
  if (wanted === '') return [];
  const taken = new Set(picked);
  return entries
    .filter((entry) => !taken.has(entry.id) && foldForMatch(entry.name).includes(wanted))
    .slice(0, 8);
}

/** A type-ahead over a loaded list: picked entries are chips with remove buttons. */
export function ListPicker({
  entries,
  picked,
  placeholder,
  emptyText,
  nameOf,
  onPick,
  onRemove,
}: {
  entries: readonly NamedEntry[];
  picked: readonly number[];
  placeholder: string;
  emptyText: string;
  nameOf(id: number): string;
  onPick(id: number): void;
  onRemove(id: number): void;
}) {
  const { t } = useTranslation();
  const [text, setText] = useState('');
  const found = pickerSuggestions(entries, text, picked);
  return (
    <div className="fmt-fp-picker">
      <input
        aria-label={placeholder}
        placeholder={placeholder}
        value={text}
        onChange={(e) => setText(e.target.value)}
      />
      {found.length > 0 && (
        <ul className="fmt-fp-suggest" role="listbox">
          {found.map((entry) => (
            <li key={entry.id}>
              <button
                type="button"
                onClick={() => {
                  onPick(entry.id);
                  setText('');
                }}
              >
                {entry.name}
              </button>
            </li>
          ))}
        </ul>
      )}
      <div className="fmt-fp-picked">
        {picked.length === 0 && <span className="fmt-fp-empty">{emptyText}</span>}
        {picked.map((id) => (
          <span key={id} className="fmt-chip">
            {nameOf(id)}
            <button
              type="button"
              className="fmt-chip-x"
              aria-label={t('filter.removeChip', { label: nameOf(id) })}
              onClick={() => onRemove(id)}
            >
              ×
            </button>
          </span>
        ))}
      </div>
    </div>
  );
}

// The names of the home-grown clubs picked from the directory, by save and club id, so that the box names the
// club again when the panel is opened later with that filter.
const pickedClubNames = new Map<string, string>();

/** Remembers the name of a club picked for the home-grown filter of a save. */
export function rememberHomegrownClub(saveId: string | null | undefined, id: number, name: string): void {
  if (name) pickedClubNames.set(`${saveId ?? ''}:${id}`, name);
}

/**
 * The name the home-grown club box shows for the club in force: the name it was picked under, else the managed
 * club's name when it is that club; null when neither is known.
 */
export function homegrownClubName(
  saveId: string | null | undefined,
  id: number | null,
  managed: { id: number | null; name: string | null },
): string | null {
  if (id === null) return null;
  return pickedClubNames.get(`${saveId ?? ''}:${id}`) ?? (id === managed.id ? managed.name : null) ?? null;
}

/** The home-grown club box: clubs of the directory once two characters are typed. */
export function ClubBox({
  clubName,
  managedClubId,
  onPick,
}: {
  clubName: string | null;
  managedClubId: number | null;
  onPick(id: number, name: string): void;
}) {
  const { t } = useTranslation();
  const [text, setText] = useState('');
  const [found, setFound] = useState<DirectoryClub[]>([]);
  const scoutFog = useAppStore((s) => scoutFogFlag(s.mode, s.hideAbility));
  useEffect(() => {
    const wanted = text.trim();
    if (wanted.length < 2) {
      setFound([]);
      return;
    }
    let current = true;
    void searchClubs(wanted, { sex: null, scoutFog }).then((rows) => {
      if (current) setFound(rows.slice(0, 8));
    });
    return () => {
      current = false;
    };
  }, [text, scoutFog]);
  return (
    <div className="fmt-fp-picker">
      <input
        aria-label={t('filter.hgClubLabel')}
        placeholder={clubName ?? t('filter.hgClubBox')}
        value={text}
        onChange={(e) => setText(e.target.value)}
      />
      {managedClubId !== null && (
        <button type="button" className="btn btn-ghost btn-sm" onClick={() => onPick(managedClubId, '')}>
          {t('filter.myClubOnly')}
        </button>
      )}
      {found.length > 0 && (
        <ul className="fmt-fp-suggest" role="listbox">
          {found.map((club) => (
            <li key={club.id}>
              <button
                type="button"
                onClick={() => {
                  onPick(club.id, club.name);
                  setText('');
                }}
              >
                {club.name}
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

/** The home-grown nation box: nations of the loaded list. */
export function NationBox({
  nations,
  nationName,
  managedNationId,
  onPick,
}: {
  nations: readonly NamedEntry[];
  nationName: string | null;
  managedNationId: number | null;
  onPick(id: number): void;
}) {
  const { t } = useTranslation();
  const [text, setText] = useState('');
  const found = pickerSuggestions(nations, text);
  return (
    <div className="fmt-fp-picker">
      <input
        aria-label={t('filter.hgNationLabel')}
        placeholder={nationName ?? t('filter.hgNationBox')}
        value={text}
        onChange={(e) => setText(e.target.value)}
      />
      {managedNationId !== null && (
        <button type="button" className="btn btn-ghost btn-sm" onClick={() => onPick(managedNationId)}>
          {t('filter.myNationOnly')}
        </button>
      )}
      {found.length > 0 && (
        <ul className="fmt-fp-suggest" role="listbox">
          {found.map((nation) => (
            <li key={nation.id}>
              <button
                type="button"
                onClick={() => {
                  onPick(nation.id);
                  setText('');
                }}
              >
                {nation.name}
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

/** The attribute groups of both attribute pickers. */
export const ATTRIBUTE_GROUPS: ReadonlyArray<[string, readonly string[]]> = [
  ['technical', TECHNICAL_ATTRIBUTES],
  [
    'goalkeeping',
    [
      'AerialReach',
      'CommandOfArea',
      'Communication',
      'Eccentricity',
      'Handling',
      'Kicking',
      'OneOnOnes',
      'Reflexes',
      'RushingOut',
      'TendencyToPunch',
      'Throwing',
    ],
  ],
  ['mental', MENTAL_ATTRIBUTES],
  ['physical', PHYSICAL_ATTRIBUTES],
  [
    'personality',
    [
      'Professionalism',
      'Ambition',
      'Loyalty',
      'Pressure',
      'Temperament',
      'Sportsmanship',
      'Adaptability',
      'Controversy',
      'Dirtiness',
      'Consistency',
      'ImportantMatches',
      'InjuryProneness',
      'Versatility',
    ],
  ],
];

const MINIMUMS = Array.from({ length: 15 }, (_, i) => i + 6);

function AttributeChoice({
  label,
  attribute,
  min,
  onChange,
}: {
  label: string;
  attribute: string;
  min: number;
  onChange(attribute: string, min: number): void;
}) {
  const { t } = useTranslation();
  return (
    <>
      <select aria-label={label} value={attribute} onChange={(e) => onChange(e.target.value, min)}>
        {ATTRIBUTE_GROUPS.map(([group, keys]) => (
          <optgroup key={group} label={t(`filter.attrGroup.${group}`)}>
            {keys.map((key) => (
              <option key={key} value={key}>
                {attributeTerm(key)}
              </option>
            ))}
          </optgroup>
        ))}
      </select>
      <select
        aria-label={`${label} ${t('filter.minimum')}`}
        value={min}
        onChange={(e) => onChange(attribute, Number(e.target.value))}
      >
        {MINIMUMS.map((value) => (
          <option key={value} value={value}>
            ≥{value}
          </option>
        ))}
      </select>
    </>
  );
}

/** Sets or replaces an attribute's floor, taking it off the nice-to-have list. */
export function addFloor(draft: PanelState, attribute: string, min: number): void {
  const floors = draft.attrFloors.filter(([a]) => a !== attribute);
  draft.attrFloors = [...floors, [attribute, min] as AttributePair];
  draft.attrAnyOf = draft.attrAnyOf.filter(([a]) => a !== attribute);
}

/** Adds an attribute to the nice-to-have list (once), dropping any floor of it. */
export function addNiceToHave(draft: PanelState, attribute: string, min: number): void {
  if (draft.attrAnyOf.some(([a]) => a === attribute)) return;
  draft.attrAnyOf = [...draft.attrAnyOf, [attribute, min] as AttributePair];
  draft.attrFloors = draft.attrFloors.filter(([a]) => a !== attribute);
}

/** "Attribute minimums" and "Nice to have — match some of these". */
export function AttributeBlocks({ panel, change }: { panel: PanelState; change: PanelChange }) {
  const { t } = useTranslation();
  const [floor, setFloor] = useState<[string, number]>(['Pace', 14]);
  const [nice, setNice] = useState<[string, number]>(['FirstTouch', 14]);
  const inNice = panel.attrAnyOf.some(([a]) => a === nice[0]);
  const countChoices = Array.from({ length: Math.max(1, panel.attrAnyOf.length) }, (_, i) => i + 1);
  return (
    <>
      <h4>{t('filter.attrFloors')}</h4>
      <div className="fmt-fp-row">
        <AttributeChoice
          label={t('filter.floorPicker')}
          attribute={floor[0]}
          min={floor[1]}
          onChange={(a, m) => setFloor([a, m])}
        />
        <button
          type="button"
          className="btn btn-ghost btn-sm"
          onClick={() => change((d) => addFloor(d, ...floor))}
        >
          {t('filter.add')}
        </button>
      </div>
      <div className="fmt-fp-picked">
        {panel.attrFloors.length === 0 && <span className="fmt-fp-empty">{t('filter.noFloors')}</span>}
        {panel.attrFloors.map(([attribute, min]) => {
          const step = (by: number) =>
            change((d) => {
              d.attrFloors = d.attrFloors.map(([a, m]) =>
                a === attribute ? [a, Math.min(20, Math.max(1, m + by))] : [a, m],
              );
            });
          return (
            <span key={attribute} className="fmt-chip" data-floor={attribute}>
              <button
                type="button"
                aria-label={t('filter.lower', { name: attributeTerm(attribute) })}
                disabled={min <= 1}
                onClick={() => step(-1)}
              >
                −
              </button>
              {attributeTerm(attribute)} ≥{min}
              <button
                type="button"
                aria-label={t('filter.raise', { name: attributeTerm(attribute) })}
                disabled={min >= 20}
                onClick={() => step(1)}
              >
                +
              </button>
              <button
                type="button"
                className="fmt-chip-x"
                aria-label={t('filter.removeChip', { label: attributeTerm(attribute) })}
                onClick={() => change((d) => (d.attrFloors = d.attrFloors.filter(([a]) => a !== attribute)))}
              >
                ×
              </button>
            </span>
          );
        })}
      </div>
      <h4>{t('filter.niceToHave')}</h4>
      <div className="fmt-fp-row">
        <AttributeChoice
          label={t('filter.nicePicker')}
          attribute={nice[0]}
          min={nice[1]}
          onChange={(a, m) => setNice([a, m])}
        />
        <button
          type="button"
          className="btn btn-ghost btn-sm"
          disabled={inNice}
          onClick={() => change((d) => addNiceToHave(d, ...nice))}
        >
          {t('filter.add')}
        </button>
      </div>
      {panel.attrAnyOf.length === 0 ? (
        <p className="fmt-fp-empty">{t('filter.noNice')}</p>
      ) : (
        <>
          <div className="fmt-fp-picked">
            {panel.attrAnyOf.map(([attribute, min]) => (
              <span key={attribute} className="fmt-chip">
                {attributeTerm(attribute)} ≥{min}
                <button
                  type="button"
                  className="fmt-chip-x"
                  aria-label={t('filter.removeChip', { label: attributeTerm(attribute) })}
                  onClick={() => change((d) => (d.attrAnyOf = d.attrAnyOf.filter(([a]) => a !== attribute)))}
                >
                  ×
                </button>
              </span>
            ))}
          </div>
          <label className="fmt-fp-field">
            <span>{t('filter.mustMatch')}</span>
            <select
              aria-label={t('filter.mustMatch')}
              value={Math.min(panel.attrAnyCount, panel.attrAnyOf.length)}
              onChange={(e) => change((d) => (d.attrAnyCount = Number(e.target.value)))}
            >
              {countChoices.map((n) => (
                <option key={n} value={n}>
                  {n}
                </option>
              ))}
            </select>
            <span>{t('filter.ofTotal', { total: panel.attrAnyOf.length })}</span>
          </label>
        </>
      )}
    </>
  );
}

const GROUP_ORDER: readonly StatisticGroup[] = [
  'attacking',
  'passing',
  'defending',
  'goalkeeping',
  'general',
  'derived',
];

/** "Statistics — any metric": one row per condition, "+ Add stat filter" for another. */
export function StatRows({ rows, change }: { rows: readonly StatRow[]; change: PanelChange }) {
  const { t } = useTranslation();
  const metrics = statisticsCatalogue();
  const byKey = new Map(metrics.map((m) => [m.key, m]));
  const edit = (index: number, patch: Partial<StatRow>) =>
    change((d) => {
      d.statRows = d.statRows.map((row, i) => (i === index ? { ...row, ...patch } : row));
    });
  return (
    <div className="fmt-fp-stats">
      {rows.map((row, index) => {
        const allowed = byKey.get(row.metric)?.per90 === true;
        return (
          <div key={index} className="fmt-fp-row" data-stat-row={index}>
            <select
              aria-label={t('filter.statMetric')}
              value={row.metric}
              onChange={(e) => edit(index, { metric: e.target.value, per90: false })}
            >
              <option value="">{t('filter.pickStat')}</option>
              {GROUP_ORDER.map((group) => (
                <optgroup key={group} label={t(`filter.statGroup.${group}`)}>
                  {metrics
                    .filter((m) => m.group === group)
                    .map((m) => (
                      <option key={m.key} value={m.key}>
                        {m.label}
                      </option>
                    ))}
                </optgroup>
              ))}
            </select>
            <input
              aria-label={t('filter.min')}
              placeholder={t('filter.min')}
              inputMode="decimal"
              value={row.min}
              onChange={(e) => edit(index, { min: e.target.value })}
            />
            <input
              aria-label={t('filter.max')}
              placeholder={t('filter.max')}
              inputMode="decimal"
              value={row.max}
              onChange={(e) => edit(index, { max: e.target.value })}
            />
            <label
              title={allowed ? t('filter.per90Tip', { mins: PER90_MINUTES }) : t('filter.per90NotApplicable')}
            >
              <input
                type="checkbox"
                disabled={!allowed}
                checked={row.per90 && allowed}
                onChange={(e) => edit(index, { per90: e.target.checked })}
              />
              {t('filter.per90')}
            </label>
            <button
              type="button"
              className="btn btn-ghost btn-sm"
              aria-label={t('filter.removeStat')}
              onClick={() => change((d) => (d.statRows = d.statRows.filter((_, i) => i !== index)))}
            >
              ×
            </button>
          </div>
        );
      })}
      <button
        type="button"
        className="btn btn-ghost btn-sm"
        onClick={() =>
          change((d) => (d.statRows = [...d.statRows, { metric: '', min: '', max: '', per90: false }]))
        }
      >
        {t('filter.addStat')}
      </button>
      <p className="fmt-fp-desc">{t('filter.per90Note', { mins: PER90_MINUTES })}</p>
    </div>
  );
}
