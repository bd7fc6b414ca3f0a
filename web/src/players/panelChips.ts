import { attributeTerm, bodyTypeLabel, contractTypeTerm, gameTerm, positionTerm } from '../i18n/terms';
import { currencySymbol, wagePeriodLabel } from '../money';
import { roleCatalogue } from '../roles';
import { interestClassText, type InterestClass } from '../verdicts';
import { typed, typedInteger, type PanelContext, type PanelState } from './panelMapping';

// What the filter panel shows of its own controls: the chips of the set ones and the counts of its rail.

export type PanelSection = 'scope' | 'position' | 'physical' | 'ability' | 'contract' | 'performance';
export const PANEL_SECTIONS: readonly PanelSection[] = [
  'scope',
  'position',
  'physical',
  'ability',
  'contract',
  'performance',
];

/** One set control: its label and how to clear it. */
export interface PanelChip {
  key: string;
  label: string;
  clear(draft: PanelState): void;
}

export type PanelText = (key: string, options?: Record<string, unknown>) => string;

export interface PanelNames {
  natName(id: number): string;
  compName(id: number): string;
}

const HOMEGROWN_TEXT: Record<string, string> = {
  club: 'filter.hgClub',
  nation: 'filter.hgNation',
  either: 'filter.hgEither',
  none: 'filter.hgNone',
};

const EU_TEXT: Record<string, string> = {
  eu: 'chip.euOnly',
  non_eu: 'chip.nonEuOnly',
  unknown: 'chip.euUnknown',
};

const set = (text: string) => typed(text) !== null;

/** "{lo}–{hi}" with the given stand-ins for empty bounds; null when neither bound is set. */
function span(lo: string, hi: string, emptyLo: number, emptyHi: number): string | null {
  const from = typedInteger(lo);
  const to = typedInteger(hi);
  if (from === null && to === null) return null;
  return `${from ?? emptyLo}–${to ?? emptyHi}`;
}

