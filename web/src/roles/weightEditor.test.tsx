import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { initI18n } from '../i18n';
import { appStore } from '../store';
import { flushPromises, scriptedBackEnd } from '../test/scriptedTransport';
import { useTestRoot } from '../test/reactRoot';
import { PositionEditor, RoleEditor } from './WeightEditor';
import { readWeights } from './weightStore';

const testRoot = useTestRoot();

beforeAll(async () => {
  await initI18n();
});

let recompute = vi.fn(async () => {});
beforeEach(() => {
  recompute = vi.fn(async () => {});
  appStore.setState({ recomputeRoleFit: recompute });
});
afterEach(() => localStorage.clear());

function dialog(): HTMLElement {
  const found = document.querySelector<HTMLElement>('[role="dialog"]');
  if (!found) throw new Error('no dialog');
  return found;
}

function button(text: string): HTMLButtonElement {
  const found = [...dialog().querySelectorAll('button')].find((b) => b.textContent === text);
  if (!found) throw new Error(`no button "${text}"`);
  return found;
}

function weightInput(name: string): HTMLInputElement {
  const found = dialog().querySelector<HTMLInputElement>(`input[aria-label="${name}"]`);
  if (!found) throw new Error(`no weight "${name}"`);
  return found;
}

function status(): string {
  return dialog().querySelector('[role="status"]')?.textContent ?? '';
}

