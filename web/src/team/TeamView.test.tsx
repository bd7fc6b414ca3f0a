import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport, type InvokeArgs } from '../ipc';
import { appStore, resetAppStoreForTests } from '../store';
import { useTestRoot } from '../test/reactRoot';
import { ScriptedTransport, flushPromises, scriptedBackEnd } from '../test/scriptedTransport';
import { staffRow } from '../test/staffRow';
import type { StaffRow } from '../staff/types';
import { TeamView } from './TeamView';

const view = useTestRoot();
let transport: ScriptedTransport;
let script: Record<string, (args: InvokeArgs) => unknown>;

beforeAll(async () => {
  await initI18n();
});
beforeEach(() => {
  window.localStorage.clear();
  resetAppStoreForTests();
  script = {};
  transport = scriptedBackEnd(script);
});
afterEach(() => setTransport(undefined));

function club(id: number, name: string) {
  return {
    id,
    name,
    league_name: 'League',
    players: 20,
    avg_ca: 100,
    total_value: 1_000_000,
    balance: null,
    transfer_budget: null,
    wage_budget: null,
    max_wage: null,
    training_facilities: null,
    youth_facilities: null,
    corporate_facilities: null,
  };
}

async function render() {
  await act(async () => {
    view.root.render(<TeamView lens="full" />);
    await flushPromises();
  });
}

async function click(label: string) {
  const found = [...view.container.querySelectorAll('button')].find((b) => b.textContent?.includes(label));
  if (!found) throw new Error(`no button ${label}`);
  await act(async () => {
    found.click();
    await flushPromises();
  });
}

async function fill(selector: string, value: string) {
  const input = view.container.querySelector<HTMLInputElement>(selector)!;
  await act(async () => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
    await flushPromises();
  });
}

function text(): string {
  return view.container.textContent ?? '';
}

describe('The club finder', () => {
  it('browses nation, competition and clubs, with the managed club under "Your club"', async () => {
    appStore.setState({ scope: { managed_club_id: 7, managed_club_name: 'Home FC' } as never });
    script.db_query_nation_groups = () => [{ id: 1, name: 'The Netherlands', clubs: 12 }];
    script.db_query_club_directory = (args) =>
      (args as { q?: unknown }).q === 'Home FC' ? [club(8, 'Home FC B'), club(7, 'Home FC')] : [];
    script.db_query_competition_groups = () => [{ id: 30, name: 'Eredivisie', reputation: 5000, clubs: 18 }];
    script.db_query_clubs_in_group = () => [club(40, 'Ajax')];
    await render();
    expect(text()).toContain('Your club');
    expect(view.container.querySelector('.finder-yours')?.textContent).toContain('Home FC★ Yours');
    expect(text()).toContain('Netherlands12 clubs');

    await click('Netherlands');
    expect(transport.calls.at(-1)).toMatchObject({
      command: 'db_query_competition_groups',
      args: { nationId: 1 },
    });
    expect(text()).not.toContain('Your club');
    await click('Eredivisie');
    expect(transport.calls.at(-1)).toMatchObject({
      command: 'db_query_clubs_in_group',
      args: { nationId: 1, leagueId: 30 },
    });
    expect(text()).toContain('Eredivisie · A–Z');
    await click('Ajax');
    expect(appStore.getState().navTeam).toEqual({ id: 40, name: 'Ajax' });
  });

  it('searches with a finance limit through the paged directory, dropping a superseded answer', async () => {
    script.db_query_nation_groups = () => [];
    const answers: Array<(rows: unknown) => void> = [];
    script.db_query_club_directory_page = () => new Promise((resolve) => answers.push(resolve));
    await render();
    await click('Finances & facilities');
    await fill('[aria-label="Balance: minimum"]', '1');
    await fill('[aria-label="Balance: minimum"]', '1,5');
    const paged = transport.calls.filter((c) => c.command === 'db_query_club_directory_page');
    expect(paged.at(-1)!.args).toMatchObject({ q: null, filter: { balance_min: 1_500_000 } });
    await act(async () => {
      answers[1]!({ rows: [club(2, 'Newer')], total: 1 });
      await flushPromises();
      answers[0]!({ rows: [club(3, 'Older')], total: 1 });
      await flushPromises();
    });
    expect(text()).toContain('Newer');
    expect(text()).not.toContain('Older');
    expect(text()).toContain('Showing 1 of 1 club');
  });
});

function person(uid: number, fields: Partial<StaffRow>): StaffRow {
  return staffRow(uid, { club_name: 'Home FC', reputation: 100, ...fields });
}

describe('A chosen club’s staff tab', () => {
  it('splits signable from appointed staff and asks for candidates above a perfect best fit with 101', async () => {
    appStore.setState({ navTeam: { id: 7, name: 'Home FC' } });
    script.db_query_club_squads = () => ({
      senior_club_id: 7,
      groups: [{ club_id: 7, club_name: 'Home FC', players: [{ uid: 11, common_name: 'Keeper', age: 30 }] }],
      profile: null,
    });
    script.db_query_player_attrs = () => [];
    const perfect = Object.fromEntries(
      ['med_physiotherapy', 'med_sports_science', 'adaptability'].map((k) => [k, 20]),
    ) as Partial<StaffRow>;
    script.db_query_nation_groups = () => [];
    script.db_query_staff = (args) => {
      const filter = (args as { filter: Record<string, unknown> }).filter;
      if (filter.club_id === 7)
        return [
          person(1, { ...perfect, name: 'Doc Perfect' }),
          person(2, { hireable: false, job: 4, name: 'Chair' }),
        ];
      return [];
    };
    await render();
    expect(text()).toContain('Home FC');
    await click('Staff');
    expect(view.container.querySelector('.club-staff-tab')?.textContent).toContain('Backroom staff');
    expect(text()).toContain('Chair');
    expect(text()).toContain('Upgrade your backroom');
    expect(text()).toContain('Reach scope needs a managed club');

    await click('Physio');
    const asked = transport.calls.filter((c) => c.command === 'db_query_staff').at(-1)!.args as {
      filter: unknown;
    };
    expect(asked.filter).toMatchObject({ role: 'physio', fit_min: 101, hireable_only: true, limit: 120 });
    expect(text()).toContain('Nobody in this save beats your staff in this role.');

    await click('Find another club');
    expect(appStore.getState().navTeam).toBeNull();
  });
});