/** The panel's chips, one per set control, each clearing its own control. */
export function panelChips(
  panel: PanelState,
  context: PanelContext,
  names: PanelNames,
  t: PanelText,
): PanelChip[] {
  const chips: PanelChip[] = [];
  const add = (key: string, label: string, clear: (d: PanelState) => void) =>
    chips.push({ key, label, clear });
  const n = panel.numbers;
  const r = panel.rates;

  const age = span(n.age_min, n.age_max, 14, 45);
  if (age) add('age', `${t('chip.age')} ${age}`, (d) => ((d.numbers.age_min = ''), (d.numbers.age_max = '')));
  const height = span(n.height_min, n.height_max, 150, 210);
  if (height) {
    add('height', `${t('chip.height')} ${height}cm`, (d) => {
      d.numbers.height_min = '';
      d.numbers.height_max = '';
    });
  }
  if (panel.build !== null) {
    add('build', `${t('chip.build')}: ${bodyTypeLabel(panel.build) ?? `#${panel.build}`}`, (d) => {
      d.build = null;
    });
  }
  if (set(panel.valueMin) || set(panel.valueMax)) {
    const lo = set(panel.valueMin) ? panel.valueMin.trim() : '0';
    const hi = set(panel.valueMax) ? panel.valueMax.trim() : '∞';
    add('value', `${currencySymbol()}${lo}–${hi}${panel.valueUnit}`, (d) => {
      d.valueMin = '';
      d.valueMax = '';
    });
  }
  if (set(panel.wageMax)) {
    add(
      'wage',
      `${t('chip.wage')} ≤${currencySymbol()}${panel.wageMax.trim()}k ${wagePeriodLabel()}`,
      (d) => (d.wageMax = ''),
    );
  }
  if (context.showClause) {
    if (set(panel.clauseMax)) {
      add('clause', t('filter.chipClauseMax', { max: panel.clauseMax.trim() }), (d) => {
        d.clauseMax = '';
        d.hasClause = false;
      });
    } else if (panel.hasClause) {
      add('clause', t('filter.hasClause'), (d) => (d.hasClause = false));
    }
    if (panel.mood.unsettled) add('unsettled', t('filter.unsettled'), (d) => (d.mood.unsettled = false));
    if (panel.mood.has_future_transfer) {
      add('futuremove', t('filter.futureMove'), (d) => (d.mood.has_future_transfer = false));
    }
    if (panel.mood.has_sell_on) add('sellon', t('filter.sellOn'), (d) => (d.mood.has_sell_on = false));
  }
  if (context.abilityShown) {
    const ca = span(n.ca_min, n.ca_max, 1, 200);
    if (ca) add('ca', `${t('chip.ca')} ${ca}`, (d) => ((d.numbers.ca_min = ''), (d.numbers.ca_max = '')));
    const pa = span(n.pa_min, n.pa_max, 1, 200);
    if (pa) add('pa', `${t('chip.pa')} ${pa}`, (d) => ((d.numbers.pa_min = ''), (d.numbers.pa_max = '')));
  }
  for (const slot of panel.positions) {
    add(`pos:${slot}`, positionTerm(slot), (d) => (d.positions = d.positions.filter((s) => s !== slot)));
  }
  if (panel.exact) add('exact', t('chip.exactPosition'), (d) => (d.exact = false));
  if (panel.roleId) {
    // The chip names the role it filters by; a role the catalogue lacks keeps the generic label.
    const role = roleCatalogue().find((entry) => entry.id === panel.roleId);
    const label = role ? `${t('chip.roleFit')} · ${gameTerm(role.name)}` : t('chip.roleFit');
    add('role', `${label} ≥${panel.fitFrom}%`, (d) => {
      d.roleId = '';
      d.fitFrom = 70;
      d.fitTo = 100;
    });
  }
  if (panel.strongFoot) {
    add('foot', `${t('chip.foot')} ${t('chip.strongFoot', { foot: panel.strongFoot })}`, (d) => {
      d.strongFoot = null;
    });
  }
  if (panel.contractType) add('ct', contractTypeTerm(panel.contractType), (d) => (d.contractType = ''));
  if (panel.showRetiring) add('inclret', t('chip.inclRetiring'), (d) => (d.showRetiring = false));
  const flag = (key: string, text: string, on: boolean, clear: (d: PanelState) => void) => {
    if (on) add(key, text, clear);
  };
  flag('tl', t('chip.transferListed'), panel.flags.transfer_listed_only, (d) => {
    d.flags.transfer_listed_only = false;
  });
  flag('ll', t('chip.loanListed'), panel.flags.loan_listed_only, (d) => {
    d.flags.loan_listed_only = false;
  });
  // "Realistic target" hides the not-for-sale players by itself: that filter shows, and counts, as its own.
  const impliedNfs = panel.reachKind === 'transfer';
  flag('nfs', t('chip.hideNfs'), panel.hideNotForSale || impliedNfs, (d) => {
    d.hideNotForSale = false;
    if (impliedNfs) d.reachKind = 'any';
  });
  flag('newgen', t('chip.newgen'), panel.flags.is_regen, (d) => (d.flags.is_regen = false));
  flag('gem', t('chip.gem'), panel.flags.gem_only, (d) => (d.flags.gem_only = false));

  const played: Array<[keyof PanelState['numbers'], string, string]> = [
    ['apps_min', '≥', 'chip.apps'],
    ['minutes_min', '≥', 'chip.mins'],
    ['apps_max', '≤', 'chip.apps'],
    ['minutes_max', '≤', 'chip.mins'],
  ];
  for (const [key, sign, word] of played) {
    const value = typedInteger(n[key]);
    if (value !== null) add(key, `${sign}${value} ${t(word)}`, (d) => (d.numbers[key] = ''));
  }
  if (set(panel.expiryMonths) && (typed(panel.expiryMonths) ?? 0) > 0) {
    add('expiry', t('filter.chipExpiry', { n: Math.min(60, typedInteger(panel.expiryMonths) ?? 0) }), (d) => {
      d.expiryMonths = '';
    });
  }
  const production: Array<[string, string, () => number | null, (d: PanelState) => void]> = [
    ['g', t('chip.goals'), () => typedInteger(n.goals_min), (d) => (d.numbers.goals_min = '')],
    ['a', t('chip.assists'), () => typedInteger(n.assists_min), (d) => (d.numbers.assists_min = '')],
    ['rtg', t('chip.rating'), () => typed(r.avg_rating_min), (d) => (d.rates.avg_rating_min = '')],
  ];
  for (const [key, label, value, clear] of production) {
    const v = value();
    if (v !== null) add(key, `${label} ≥${v}`, clear);
  }
  if (context.recShown && panel.recGrade) {
    add('rec', `${t('chip.rec')} ≥ ${panel.recGrade}`, (d) => (d.recGrade = null));
  }
  const rates: Array<[keyof PanelState['rates'], string]> = [
    ['goals_per90_min', 'G/90'],
    ['assists_per90_min', 'A/90'],
    ['ga_per90_min', 'G+A/90'],
  ];
  for (const [key, label] of rates) {
    const v = typed(r[key]);
    if (v !== null) add(key, `${label} ≥${v}`, (d) => (d.rates[key] = ''));
  }
  if (context.verdictsOn) {
    if (panel.interest27) {
      add(
        'interest',
        t('filter.chipInterest', { cls: interestClassText(panel.interest27 as InterestClass) }),
        (d) => (d.interest27 = null),
      );
    }
    if (panel.loan27) {
      add('loanint', `${gameTerm('Loan only')}: ${interestClassText(panel.loan27 as InterestClass)}`, (d) => {
        d.loan27 = null;
      });
    }
    if (panel.withinReach27) {
      add('withinreach', `${t('chip.withinReach')}: ${t('chip.transferOrLoan')}`, (d) => {
        d.withinReach27 = false;
      });
    }
  }
  if (panel.reachKind !== 'any') {
    add(
      'reach',
      t(panel.reachKind === 'loan' ? 'filter.reachLoan' : 'filter.reachTransfer'),
      (d) => (d.reachKind = 'any'),
    );
  }
  const homegrown = panel.homegrownMode ? HOMEGROWN_TEXT[panel.homegrownMode] : undefined;
  if (homegrown) {
    add('homegrown', t(homegrown), (d) => {
      d.homegrownMode = null;
      d.homegrownClubId = null;
      d.homegrownNationId = null;
    });
  }
  const eu = panel.euStatus ? EU_TEXT[panel.euStatus] : undefined;
  if (eu) add('eu', `${t('chip.eu')} ${t(eu)}`, (d) => (d.euStatus = null));
  if (context.showNationality) {
    for (const id of panel.nationIds) {
      add(`nat:${id}`, names.natName(id), (d) => (d.nationIds = d.nationIds.filter((x) => x !== id)));
    }
  }
  for (const id of panel.competitionIds) {
    add(
      `comp:${id}`,
      names.compName(id),
      (d) => (d.competitionIds = d.competitionIds.filter((x) => x !== id)),
    );
  }
  const leagueRep = typedInteger(n.league_reputation_min);
  if (leagueRep !== null) {
    add('lrep', `${t('chip.league')} rep ≥${leagueRep}`, (d) => (d.numbers.league_reputation_min = ''));
  }
  for (const [attribute, min] of panel.attrFloors) {
    add(`attr:${attribute}`, `${attributeTerm(attribute)} ≥${min}`, (d) => {
      d.attrFloors = d.attrFloors.filter(([a]) => a !== attribute);
    });
  }
  if (panel.attrAnyOf.length > 0) {
    const count = Math.min(panel.attrAnyCount, panel.attrAnyOf.length);
    const list = panel.attrAnyOf.map(([a, min]) => `${attributeTerm(a)} ≥${min}`).join(', ');
    add('attrany', `${t('filter.chipAnyOf', { n: count, total: panel.attrAnyOf.length })}: ${list}`, (d) => {
      d.attrAnyOf = [];
    });
  }
  return chips;
}

