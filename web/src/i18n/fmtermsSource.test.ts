import { describe, expect, it } from 'vitest';
import termSource from '../../locales/fmterms-source.json';
import { BODY_TYPES } from '../data/bodyTypes';
import { POSITION_ORDER } from '../data/positions';
import { FIT_POSITIONS } from '../profile/roleFit';
import { familiarityBand } from '../profile/RolePanel';
import { PERSONA_HIDDEN } from '../profile/PersonaPanel';
import { OFFER_POLICY, SQUAD_STATUS, moraleBand } from '../profile/factsTables';
import { attributePanelLabel } from '../profile/AttributesPanel';
import { ATTRIBUTE_NAMES, ROLE_RECORDS, TACTICAL_STYLES } from '../roles/catalogueData';
import {
  COACHING_LICENSES,
  PREFERRED_JOB_LABELS,
  STAFF_ATTR_GROUPS,
  STAFF_JOB_LABELS,
  STAFF_ROLES,
} from '../staff/staffTables';
import { POSITION_LABELS } from './gameTables';

// The back end names personalities and traits; their English names are read from its label tables.
const PROFILE_LABELS = Object.values(
  import.meta.glob<string>('../../../native/src/reader/ingest/profile_labels.cpp', {
    query: '?raw',
    import: 'default',
    eager: true,
  }),
).join('');

function backEndPersonalities(): string[] {
  return [...PROFILE_LABELS.matchAll(/^\s*\{"([^"]+)",\s*\{/gm)].map((m) => m[1]!);
}

function backEndTraits(): string[] {
  const start = PROFILE_LABELS.indexOf('"Runs With Ball Down Left"');
  const end = PROFILE_LABELS.indexOf('};', start);
  return [...PROFILE_LABELS.slice(start, end).matchAll(/"([^"\n]*)"/g)]
    .map((m) => m[1]!)
    .filter((name) => name !== '');
}

// Every term the page asks `fmterms` for, by where it comes from.
const PAGE_TERMS: Record<string, () => string[]> = {
  attributes: () => [
    ...Object.values(ATTRIBUTE_NAMES),
    ...PERSONA_HIDDEN.map(([, label]) => label),
    ...['FreeKicks', 'CommandOfArea', 'OneOnOnes', 'RushingOut', 'TendencyToPunch', 'OffTheBall'].map((key) =>
      attributePanelLabel(key),
    ),
  ],
  positionCodes: () => [...Object.keys(POSITION_LABELS), ...POSITION_ORDER, ...FIT_POSITIONS],
  positionLabels: () => Object.values(POSITION_LABELS),
  familiarity: () => Array.from({ length: 21 }, (_, n) => familiarityBand(n)),
  roles: () => ROLE_RECORDS.map((role) => role.name),
  tacticalStyles: () => TACTICAL_STYLES.map((style) => style.name),
  personalities: backEndPersonalities,
  traits: backEndTraits,
  staffJobs: () => [
    ...Object.values(STAFF_JOB_LABELS),
    ...Object.values(PREFERRED_JOB_LABELS),
    ...STAFF_ROLES.map((role) => role.label),
    // A woman's job title is looked up in its female form first.
    ...Object.values(STAFF_JOB_LABELS).map((label) => `${label} (f)`),
  ],
  squadStatuses: () => Object.values(SQUAD_STATUS),
  transferOffers: () => Object.values(OFFER_POLICY),
  morale: () => Array.from({ length: 20 }, (_, n) => moraleBand(n + 1)!.text),
  bodyTypes: () => BODY_TYPES.map((type) => type.gameName),
  interestClasses: () => ['Interested', 'Not Interested', 'Loan only'],
  staffAttributes: () => STAFF_ATTR_GROUPS.flatMap((group) => group.attrs.map(([, term]) => term)),
  coachingLicenses: () => Object.values(COACHING_LICENSES),
};

const source = termSource as Record<string, string[]>;

describe('game term list', () => {
  it('reads the back end tables', () => {
    expect(backEndPersonalities()).toContain('Model Citizen');
    expect(backEndTraits()).toContain('Hugs Line');
  });

  it.each(Object.keys(PAGE_TERMS))('holds every %s term the page looks up', (group) => {
    const listed = new Set(source[group] ?? []);
    const terms = [...new Set(PAGE_TERMS[group]!().filter((term) => term !== ''))];
    expect(terms.filter((term) => !listed.has(term))).toEqual([]);
  });

  it('lists each term once, in groups the page knows', () => {
    expect(Object.keys(source)).toEqual(Object.keys(PAGE_TERMS));
    for (const terms of Object.values(source)) expect(new Set(terms).size).toBe(terms.length);
  });
});
