/** The regional face group of each game nation id, as the game's face packs group them. */
export const FACE_GROUPS: ReadonlyArray<readonly [string, readonly number[]]> = [
  ['Maghreb', [5, 16, 28, 34, 51]],
  ['CentralAfrica', [6, 11, 13, 17, 19, 49, 53]],
  ['WestAfrica', [7, 9, 12, 20, 21, 22, 23, 24, 27, 38, 40, 41, 43, 50]],
  ['SouthernAfrica', [8, 26, 35, 36, 45, 47, 54, 55]],
  ['EastAfrica', [10, 25, 29, 30, 33, 39, 42, 48, 52, 917510, 918740, 919586, 13100103, 13113220]],
  ['SahelianAfrica', [14, 31, 32, 37, 46]],
  ['HornOfAfrica', [15, 18, 44, 129511]],
  ['Iran', [106, 114]],
  ['ArabGulf', [107, 120, 130, 132, 133, 143, 146]],
  ['SouthAsia', [108, 112, 126, 128, 131, 136]],
  ['Malaysia', [109, 125]],
  ['China', [110, 111, 124, 138, 131012]],
  ['Indonesia', [113]],
  ['Mashriq', [115, 117, 123, 137, 1662]],
  ['Japan', [116]],
  ['MainlandSEA', [118, 122, 127, 140]],
  ['CentralAsian', [119, 121]],
  ['Korea', [129, 135]],
  ['Singapore', [134]],
  ['Tajikistan', [139]],
  ['Filipino', [141]],
  ['Uzbekistan', [142, 144]],
  ['Vietnam', [145]],
  [
    'Afrocaribbean',
    [
      359, 360, 361, 363, 365, 368, 371, 374, 375, 377, 380, 384, 385, 386, 387, 388, 389, 129514, 129517,
      129520, 129523, 129526, 214395, 917496, 917498, 917502, 917508,
    ],
  ],
  ['Mestizo', [362, 367, 370, 373, 376, 379, 381, 382, 383, 1650, 1652, 1653, 1654, 1656, 1658, 142527]],
  ['CaucasianNA', [364, 390]],
  ['Albania', [366, 752]],
  ['EastSlavic', [574, 583, 758, 791, 800, 215446]],
  ['Spain', [753, 796, 114502, 214394]],
  ['Armenian', [754]],
  ['CentralEurope', [755, 757, 771, 778, 780, 798]],
  ['Azerbaijan', [756]],
  ['WestBalkan', [759, 761, 795, 802, 62002127]],
  ['EastBalkan', [760, 781]],
  ['AlbanianGreek', [762, 772, 217945]],
  ['WestSlavic', [763, 794]],
  ['Scandinavian', [764, 767, 786, 797]],
  ['Anglosphere', [765, 793, 801, 1435, 1438, 145174, 918748, 82082526]],
  ['Finstonia', [766, 768]],
  ['France', [769, 8162661]],
  ['Caucasus', [770]],
  ['Hungary', [773]],
  ['Iceland', [774]],
  ['Israel', [775]],
  ['Italia', [776, 782, 792]],
  ['Baltics', [777, 779]],
  ['Romania', [783, 790]],
  ['Netherlands', [784]],
  ['Ireland', [785, 789]],
  ['Poland', [787]],
  ['Portugal', [788]],
  ['Turkish', [799]],
  [
    'PacificIslanders',
    [
      1436, 1437, 1439, 1440, 1441, 1442, 1443, 1444, 129504, 129508, 129532, 209002, 917506, 918745, 5626837,
      15064643, 23008660, 23088616,
    ],
  ],
  ['SouthConeSA', [1649, 1655, 1657]],
  ['BrazilMixed', [1651]],
  ['Mongolia', [129505]],
];

const BY_NATION = new Map(FACE_GROUPS.flatMap(([group, ids]) => ids.map((id) => [id, group] as const)));

/** The face group of a nation; none for a nation outside the table. */
export function faceGroupOf(nationId: number | null | undefined): string | null {
  return nationId === null || nationId === undefined ? null : (BY_NATION.get(nationId) ?? null);
}

export const ETHNICITIES: readonly string[] = [
  'Northern European',
  'Mediterranean / Hispanic',
  'North African / Middle Eastern',
  'African / Caribbean',
  'Asian',
  'South East Asian',
  'Pacific Islander',
  'Native American',
  'Native Australian',
  'Mixed Race White/Black',
  'East Asian',
];

/** The skin tone families by code range: White1..5, Latin1..7, African1..8. */
const SKIN_FAMILIES: ReadonlyArray<readonly [string, number, number]> = [
  ['White', 0, 4],
  ['Latin', 5, 11],
  ['African', 12, 19],
];

export function ethnicityName(code: unknown): string | null {
  return typeof code === 'number' && Number.isInteger(code) ? (ETHNICITIES[code] ?? null) : null;
}

/** The skin tone and its family of a code; none for a code outside 0..19. */
export function skinTone(code: unknown): { tone: string; family: string } | null {
  if (typeof code !== 'number' || !Number.isInteger(code)) return null;
  for (const [family, first, last] of SKIN_FAMILIES)
    if (code >= first && code <= last) return { tone: `${family}${code - first + 1}`, family };
  return null;
}