function typeWeight(name: string, value: string) {
  const input = weightInput(name);
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  act(() => {
    setValue.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
  act(() => {
    input.focus();
    input.blur();
  });
}

async function importText(contents: string | Error) {
  const input = dialog().querySelector<HTMLInputElement>('[data-testid="weight-import"]')!;
  const file =
    contents instanceof Error
      ? ({ text: () => Promise.reject(contents) } as unknown as File)
      : new File([contents], 'weights.json', { type: 'application/json' });
  Object.defineProperty(input, 'files', { value: [file], configurable: true });
  await act(async () => {
    input.dispatchEvent(new Event('change', { bubbles: true }));
    await flushPromises();
  });
}

function openRoles(onClose = vi.fn()) {
  act(() => testRoot.root.render(<RoleEditor onClose={onClose} />));
  return onClose;
}

describe('the role ratings editor', () => {
  it('shows its title, the roles grouped by phase and the selected role tiers highlighted', () => {
    openRoles();
    expect(dialog().textContent).toContain('Role ratings editor');
    expect(dialog().textContent).toContain('−100…+100 per attribute · shared across saves');
    const groups = [...dialog().querySelectorAll('optgroup')].map((group) => group.label);
    expect(groups).toEqual(['In possession', 'Out of possession']);
    expect(dialog().querySelectorAll('optgroup')[1]!.querySelectorAll('option')).toHaveLength(39);
    expect(weightInput('Handling').closest('label')!.dataset.tier).toBe('key');
    expect(weightInput('Kicking').closest('label')!.dataset.tier).toBe('preferable');
    expect(weightInput('Pace').closest('label')!.dataset.tier).toBeUndefined();
    expect(weightInput('Handling').value).toBe('60');
    expect(dialog().textContent).toContain('Personality (hidden)');
  });

  it('writes an edited weight at once, rounded and held to −100..100', () => {
    openRoles();
    typeWeight('Pace', '250');
    expect(readWeights('roles').Goalkeeper).toMatchObject({ Pace: 100, Handling: 60 });
    expect(weightInput('Pace').value).toBe('100');
    typeWeight('Pace', '-12.6');
    expect(readWeights('roles').Goalkeeper!.Pace).toBe(-13);
  });

  it('resets the selected role and then every role, saying so', () => {
    openRoles();
    typeWeight('Pace', '40');
    act(() => button('Reset this role').click());
    expect(status()).toBe('Reset Goalkeeper to defaults.');
    expect(readWeights('roles')).toEqual({});
    expect(weightInput('Pace').value).toBe('0');
    typeWeight('Pace', '40');
    act(() => button('Reset all').click());
    expect(status()).toBe('All roles reset to catalog defaults.');
    expect(localStorage.getItem('fmt_role_weights')).toBeNull();
  });

  it('exports through the save dialog and says where, and says nothing when the dialog is cancelled', async () => {
    let answer: string | null = '/home/me/rizedarer-role-weights.json';
    const transport = scriptedBackEnd({ save_text_file: () => answer });
    openRoles();
    await act(async () => {
      button('Export all…').click();
      await flushPromises();
    });
    expect(transport.calls[0]!.args).toMatchObject({ defaultName: 'rizedarer-role-weights.json' });
    expect(JSON.parse((transport.calls[0]!.args as { content: string }).content)).toMatchObject({
      v: 1,
      scale: '-100..100',
    });
    expect(status()).toBe('Saved your role weights to /home/me/rizedarer-role-weights.json.');
    act(() => button('Reset all').click());
    answer = null;
    await act(async () => {
      button('Export all…').click();
      await flushPromises();
    });
    expect(status()).toBe('All roles reset to catalog defaults.');
  });

  it.each([
    [
      '{"Poacher": {"Finishing": 90}}',
      'Imported weights for 1 role. Click “Apply to rankings” to update the Top Role sort.',
    ],
    [
      '{"v": 1, "weights": {"Poacher": {"Finishing": 90}, "Winger": {"Pace": 5}}}',
      'Imported weights for 2 roles. Click “Apply to rankings” to update the Top Role sort.',
    ],
    ['not json', 'That file is not valid JSON.'],
    ['[1]', 'Expected an object of { roleId: { attribute: weight } }.'],
    ['{"Sweeper": {"Pace": 1}}', 'No recognised roles found in that file.'],
    [new Error('unreadable'), 'Import failed.'],
  ])('imports %s with the message "%s"', async (contents, message) => {
    openRoles();
    await importText(contents);
    expect(status()).toBe(message);
    if (message.startsWith('Imported')) expect(readWeights('roles').Poacher).toEqual({ Finishing: 90 });
    else expect(localStorage.getItem('fmt_role_weights')).toBeNull();
  });

  it('shows the imported weights of the selected role', async () => {
    openRoles();
    await importText('{"Goalkeeper": {"Handling": 11}}');
    expect(weightInput('Handling').value).toBe('11');
    expect(weightInput('Reflexes').value).toBe('0');
  });

  it('applies the weights to the rankings through the role-fit recompute', async () => {
    openRoles();
    await act(async () => {
      button('Apply to rankings').click();
      await flushPromises();
    });
    expect(recompute).toHaveBeenCalledTimes(1);
    expect(status()).toBe('Applied — role-fit and the whole-save Top Role sort now use your weights.');
  });

  it('closes through its close callback', () => {
    const onClose = openRoles();
    act(() => dialog().querySelector<HTMLButtonElement>('.dialog-close')!.click());
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe('the position ratings editor', () => {
  it('edits the position weights only, exports them with their kind and imports them back', async () => {
    const transport = scriptedBackEnd({ save_text_file: () => '/tmp/p.json' });
    act(() => testRoot.root.render(<PositionEditor onClose={() => {}} />));
    expect(dialog().textContent).toContain('Position ratings editor');
    expect(dialog().textContent).not.toContain('Apply to rankings');
    typeWeight('Pace', '33');
    expect(readWeights('positions').GK!.Pace).toBe(33);
    expect(readWeights('roles')).toEqual({});
    await act(async () => {
      button('Export all…').click();
      await flushPromises();
    });
    expect((transport.calls[0]!.args as { defaultName: string }).defaultName).toBe(
      'rizedarer-position-weights.json',
    );
    expect(JSON.parse((transport.calls[0]!.args as { content: string }).content).kind).toBe('positions');
    expect(status()).toBe('Saved your position weights to /tmp/p.json.');
    await importText((transport.calls[0]!.args as { content: string }).content);
    expect(status()).toBe('Imported weights for 14 positions.');
    expect(readWeights('positions').GK!.Pace).toBe(33);
  });
});
