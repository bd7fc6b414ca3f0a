import { act } from 'react';
import { beforeAll, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import { useTestRoot } from '../test/reactRoot';
import { menuTargets, nameClassOf, statusBadges, type MarkedRow } from './badges';
import { BadgeGroup } from './PlayerMarks';

const view = useTestRoot();

beforeAll(async () => {
  await initI18n();
});

const keys = (row: MarkedRow) => statusBadges(row).map((badge) => badge.key);

describe('statusBadges', () => {
  const cases: Array<{ name: string; row: MarkedRow; expected: string[] }> = [
    { name: 'a plain player', row: { uid: 1, in_save: true }, expected: [] },
    { name: 'gone from the save', row: { uid: 1, in_save: false }, expected: ['gone'] },
    { name: 'in_save missing is not gone', row: { uid: 1 }, expected: [] },
    { name: 'severity 4 without a stated injury', row: { injury_severity: 4 }, expected: ['inj'] },
    { name: 'severity 2', row: { injury_severity: 2 }, expected: ['inj'] },
    { name: 'severity 0', row: { injury_severity: 0 }, expected: [] },
    { name: 'severity 6', row: { injury_severity: 6 }, expected: [] },
    { name: 'listed by request', row: { listed_by_request: true }, expected: ['lst'] },
    { name: 'loan listed', row: { loan_listed: true }, expected: ['loa'] },
    {
      name: 'within loan reach only',
      row: { transfer_realism: 'not_considered', loan_realism: 'realistic', club_display: 'Ajax' },
      expected: ['loanreach'],
    },
    {
      name: 'loan reach withheld for a loanee',
      row: { transfer_realism: 'not_considered', loan_realism: 'realistic', contract_type: 'Loan' },
      expected: [],
    },
    {
      name: 'loan reach withheld when unavailable for loan',
      row: { transfer_realism: 'not_considered', loan_realism: 'realistic', unavailable_for_loan: true },
      expected: [],
    },
    { name: 'free agent from the club text', row: { club_display: 'Free Agent' }, expected: ['fra'] },
    { name: 'youth contract shows Yth only', row: { contract_type: 'Youth' }, expected: ['yth'] },
    { name: 'non-contract', row: { contract_type: 'Non-Contract' }, expected: ['ctr'] },
    { name: 'newgen at the bound', row: { uid: 2_002_068_000 }, expected: ['ngn'] },
    { name: 'one below the bound', row: { uid: 2_002_067_999 }, expected: [] },
    {
      name: 'everything in order',
      row: {
        uid: 2_002_068_001,
        in_save: false,
        injury: 'red',
        transfer_listed: true,
        loan_listed: true,
        is_retiring: true,
        is_player_coach: true,
        contract_type: 'Free Agent',
      },
      expected: ['gone', 'inj', 'lst', 'loa', 'ret', 'staff', 'fra', 'ngn'],
    },
  ];
  for (const { name, row, expected } of cases) {
    it(`gives ${JSON.stringify(expected)} for ${name}`, () => {
      expect(keys(row)).toEqual(expected);
    });
  }

  it('colours the injury by severity and keeps its type', () => {
    expect(statusBadges({ injury_severity: 4, injury_type: 'Twisted ankle' })[0]).toMatchObject({
      background: '#F5A207',
      injuryType: 'Twisted ankle',
    });
    expect(statusBadges({ injury_severity: 1 })[0]!.background).toBe('#F22C2C');
    expect(statusBadges({ injury: 'yellow', injury_severity: 1 })[0]!.background).toBe('#F5A207');
  });
});

describe('BadgeGroup', () => {
  it('draws the badges of a table of rows with their tooltips', () => {
    const rows: MarkedRow[] = [
      { uid: 1, injury_severity: 4, injury_type: 'Broken leg' },
      { uid: 2, injury_severity: 4 },
      { uid: 3, club_display: 'Free Agent' },
      { uid: 2_002_068_000 },
      { uid: 2_002_067_999 },
    ];
    act(() =>
      view.root.render(
        <div>
          {rows.map((row) => (
            <div key={row.uid} data-uid={row.uid}>
              <BadgeGroup row={row} />
            </div>
          ))}
        </div>,
      ),
    );
    const badgesOf = (uid: number) =>
      [...view.container.querySelectorAll(`[data-uid="${uid}"] [data-badge]`)].map((el) => [
        el.textContent,
        el.getAttribute('title'),
      ]);
    expect(badgesOf(1)).toEqual([['Inj', 'Injured — Broken leg']]);
    expect(badgesOf(2)).toEqual([['Inj', 'Injured']]);
    expect(badgesOf(3)).toEqual([['FrA', 'Free agent — no contract']]);
    expect(badgesOf(2_002_068_000)).toEqual([['NG', 'Newgen — generated player']]);
    expect(view.container.querySelector('[data-uid="2002067999"] .badge-group')).toBeNull();
  });
});

describe('nameClassOf', () => {
  it('prefers the shortlist over the loan', () => {
    expect(nameClassOf({ contract_type: 'Loan' }, true, false, null)).toBe('player-shortlisted');
    expect(nameClassOf({ contract_type: 'Loan' }, false, false, null)).toBe('player-loaned');
    expect(nameClassOf({}, false, true, null)).toBe('player-loaned');
    expect(nameClassOf({}, false, false, null)).toBeNull();
  });

  it('marks a player loaned out by the managed club', () => {
    const out = { contract_owning_club_id: 7, club_id: 9 };
    expect(nameClassOf(out, false, false, 7)).toBe('player-loaned');
    expect(nameClassOf(out, false, false, 8)).toBeNull();
    expect(nameClassOf({ parent_club_id: 7, club_id: 9 }, false, false, 7)).toBe('player-loaned');
    expect(nameClassOf({ contract_owning_club_id: 7, club_id: 7 }, false, false, 7)).toBeNull();
    expect(nameClassOf({ contract_owning_club_id: 7, club_id: null }, false, false, 7)).toBeNull();
  });
});

describe('menuTargets', () => {
  it('acts on the whole selection only for a selected row among several', () => {
    const selected = new Set([1, 2, 3]);
    expect(menuTargets(2, selected)).toEqual([1, 2, 3]);
    expect(menuTargets(4, selected)).toEqual([4]);
    expect(menuTargets(1, new Set([1]))).toEqual([1]);
    expect(menuTargets(1, null)).toEqual([1]);
  });
});
