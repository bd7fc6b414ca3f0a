import type { CatalogueRole } from '../roles';
import type { PlayerProfile } from './profileModel';

/** A small role catalogue: two striker roles, a wide role, a defender and a keeper. */
export const TEST_ROLES: CatalogueRole[] = [
  {
    id: 'af',
    name: 'Advanced Forward',
    phase: 'IP',
    key: ['Finishing', 'Pace'],
    preferable: ['Dribbling'],
    slots: ['STC'],
  },
  {
    id: 'pr',
    name: 'Pressing Forward',
    phase: 'OOP',
    key: ['WorkRate', 'Stamina'],
    preferable: [],
    slots: ['STC'],
  },
  {
    id: 'w',
    name: 'Winger',
    phase: 'IP',
    key: ['Crossing', 'Dribbling', 'Pace'],
    preferable: [],
    slots: ['AML', 'AMR'],
  },
  { id: 'cd', name: 'Centre-Back', phase: 'IP', key: ['Tackling', 'Heading'], preferable: [], slots: ['DC'] },
  { id: 'gk', name: 'Goalkeeper', phase: 'IP', key: ['Handling', 'Reflexes'], preferable: [], slots: ['GK'] },
];

/** A full profile record with every key the page reads; `over` replaces fields. */
export function profileRecord(over: Partial<PlayerProfile> = {}): PlayerProfile {
  return {
    uid: 1001,
    common_name: 'Aaron Striker',
    native_full: 'Aaron Bernard Striker',
    age: 22,
    ca: 140,
    pa: 160,
    is_ours: false,
    knowledge_level: 2,
    scout_percentile: 40,
    best_position_short: 'ST',
    club_id: 50,
    club_name: 'Northfield',
    club_display: 'Northfield',
    nation_id: 7,
    nation_name: 'Utopia',
    nation_display: 'Utopia',
    nation_short: null,
    value_native: 5_000_000,
    wage_native: 20_000,
    contract_type: 'Full-time',
    contract_expiry_packed: 2030 * 131072 + 180 * 256,
    foot_left: null,
    foot_right: null,
    attributes: [
      { attr_key: 'Finishing', true_value: 16, knowledge: 'exact' },
      { attr_key: 'Pace', true_value: 15, knowledge: 'range', masked_min: 12, masked_max: 17 },
      { attr_key: 'Dribbling', true_value: 14, knowledge: 'unknown' },
      { attr_key: 'Crossing', true_value: 12, knowledge: 'exact' },
      { attr_key: 'WorkRate', true_value: 10, knowledge: 'exact' },
      { attr_key: 'Stamina', true_value: 11, knowledge: 'exact' },
      { attr_key: 'Tackling', true_value: 5, knowledge: 'exact' },
      { attr_key: 'Heading', true_value: 9, knowledge: 'exact' },
    ],
    positions: [
      { slot: 'ST', familiarity: 20 },
      { slot: 'AML', familiarity: 10 },
    ],
    homegrown: [],
    homegrown_any_data: false,
    eligible_nations: [],
    stats: null,
    ...over,
  };
}
