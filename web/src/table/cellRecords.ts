import { recGrade } from '../data/recommendation';
import { GRADE_ORDER } from '../moneyball/grades';
import { NOT_FOR_SALE } from '../money/money';
import { attributeBand, percentBand, ratingBand, type Band } from '../money/bands';
import { dealClass, performanceScore, valueScore, verdictSortValue } from '../money/scores';
import { recSortValue } from '../data/recSortValue';
import type { PlayerListRow } from '../data/playerTypes';
import { gemRule, wonderkidRule } from '../roles/projection';
import { shownSummary, type EnrichmentRecord } from '../scout/enrichment';
import { lensHelpers } from '../scout/lensFog';
import { isFullyKnown } from '../shared/players';
import type { Lens } from '../store/lens';
import {
  LENS_SCHEMAS,
  sealRecord,
  type Cell,
  type CellField,
  type CellRecord,
  type ReasonCode,
} from './lensContract';
import { finiteNumber } from '../shared/numbers';

/** What a row's record is built from beside the row. */
export interface RecordOptions {
  hideAbility?: boolean;
  enrichment?: EnrichmentRecord | null;
  /** The performance grade the Moneyball lens supplies for the row. */
  grade?: string | null;
}

const BAND_TIERS: Readonly<Record<Band, number>> = { exc: 0, good: 1, avg: 2, low: 3 };

function unavailable(reasonCode: ReasonCode = 'unavailable.notRead'): Cell {
  return { state: 'unavailable', reasonCode };
}

function withheld(reasonCode: ReasonCode): Cell {
  return { state: 'withheld', reasonCode };
}

function exactCount(value: unknown): Cell {
  const n = finiteNumber(value);
  return n === null ? unavailable() : { state: 'exact', value: n };
}

/**
 * The record of a row for a lens, with only that lens's cells, in its schema's order. Missing data is
 * "unavailable"; what the lens or the user's knowledge keeps back is withheld, unknown or a range.
 */
