import { act } from 'react';
import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import { fakeGrading } from './grading.fixtures';
import { profileRecord } from './profileView.fixtures';
import { resetAppStoreForTests } from '../store';
import { useTestRoot } from '../test/reactRoot';
import { VerdictPanel } from './VerdictPanel';

const testRoot = useTestRoot();
beforeAll(async () => {
  await initI18n();
});
beforeEach(() => resetAppStoreForTests());
const text = () => testRoot.container.textContent ?? '';
const byTestId = (id: string) => testRoot.container.querySelector(`[data-testid="${id}"]`);

describe('the verdict panel', () => {
  it('shows the signing ring, the fees, the risk, the resale range and the reasons outside Moneyball', () => {
    const profile = profileRecord({ value_native: 10_000_000, age: 24, pa: null, sell_on_pct: 20 } as never);
    act(() =>
      testRoot.root.render(
        <VerdictPanel
          grading={fakeGrading({ S: 80, recommendation: { score: 90 } })}
          lens="full"
          profile={profile}
          valueScore={80}
          gameDatePacked={null}
        />,
      ),
    );
    expect(byTestId('verdict-tag')!.textContent).toBe('Strong Buy');
    expect(byTestId('signing-ring')).not.toBeNull();
    expect(text()).toContain('Poacher');
    for (const label of ['Recommend', 'Ceiling', 'Risk', 'Resale (proj.)']) expect(text()).toContain(label);
    expect(byTestId('verdict-pros')!.textContent).toContain('Elite production for a strikers');
    expect(byTestId('verdict-cons')!.textContent).toContain(
      'High sell-on clause (20%) limits buy-and-flip upside',
    );
    expect(byTestId('verdict-narrative')!.textContent).toMatch(
      /^Strong Buy: elite production among Strikers; bid/,
    );
    expect(text()).not.toContain("Moneyball mode doesn't show");
  });

  it('gives a free agent "Free transfer" and his estimated worth, but not in Scout', () => {
    const free = profileRecord({
      value_native: null,
      club_id: null,
      contract_type: 'Free Agent',
      ca: 120,
    } as never);
    const render = (lens: 'full' | 'scout') =>
      act(() =>
        testRoot.root.render(
          <VerdictPanel
            grading={fakeGrading()}
            lens={lens}
            profile={free}
            valueScore={null}
            gameDatePacked={null}
          />,
        ),
      );
    render('full');
    expect(text()).toContain('Free transfer');
    expect(text()).toContain('Est. worth');
    expect(text()).toContain('(est.)');
    render('scout');
    expect(text()).toContain('Free transfer');
    expect(text()).not.toContain('Est. worth');
  });

  it('puts the Moneyball text in place of the ability-based parts', () => {
    act(() =>
      testRoot.root.render(
        <VerdictPanel
          grading={fakeGrading({ flags: { creator: true } })}
          lens="moneyball"
          profile={profileRecord({ value_native: 10_000_000 } as never)}
          valueScore={null}
          gameDatePacked={null}
        />,
      ),
    );
    expect(byTestId('verdict-tag')!.textContent).toBe('—');
    expect(byTestId('signing-ring')).toBeNull();
    expect(text()).not.toContain('Recommend');
    expect(text()).not.toContain('Resale');
    expect(text()).toContain('Risk');
    expect(text()).toContain(
      "This is worked out from attributes and ability, which Moneyball mode doesn't show.",
    );
    expect(byTestId('verdict-pros')!.textContent).toContain('Creates more than the assist column shows');
    expect(byTestId('verdict-notes')).toBeNull();
  });
});
