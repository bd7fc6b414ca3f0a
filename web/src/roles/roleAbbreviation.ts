// The short name of a role on a pitch token, at most four characters.

const ROLE_ABBREVIATIONS: Readonly<Record<string, string>> = {
  Goalkeeper: 'GK',
  BallPlayingGoalkeeper: 'BPG',
  NoNonsenseGoalkeeper: 'NNG',
  Poacher: 'PCH',
  Libero: 'LIB',
  Trequartista: 'TRQ',
  Winger: 'WNG',
  FalseNumberNine: 'F9',
  BoxToBoxMidfielder: 'B2B',
  BoxToBoxPlaymaker: 'B2BP',
  ChannelForward: 'CHF',
  ChannelMidfielder: 'CHM',
  OPGoalkeeper: 'GK',
  OPCentreBack: 'CB',
  OPWideCentreBack: 'WCB',
  OPFullBack: 'FB',
  OPWingBack: 'WB',
  OPDefensiveMidfielder: 'DM',
  OPCentralMidfielder: 'CM',
  OPWideMidfielder: 'WM',
  OPAttackingMidfielder: 'AM',
  OPWinger: 'WNG',
  OPCentreForward: 'CF',
};

/** A role's token: the fixed table, else its capitals and digits when there are two, else its first three letters. */
export function roleAbbreviation(roleId: string): string {
  const fixed = ROLE_ABBREVIATIONS[roleId];
  if (fixed) return fixed;
  const capitals = roleId.replace(/[^A-Z0-9]/g, '');
  const short =
    capitals.length >= 2
      ? capitals
      : roleId
          .replace(/[^A-Za-z]/g, '')
          .slice(0, 3)
          .toUpperCase();
  return short.slice(0, 4);
}
