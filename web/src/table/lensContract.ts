import type { Lens } from '../store/lens';
import { isObject } from '../shared/records';

// The guard between a lens and the table cells it draws: for each lens, the cells a row record may carry and
// the ones withheld from it. A record is checked, frozen ("sealed") and only then drawn; the drawing path asks
// the sealed record, never the row.

export type CellField =
  | 'ca'
  | 'pa'
  | 'abilityBand'
  | 'topRoleFit'
  | 'recommendation'
  | 'pace'
  | 'wonderkid'
  | 'gem'
  | 'marketValue'
  | 'wage'
  | 'contractExpiry'
  | 'apps'
  | 'minutes'
  | 'goals'
  | 'assists'
  | 'avgRating'
  | 'output'
  | 'efficiency'
  | 'performanceGrade'
  | 'verdict';

export type CellKind = 'int' | 'word' | 'pct' | 'letter' | 'flag' | 'money' | 'wage' | 'date' | 'dec2';

export const FIELD_KINDS: Readonly<Record<CellField, CellKind>> = {
  ca: 'int',
  pa: 'int',
  abilityBand: 'word',
  topRoleFit: 'pct',
  recommendation: 'letter',
  pace: 'int',
  wonderkid: 'flag',
  gem: 'flag',
  marketValue: 'money',
  wage: 'wage',
  contractExpiry: 'date',
  apps: 'int',
  minutes: 'int',
  goals: 'int',
  assists: 'int',
  avgRating: 'dec2',
  output: 'int',
  efficiency: 'int',
  performanceGrade: 'letter',
  verdict: 'word',
};

/** Fields whose values carry no quality: they never have a tone or tier. */
export const NEUTRAL_FIELDS: ReadonlySet<CellField> = new Set<CellField>([
  'verdict',
  'output',
  'efficiency',
  'marketValue',
  'wage',
  'contractExpiry',
  'apps',
  'minutes',
  'goals',
  'assists',
  'wonderkid',
  'gem',
]);

export const META_KEYS: ReadonlySet<string> = new Set(['id', 'name', 'age', 'positions', 'club', 'own']);

export interface LensSchema {
  cells: readonly CellField[];
  withheld: Readonly<Partial<Record<CellField, ReasonCode>>>;
}

/** The market and match cells every lens draws, in schema order. */
const MARKET_CELLS: readonly CellField[] = [
  'marketValue',
  'wage',
  'contractExpiry',
  'apps',
  'minutes',
  'goals',
  'assists',
  'avgRating',
];

/** What Scout draws: the ability kept back, the rest of Full. */
const SCOUT_CELLS: readonly CellField[] = [
  'abilityBand',
  'topRoleFit',
  'recommendation',
  'pace',
  'wonderkid',
  'gem',
  ...MARKET_CELLS,
];

export const LENS_SCHEMAS: Readonly<Record<Lens, LensSchema>> = {
  full: {
    cells: ['ca', 'pa', ...SCOUT_CELLS],
    withheld: {},
  },
  scout: {
    cells: SCOUT_CELLS,
    withheld: { ca: 'scout.ability', pa: 'scout.ability' },
  },
  moneyball: {
    cells: [...MARKET_CELLS, 'output', 'efficiency', 'performanceGrade', 'verdict'],
    withheld: {
      ca: 'mb.ability',
      pa: 'mb.ability',
      abilityBand: 'mb.band',
      topRoleFit: 'mb.fit',
      recommendation: 'mb.rec',
      pace: 'mb.attr',
      wonderkid: 'mb.prospect',
      gem: 'mb.prospect',
    },
  },
};

const COMMON_FORBIDDEN = ['valueScore', 'valueComposite', 'raw', 'source', 'player', '_raw', 'recScore'];
const ABILITY_KEYS = ['ca', 'pa', 'currentAbility', 'potentialAbility', 'hidden', 'personality'];

export const FORBIDDEN_KEYS: Readonly<Record<Lens, ReadonlySet<string>>> = {
  full: new Set(COMMON_FORBIDDEN),
  scout: new Set([...COMMON_FORBIDDEN, ...ABILITY_KEYS]),
  moneyball: new Set([
    ...COMMON_FORBIDDEN,
    ...ABILITY_KEYS,
    'abilityBand',
    'attributes',
    'attr',
    'pace',
    'recommendation',
    'topRoleFit',
    'roleFit',
    'fit',
    'fitRange',
    'wonderkid',
    'gem',
    'similar',
    'xiStrength',
    'score',
  ]),
};