/** The number of set controls of each section, as the rail shows them. */
export function sectionCounts(panel: PanelState, context: PanelContext): Record<PanelSection, number> {
  const n = panel.numbers;
  const r = panel.rates;
  const one = (on: boolean) => (on ? 1 : 0);
  const range = (lo: string, hi: string) => one(set(lo) || set(hi));
  const verdicts = context.verdictsOn
    ? one(panel.interest27 !== null) + one(panel.loan27 !== null) + one(panel.withinReach27)
    : 0;
  return {
    scope:
      (context.showNationality ? panel.nationIds.length : 0) +
      one(panel.reachKind !== 'any') +
      one(panel.euStatus !== null) +
      verdicts,
    position: panel.positions.length + one(panel.exact) + one(panel.roleId !== ''),
    physical:
      range(n.age_min, n.age_max) +
      range(n.height_min, n.height_max) +
      one(panel.strongFoot !== null) +
      one(panel.build !== null),
    ability:
      (context.abilityShown ? range(n.ca_min, n.ca_max) + range(n.pa_min, n.pa_max) : 0) +
      one(panel.flags.gem_only) +
      panel.attrFloors.length +
      one(panel.attrAnyOf.length > 0),
    contract:
      range(panel.valueMin, panel.valueMax) +
      one(set(panel.wageMax)) +
      one(panel.contractType !== '') +
      one(panel.showRetiring) +
      one(panel.showStaff) +
      (context.showClause
        ? one(panel.hasClause || set(panel.clauseMax)) +
          one(panel.mood.unsettled) +
          one(panel.mood.has_future_transfer) +
          one(panel.mood.has_sell_on)
        : 0),
    performance:
      one(panel.flags.transfer_listed_only) +
      one(panel.flags.loan_listed_only) +
      one(panel.hideNotForSale || panel.reachKind === 'transfer') +
      one(set(n.apps_min)) +
      one(set(n.minutes_min)) +
      one(set(n.apps_max)) +
      one(set(n.minutes_max)) +
      one(set(n.goals_min)) +
      one(set(n.assists_min)) +
      one(set(r.avg_rating_min)) +
      (context.recShown ? one(panel.recGrade !== null) : 0) +
      one(set(r.goals_per90_min)) +
      one(set(r.assists_per90_min)) +
      one(set(r.ga_per90_min)),
  };
}
