import { act } from 'react';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { formatGameDate } from '../data/gameDate';
import { formatCount, formatDecimal, formatPercent, i18n, initI18n, switchLanguage } from '../i18n';
import { setTransport } from '../ipc';
import { installRoleCatalogue } from '../roles';
import { appStore, resetAppStoreForTests } from '../store';
import { readStatus } from '../test/readStatus';
import { useTestRoot } from '../test/reactRoot';
import { flushPromises, ScriptedTransport } from '../test/scriptedTransport';
import { profileRecord, TEST_ROLES } from './profileView.fixtures';
import { PlayerProfileView } from './ProfileView';

// The profile and the page's number and date formats in languages other than English.

const testRoot = useTestRoot();

// 29 June 2030.
const EXPIRY = 2030 * 131072 + 180 * 256;

beforeAll(async () => {
  await initI18n();
});
beforeEach(() => {
  localStorage.clear();
  resetAppStoreForTests();
  appStore.setState({ readStatus: readStatus({ save_id: 'career' }) });
  installRoleCatalogue(TEST_ROLES);
});
afterAll(async () => {
  installRoleCatalogue([]);
  await switchLanguage('en');
});

/** A free agent trained at a club and in a nation, eligible for two more nations, one to check in game. */
function worldlyProfile() {
  return profileRecord({
    club_id: null,
    club_name: null,
    club_display: 'Free Agent',
    contract_type: 'Free Agent',
    contract_expiry_packed: EXPIRY,
    homegrown: [
      { scope: 'club', entity_id: 50, entity_name: 'Northfield', hgty: 5 },
      { scope: 'nation', entity_id: 7, entity_name: null, hgty: 6 },
    ],
    homegrown_any_data: true,
    eligible_nations: [
      { nation_id: 8, nation_name: 'Oceania', verdict: 'Unverified', reasons: [], verify_in_game: true },
      { nation_id: 9, nation_name: 'Arcadia', verdict: 'EligibleNow', reasons: [], verify_in_game: false },
    ],
  });
}

async function renderProfile(): Promise<string> {
  const transport = new ScriptedTransport(async (command) => {
    if (command === 'db_query_player_tessary') return worldlyProfile();
    if (command === 'db_query_player_progression') return null;
    return [];
  });
  setTransport(transport);
  act(() =>
    testRoot.root.render(
      <PlayerProfileView
        uid={1001}
        mode="full"
        onNav={() => {}}
        hasPrev={false}
        hasNext={false}
        onOpenClub={() => {}}
        onOpenNation={() => {}}
      />,
    ),
  );
  for (let i = 0; i < 5; i++) {
    await act(async () => {
      await flushPromises();
    });
  }
  return testRoot.container.textContent ?? '';
}

describe('the profile in German', () => {
  it('shows none of the English texts it used to, and dates in German', async () => {
    await switchLanguage('de');
    const text = await renderProfile();
    expect(text).toContain('Aaron Striker');
    for (const english of [
      'Trained at',
      'Trained in',
      'ages',
      'loans excluded',
      'Unverified',
      '(verify)',
      'Eligible now',
      'Free Agent',
      'Creativity',
      'Aerial',
      'Jun 2030',
    ]) {
      expect(text, english).not.toContain(english);
    }
    expect(text).toContain('Ausgebildet bei Northfield');
    expect(text).toContain('Vereinslos');
    expect(text).toContain('29. Juni 2030');
  });
});

describe('numbers and dates in the language’s formats', () => {
  it.each([
    ['de', '20.000', '83,42\u00a0%', '7,12', '29. Juni 2030'],
    ['en', '20,000', '83.42%', '7.12', '29 Jun 2030'],
    ['en-US', '20,000', '83.42%', '7.12', '29 Jun 2030'],
  ])('%s', async (language, count, percent, decimal, date) => {
    await switchLanguage(language);
    expect(formatCount(20_000)).toBe(count);
    expect(formatPercent(83.42, 2)).toBe(percent);
    expect(formatDecimal(7.123, 2)).toBe(decimal);
    expect(formatGameDate(EXPIRY)).toBe(date);
    // An export reads the same whatever the language.
    expect(formatGameDate(EXPIRY, 'en')).toBe('29 Jun 2030');
  });

  it('in Arabic uses the language’s own digits and month names, and right-to-left texts count in plurals', async () => {
    await switchLanguage('ar');
    const arabic = (options: Intl.NumberFormatOptions, value: number) =>
      new Intl.NumberFormat('ar', options).format(value);
    expect(formatCount(20_000)).toBe(arabic({ maximumFractionDigits: 0 }, 20_000));
    expect(formatPercent(83.42, 2)).toBe(
      arabic({ style: 'percent', minimumFractionDigits: 2, maximumFractionDigits: 2 }, 0.8342),
    );
    const date = formatGameDate(EXPIRY)!;
    expect(date).toBe(
      new Intl.DateTimeFormat('ar', {
        day: 'numeric',
        month: 'short',
        year: 'numeric',
        timeZone: 'UTC',
      }).format(new Date(Date.UTC(2030, 5, 29))),
    );
    expect(date).not.toContain('Jun');
    expect(i18n.t('playerTable.end', { n: 1 })).toBe('نهاية النتائج — لاعب واحد');
    expect(i18n.t('filter.show', { n: 2 })).toBe('اعرض لاعبَين');
    expect(i18n.t('playerTable.end', { n: 20_000 })).toContain(arabic({}, 20_000));
  });

  it('write a count with its plural and the language’s grouping', async () => {
    await switchLanguage('en');
    expect(i18n.t('playerTable.end', { n: 1 })).toBe('End of results — 1 player');
    expect(i18n.t('filter.show', { n: 18_929 })).toBe('Show 18,929 players');
    await switchLanguage('de');
    expect(i18n.t('filter.show', { n: 18_929 })).toBe('18.929 Spieler zeigen');
    expect(i18n.t('players.export.wrote', { n: 20_000 })).toContain('20.000');
  });
});
