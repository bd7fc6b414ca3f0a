import type { Lens } from '../store/lens';
import {
  ContractError,
  LENS_SCHEMAS,
  assertFieldAllowed,
  type CellField,
  type ReasonCode,
} from './lensContract';

/** The player table's columns that draw a lens cell, and the field each one draws. */
export const COLUMN_FIELDS: Readonly<Record<string, CellField>> = {
  ca: 'ca',
  pa: 'pa',
  rating: 'avgRating',
  rec: 'recommendation',
  'a:Pace': 'pace',
  apps: 'apps',
  minutes: 'minutes',
  goals: 'goals',
  assists: 'assists',
  wage: 'wage',
  value: 'marketValue',
  expiry: 'contractExpiry',
  grade: 'performanceGrade',
  output: 'output',
  eff: 'efficiency',
  verdict: 'verdict',
};

/** Server sort keys that reveal nothing the Moneyball lens hides. */
const MONEYBALL_SORTS: ReadonlySet<string> = new Set([
  'age',
  'value',
  'wage',
  'name',
  'surname',
  'avg_rating',
  'apps',
  'minutes',
  'goals',
  'assists',
  'xg',
  'xa',
  'key_passes',
  'tackles_won',
  'interceptions',
  'save_pct',
  'gender',
  'sex',
  'eff_score',
  'release_clause',
  'pos',
]);

/** The role and position-fit columns: their figures come from attributes. */
const FIT_COLUMNS: ReadonlySet<string> = new Set(['role', 'roles', 'fit', 'rolefit']);

/** Why a column may not be sorted in a lens: a reason code, "lens", or null when it may. */
export function sortLock(
  columnId: string,
  lens: Lens,
  serverSortKey: string | null,
): ReasonCode | 'lens' | null {
  const field = COLUMN_FIELDS[columnId];
  if (field) {
    try {
      assertFieldAllowed('sort', field, lens);
      return null;
    } catch (error) {
      if (error instanceof ContractError && error.code === 'E_WITHHELD')
        return LENS_SCHEMAS[lens].withheld[field] ?? 'lens';
      return 'lens';
    }
  }
  if (lens !== 'moneyball') return null;
  if (FIT_COLUMNS.has(columnId)) return 'mb.fit';
  if (columnId.startsWith('a:')) return 'mb.attr';
  if (serverSortKey !== null && !MONEYBALL_SORTS.has(serverSortKey)) return 'lens';
  return null;
}

/** The withheld reasons of a lens; with ability hidden in Full, CA and PA are held back too. */
export function withheldReasons(lens: Lens, hideAbility: boolean): Partial<Record<CellField, ReasonCode>> {
  if (lens === 'full' && hideAbility) return { ca: 'full.abilityHidden', pa: 'full.abilityHidden' };
  return { ...LENS_SCHEMAS[lens].withheld };
}

const PICKER_WITHHELD: ReadonlyArray<{ labelKey: string; field: CellField }> = [
  { labelKey: 'table.withheld.ca', field: 'ca' },
  { labelKey: 'table.withheld.pa', field: 'pa' },
  { labelKey: 'table.withheld.rec', field: 'recommendation' },
  { labelKey: 'table.withheld.topRole', field: 'topRoleFit' },
  { labelKey: 'table.withheld.attributes', field: 'pace' },
];

/** The column picker's "Withheld in this lens" entries: text keys of the label and the reason code. */
export function pickerWithheld(
  lens: Lens,
  hideAbility: boolean,
): Array<{ labelKey: string; reason: ReasonCode }> {
  const reasons = withheldReasons(lens, hideAbility);
  return PICKER_WITHHELD.flatMap(({ labelKey, field }) => {
    const reason = reasons[field];
    return reason ? [{ labelKey, reason }] : [];
  });
}

export interface EffectiveColumnsInput {
  visible: readonly string[];
  /** The active role's key and preferable attributes, when the role filter and "Role attrs" are on. */
  roleAttributes?: readonly string[];
  /** Role-attribute columns the user switched off. */
  roleExcluded?: readonly string[];
  lens: Lens;
  hideAbility: boolean;
  /** The filter's own columns: `clause` for a release-clause filter. */
  filterColumns?: readonly string[];
}

export interface EffectiveColumns {
  effective: string[];
  roleDomain: string[];
  addedRole: string[];
  forcedHidden: string[];
  addedFilter: string[];
}

/** The player table's columns after the role attributes, the filter's columns and the lens's ability rule. */
export function effectiveColumns(input: EffectiveColumnsInput): EffectiveColumns {
  const visible = new Set(input.visible);
  const excluded = new Set(input.roleExcluded ?? []);
  const roleDomain = [...new Set((input.roleAttributes ?? []).map((attr) => `a:${attr}`))].filter(
    (id) => !visible.has(id),
  );
  const addedRole = roleDomain.filter((id) => !excluded.has(id));
  const addedFilter = (input.filterColumns ?? []).filter((id) => !visible.has(id) && !addedRole.includes(id));
  const all = [...input.visible, ...addedRole, ...addedFilter];
  const abilityShown = input.lens === 'full' && !input.hideAbility;
  const forcedHidden: string[] = abilityShown ? [] : all.filter((id) => id === 'ca' || id === 'pa');
  return {
    effective: all.filter((id) => !forcedHidden.includes(id)),
    roleDomain,
    addedRole,
    forcedHidden,
    addedFilter,
  };
}

/** The filter's own columns: `clause` when it asks about release clauses. */
export function filterColumnsOf(filter: {
  has_release_clause?: boolean | null;
  release_clause_max?: number | null;
}): string[] {
  return filter.has_release_clause === true || filter.release_clause_max != null ? ['clause'] : [];
}