export const CELL_KEYS: ReadonlySet<string> = new Set([
  'state',
  'value',
  'lo',
  'hi',
  'display',
  'tone',
  'tier',
  'sortKey',
  'reasonCode',
  'notForSale',
  'score',
  'lowConf',
]);

export const CELL_STATES = ['exact', 'range', 'unknown', 'unavailable', 'withheld', 'untrusted'] as const;
export type CellState = (typeof CELL_STATES)[number];

export const TONES = [
  'elite',
  'outstanding',
  'very-good',
  'good',
  'average',
  'competent',
  'reasonable',
  'unsuited',
] as const;
export type Tone = (typeof TONES)[number];

/** A numeric tier 0..3 read as a tone. */
export const TIER_TONES: readonly Tone[] = ['elite', 'very-good', 'average', 'reasonable'];

export const GRADE_TONES: Readonly<Record<string, Tone>> = {
  'A+': 'elite',
  A: 'outstanding',
  'B+': 'very-good',
  B: 'good',
  'C+': 'average',
  C: 'competent',
  D: 'reasonable',
  F: 'unsuited',
};

export const REASON_CODES = [
  'mb.ability',
  'mb.attr',
  'mb.fit',
  'mb.prospect',
  'mb.band',
  'mb.rec',
  'scout.ability',
  'scout.notKnownExactly',
  'scout.bandOwnOnly',
  'scout.range',
  'full.abilityHidden',
  'unknown.notScouted',
  'unavailable.fm27',
  'unavailable.noRatedApps',
  'unavailable.noGrade',
  'unavailable.minutes',
  'unavailable.noValue',
  'unavailable.noWage',
  'unavailable.notRead',
  'untrusted.build',
  'supplied.grade',
  'supplied.verdict',
  'supplied.marketValue',
  'supplied.notForSale',
] as const;
export type ReasonCode = (typeof REASON_CODES)[number];

const REASONS: ReadonlySet<string> = new Set(REASON_CODES);
const STATES: ReadonlySet<string> = new Set(CELL_STATES);
const TONE_SET: ReadonlySet<string> = new Set(TONES);
const LENS_LIST: readonly Lens[] = ['full', 'scout', 'moneyball'];
const MAX_DEPTH = 4;
const VALUE_KEYS = ['value', 'lo', 'hi', 'display', 'tone', 'tier', 'sortKey'] as const;

/** One cell of a record. */
export interface Cell {
  state: CellState;
  value?: unknown;
  lo?: number | null;
  hi?: number | null;
  display?: string | null;
  tone?: Tone | null;
  tier?: number | null;
  sortKey?: number | string | null;
  reasonCode?: ReasonCode;
  notForSale?: boolean;
  score?: number;
  lowConf?: boolean;
}

/** A row's record for one lens: its meta keys and its cells. */
export type CellRecord = {
  id?: number;
  name?: string;
  age?: number | null;
  positions?: string;
  club?: string;
  own?: boolean;
} & Partial<Record<CellField, Cell>>;

export type ContractCode = 'E_LENS' | 'E_DTO' | 'E_UNSEALED' | 'E_FIELD' | 'E_WITHHELD';

/** A breach of the lens contract: a programming error of the caller, never shown to the user. */
export class ContractError extends Error {
  readonly code: ContractCode;

  constructor(code: ContractCode, detail: string) {
    super(`${code}: ${detail}`);
    this.name = 'ContractError';
    this.code = code;
  }
}

function checkedLens(lens: string): Lens {
  if (!(LENS_LIST as readonly string[]).includes(lens))
    throw new ContractError('E_LENS', `unknown lens ${lens}`);
  return lens as Lens;
}