export function buildRowRecord(row: PlayerListRow, lens: Lens, options: RecordOptions = {}): CellRecord {
  const helpers = lensHelpers(lens, options.hideAbility === true);
  const hidden = helpers.abilityHiddenInFull;
  const own = row.is_ours === true;
  const known = isFullyKnown(row);
  const scoutFogged = lens === 'scout' && !own;
  const enrichment = options.enrichment ?? null;
  const ca = finiteNumber(row.ca);
  const pa = finiteNumber(row.pa);
  const value = finiteNumber(row.value_native);
  const wage = finiteNumber(row.wage_native);

  const output = performanceScore(finiteNumber(row.avg_rating), finiteNumber(row.minutes));
  const efficiency = valueScore(output, value, wage, row.age);
  const verdict = dealClass(efficiency, value);
  const noFigure = (): Cell =>
    unavailable(value === NOT_FOR_SALE ? 'supplied.notForSale' : 'unavailable.noValue');

  const ability = (abilityValue: number | null): Cell => {
    if (hidden) return withheld('full.abilityHidden');
    if (abilityValue === null) return unavailable();
    return { state: 'exact', value: abilityValue, tier: BAND_TIERS[attributeBand(abilityValue / 10)] };
  };

  const build: Record<CellField, () => Cell> = {
    ca: () => ability(ca),
    pa: () => ability(pa),
    abilityBand: () => {
      if (hidden && !own) return withheld('full.abilityHidden');
      if (scoutFogged) return withheld('scout.bandOwnOnly');
      if (ca === null) return unavailable();
      const band = attributeBand(ca / 10);
      return { state: 'exact', value: band, tier: BAND_TIERS[band] };
    },
    topRoleFit: () => {
      if (!enrichment) return unavailable();
      const role = shownSummary(enrichment, scoutFogged).bestIpRoles[0] as
        { pct: number; lo?: number; hi?: number } | undefined;
      if (!role || finiteNumber(role.pct) === null) return unavailable();
      const sortKey = scoutFogged && !known ? undefined : (finiteNumber(row.top_ip_pct) ?? role.pct);
      if (scoutFogged) {
        const lo = Math.round(finiteNumber(role.lo) ?? role.pct);
        const hi = Math.round(finiteNumber(role.hi) ?? role.pct);
        if (lo !== hi) return { state: 'range', lo, hi, reasonCode: 'scout.range' };
        return {
          state: 'exact',
          value: lo,
          tier: BAND_TIERS[percentBand(lo)],
          ...(sortKey !== undefined ? { sortKey } : {}),
        };
      }
      return {
        state: 'exact',
        value: role.pct,
        tier: BAND_TIERS[percentBand(role.pct)],
        ...(sortKey !== undefined ? { sortKey } : {}),
      };
    },
    recommendation: () => {
      const score = finiteNumber(row.rec_score);
      if (score === null) return unavailable();
      const cell: Cell = {
        state: 'exact',
        value: recGrade(score),
        sortKey: recSortValue(score, lens === 'scout' && !known)!,
      };
      if (lens === 'full') cell.score = score;
      if (row.rec_low_conf === true) cell.lowConf = true;
      return cell;
    },
    pace: () => {
      const pace = finiteNumber(enrichment?.attrs['Pace']);
      if (pace === null) return unavailable();
      const knowledge = enrichment?.knowledge['Pace'];
      if (scoutFogged && knowledge === 'unknown')
        return { state: 'unknown', reasonCode: 'unknown.notScouted' };
      if (scoutFogged && typeof knowledge === 'object' && knowledge !== null)
        return { state: 'range', lo: knowledge.lo, hi: knowledge.hi, reasonCode: 'scout.range' };
      return { state: 'exact', value: pace, tier: BAND_TIERS[attributeBand(pace)] };
    },
    wonderkid: () => ({ state: 'exact', value: wonderkidRule(row, helpers.prospectLens) }),
    gem: () => {
      if (hidden) return withheld('full.abilityHidden');
      if (lens === 'scout' && !known) return withheld('scout.notKnownExactly');
      return { state: 'exact', value: gemRule(row, lens, finiteNumber(row.knowledge_level)) };
    },
    marketValue: () => {
      if (value === null) return unavailable('unavailable.noValue');
      if (value === NOT_FOR_SALE) return { state: 'exact', value: null, notForSale: true };
      return { state: 'exact', value };
    },
    wage: () => (wage === null ? unavailable('unavailable.noWage') : { state: 'exact', value: wage }),
    contractExpiry: () => {
      const packed = finiteNumber(row.contract_expiry_packed);
      return packed === null
        ? unavailable('unavailable.noWage')
        : { state: 'exact', value: packed, sortKey: packed };
    },
    apps: () => exactCount(row.apps),
    minutes: () => exactCount(row.minutes),
    goals: () => exactCount(row.goals),
    assists: () => exactCount(row.assists),
    avgRating: () => {
      const rating = finiteNumber(row.avg_rating);
      if (rating === null) return unavailable('unavailable.noRatedApps');
      return { state: 'exact', value: rating, tier: BAND_TIERS[ratingBand(rating)] };
    },
    output: () =>
      output === null ? unavailable('unavailable.noRatedApps') : { state: 'exact', value: output },
    efficiency: () => {
      if (output === null) return unavailable('unavailable.noRatedApps');
      return efficiency === null ? noFigure() : { state: 'exact', value: efficiency };
    },
    verdict: () => {
      if (output === null) return unavailable('unavailable.minutes');
      if (verdict === null) return noFigure();
      return { state: 'exact', value: verdict, sortKey: verdictSortValue(verdict, efficiency) };
    },
    performanceGrade: () => {
      const grade = options.grade;
      if (!grade) return unavailable('unavailable.noGrade');
      return { state: 'exact', value: grade, sortKey: (GRADE_ORDER as readonly string[]).indexOf(grade) };
    },
  };

  const record: CellRecord = {
    id: row.uid,
    name: row.common_name || `#${row.uid}`,
    age: finiteNumber(row.age),
    positions: row.positions_short || row.best_position_short || '',
    club: row.club_display ?? row.club_name ?? '',
    own,
  };
  for (const field of LENS_SCHEMAS[lens].cells) record[field] = build[field]();
  return record;
}

/** The sealed records of a page of rows by uid; a row whose record breaks the contract is left out. */
export function sealedRecordsFor(
  rows: readonly PlayerListRow[],
  lens: Lens,
  options: {
    hideAbility?: boolean;
    enriched?: ReadonlyMap<number, unknown>;
    grades?: ReadonlyMap<number, string>;
  } = {},
): Map<number, Readonly<CellRecord>> {
  const sealed = new Map<number, Readonly<CellRecord>>();
  for (const row of rows) {
    try {
      const record = buildRowRecord(row, lens, {
        hideAbility: options.hideAbility === true,
        enrichment: (options.enriched?.get(row.uid) as EnrichmentRecord | undefined) ?? null,
        grade: options.grades?.get(row.uid) ?? null,
      });
      sealed.set(row.uid, sealRecord(record, lens));
    } catch {
      // Its cells keep the column's plain drawing.
    }
  }
  return sealed;
}