function walk(value: object, path: string[], depth: number, lens: Lens, findings: string[]): void {
  for (const key of Object.getOwnPropertyNames(value)) {
    if (Array.isArray(value) && key === 'length') continue;
    const at = [...path, key].join('.');
    if (depth > MAX_DEPTH) {
      findings.push(`too deep at ${at}`);
      continue;
    }
    const descriptor = Object.getOwnPropertyDescriptor(value, key)!;
    if (descriptor.get || descriptor.set) {
      findings.push(`accessor at ${at}`);
      continue;
    }
    const child: unknown = descriptor.value;
    if (typeof child === 'function') findings.push(`function at ${at}`);
    if (FORBIDDEN_KEYS[lens].has(key)) findings.push(`forbidden key ${at}`);
    if (typeof child === 'object' && child !== null) walk(child, [...path, key], depth + 1, lens, findings);
  }
}

function checkCell(field: CellField, cell: Record<string, unknown>, lens: Lens, findings: string[]): void {
  for (const key of Object.keys(cell))
    if (!CELL_KEYS.has(key)) findings.push(`unknown cell key ${field}.${key}`);
  const state = cell['state'];
  if (typeof state !== 'string' || !STATES.has(state)) {
    findings.push(`invalid state ${field}=${String(state)}`);
    return;
  }
  const carriesValue = state === 'exact' || state === 'range';
  if (!carriesValue && VALUE_KEYS.some((key) => cell[key] !== undefined && cell[key] !== null))
    findings.push(`value carried on ${state} ${field}`);
  if (state === 'range') {
    const { lo, hi } = cell;
    if (typeof lo !== 'number' || typeof hi !== 'number' || lo > hi) findings.push(`bad range ${field}`);
    if (cell['value'] !== undefined && cell['value'] !== null)
      findings.push(`range carries exact value ${field}`);
  }
  const reason = cell['reasonCode'];
  if (!carriesValue && reason === undefined) findings.push(`missing reasonCode ${field}`);
  if (reason !== undefined && !REASONS.has(String(reason)))
    findings.push(`unknown reasonCode ${field}=${String(reason)}`);
  const tone = cell['tone'];
  if (tone !== undefined && tone !== null && !TONE_SET.has(String(tone)))
    findings.push(`unknown tone ${field}`);
  const hasTone =
    (tone !== undefined && tone !== null) || (cell['tier'] !== undefined && cell['tier'] !== null);
  if (hasTone && NEUTRAL_FIELDS.has(field)) findings.push(`tone on neutral field ${field}`);
  if ('score' in cell && !(lens === 'full' && field === 'recommendation'))
    findings.push(`score outside Full recommendation ${field}`);
  if (
    'lowConf' in cell &&
    (typeof cell['lowConf'] !== 'boolean' || field !== 'recommendation' || state !== 'exact')
  )
    findings.push(`lowConf outside an exact recommendation ${field}`);
}

/** What is wrong with a record for a lens; empty when it may be sealed. */
export function checkRecord(dto: unknown, lensName: string): string[] {
  const lens = checkedLens(lensName);
  if (!isObject(dto)) return ['dto is not an object'];
  const findings: string[] = [];
  const proto: unknown = Object.getPrototypeOf(dto);
  if (proto !== Object.prototype && proto !== null) findings.push('dto is not a plain object');
  walk(dto, [], 1, lens, findings);
  const schema = LENS_SCHEMAS[lens];
  const cells = new Set<string>(schema.cells);
  for (const key of Object.keys(dto)) {
    if (META_KEYS.has(key)) continue;
    if (key in schema.withheld) {
      findings.push(`withheld field present ${key}`);
      continue;
    }
    if (!cells.has(key)) {
      findings.push(`key not in ${lens} schema ${key}`);
      continue;
    }
    const descriptor = Object.getOwnPropertyDescriptor(dto, key)!;
    const cell: unknown = descriptor.value;
    if (!isObject(cell)) {
      findings.push(`cell not an object ${key}`);
      continue;
    }
    checkCell(key as CellField, cell, lens, findings);
  }
  for (const field of schema.cells)
    if (!Object.prototype.hasOwnProperty.call(dto, field)) findings.push(`missing cell ${field}`);
  return findings;
}

const sealedLens = new WeakMap<object, Lens>();

function deepFreeze<T>(value: T): T {
  if (typeof value === 'object' && value !== null) {
    for (const child of Object.values(value)) deepFreeze(child);
    Object.freeze(value);
  }
  return value;
}

/** Checks a record and gives a frozen copy the drawing path accepts; a record with findings is refused. */
export function sealRecord(dto: unknown, lensName: string): Readonly<CellRecord> {
  const lens = checkedLens(lensName);
  const findings = checkRecord(dto, lens);
  if (findings.length > 0) throw new ContractError('E_DTO', `${lens} DTO rejected: ${findings.join('; ')}`);
  const copy = deepFreeze(JSON.parse(JSON.stringify(dto)) as CellRecord);
  sealedLens.set(copy, lens);
  return copy;
}

/** The lens a record was sealed for; none for a record that did not pass `sealRecord`. */
export function sealedFor(dto: unknown): Lens | undefined {
  return typeof dto === 'object' && dto !== null ? sealedLens.get(dto) : undefined;
}

export type FieldClass = 'withheld' | 'cell' | 'meta' | 'absent';

export function fieldClass(lensName: string, field: string): FieldClass {
  const schema = LENS_SCHEMAS[checkedLens(lensName)];
  if (field in schema.withheld) return 'withheld';
  if ((schema.cells as readonly string[]).includes(field)) return 'cell';
  if (META_KEYS.has(field)) return 'meta';
  return 'absent';
}

/** Refuses an operation (such as "sort") on a field the lens withholds or does not have. */
export function assertFieldAllowed(operation: string, field: string, lensName: string): void {
  const lens = checkedLens(lensName);
  const kind = fieldClass(lens, field);
  if (kind === 'withheld')
    throw new ContractError('E_WITHHELD', `${operation} on ${field} is not available in ${lens}`);
  if (kind !== 'cell') throw new ContractError('E_FIELD', `${field} is not part of the ${lens} schema`);
}

export type ToneSource = 'desktop' | 'proposed';

/** What the value cell draws for one field of a sealed record. */
export interface CellModel {
  field: CellField;
  kind: CellKind;
  state: CellState;
  value: unknown;
  lo?: number;
  hi?: number;
  notForSale?: boolean;
  lowConfidence?: boolean;
  tone: Tone | null;
  toneSource?: ToneSource;
  reason: ReasonCode | null;
}

function exactReason(field: CellField, cell: Cell): ReasonCode | null {
  if (field === 'performanceGrade') return 'supplied.grade';
  if (field === 'verdict') return 'supplied.verdict';
  if (field === 'marketValue') return cell.notForSale ? 'supplied.notForSale' : 'supplied.marketValue';
  return null;
}

/** The model of one field of a sealed record. */
export function cellModel(record: Readonly<CellRecord>, field: CellField): CellModel {
  const lens = sealedFor(record);
  if (!lens) throw new ContractError('E_UNSEALED', 'renderCell needs a DTO that passed seal()');
  const kind = FIELD_KINDS[field];
  const withheld = LENS_SCHEMAS[lens].withheld[field];
  if (withheld) return { field, kind, state: 'withheld', value: null, tone: null, reason: withheld };
  const cell = record[field];
  if (fieldClass(lens, field) !== 'cell' || !cell)
    throw new ContractError('E_FIELD', `${field} is not a ${lens} cell`);
  if (cell.state === 'range')
    return {
      field,
      kind,
      state: 'range',
      value: null,
      lo: cell.lo!,
      hi: cell.hi!,
      tone: null,
      reason: cell.reasonCode ?? 'scout.range',
    };
  if (cell.state !== 'exact')
    return { field, kind, state: cell.state, value: null, tone: null, reason: cell.reasonCode ?? null };
  const model: CellModel = {
    field,
    kind,
    state: 'exact',
    value: cell.value ?? null,
    tone: null,
    reason: exactReason(field, cell),
  };
  if (cell.notForSale) model.notForSale = true;
  if (cell.lowConf) model.lowConfidence = true;
  if (!NEUTRAL_FIELDS.has(field)) {
    if (cell.tone) {
      model.tone = cell.tone;
      model.toneSource = 'desktop';
    } else if (typeof cell.tier === 'number' && TIER_TONES[cell.tier]) {
      model.tone = TIER_TONES[cell.tier]!;
      model.toneSource = 'proposed';
    } else if (kind === 'letter' && typeof cell.value === 'string' && GRADE_TONES[cell.value]) {
      model.tone = GRADE_TONES[cell.value]!;
      model.toneSource = 'proposed';
    }
  }
  return model;
}
