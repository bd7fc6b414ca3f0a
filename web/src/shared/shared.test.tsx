import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { useTestRoot } from '../test/reactRoot';
import { initI18n } from '../i18n';
import { setTransport } from '../ipc';
import {
  PromptDialog,
  SelectField,
  Switch,
  communityLink,
  editionOfSaveId,
  emptyClubFinderForm,
  gameNameOfEdition,
  installVisibilitySync,
  isCapabilityAvailable,
  nameMatches,
  openExternal,
  parseFormNumber,
} from '.';

describe('name matching', () => {
  it.each([
    ['Martin Ødegaard', 'odegaard', true],
    ['Thomas Müller', 'MULLER', true],
    ['Łukasz Fabiański', 'lukasz fabianski', true],
    ['Jóhann Berg Guðmundsson', 'johann gudmundsson', false],
    ['Jóhann Berg Guðmundsson', 'gudmundsson', true],
    ['Dæhli', 'daehli', true],
    ['Anyone', '', true],
    ['Ødegaard', 'xyz', false],
  ])('matches %j against %j: %s', (name, query, expected) => {
    expect(nameMatches(name, query)).toBe(expected);
  });
});

describe('form numbers', () => {
  it.each([
    ['1,5', false, 1.5],
    [' 12 ', false, 12],
    ['1,5,0', false, null],
    ['-', false, null],
    ['.', false, null],
    ['', false, null],
    ['abc', false, null],
    ['2,6', true, 3],
  ])('parses %j (whole %s) as %j', (text, whole, expected) => {
    expect(parseFormNumber(text, whole)).toBe(expected);
  });

  it('starts the club finder with every field empty', () => {
    expect(Object.values(emptyClubFinderForm()).every((v) => v === '')).toBe(true);
    expect(Object.keys(emptyClubFinderForm())).toHaveLength(12);
  });
});

describe('editions and links', () => {
  it.each([
    ['fm27_abc', 'fm27', 'FM27'],
    ['abc', 'fm26', 'FM 2026'],
  ])('reads save id %s as %s', (id, edition, name) => {
    expect(editionOfSaveId(id)).toBe(edition);
    expect(gameNameOfEdition(edition)).toBe(name);
  });

  it('names an unknown edition Football Manager and reads capability states', () => {
    expect(gameNameOfEdition(null)).toBe('Football Manager');
    expect(isCapabilityAvailable({ availability: { state: 'available' } })).toBe(true);
    expect(isCapabilityAvailable({ availability: { state: 'refused' } })).toBe(false);
  });

  it('opens a new window without page access when the shell cannot open the link', async () => {
    setTransport(null);
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await openExternal(communityLink('feedback-sent'));
    expect(open).toHaveBeenCalledWith(
      expect.stringMatching(/\/discord\?from=feedback-sent$/),
      '_blank',
      'noopener,noreferrer',
    );
    setTransport(undefined);
  });
});

describe('controls', () => {
  const view = useTestRoot();

  beforeAll(async () => {
    await initI18n();
  });

  it('switch reports the opposite state when clicked', () => {
    const onChange = vi.fn();
    act(() => view.root.render(<Switch on label="Faces" onChange={onChange} />));
    const button = view.container.querySelector('button')!;
    expect(button.getAttribute('aria-pressed')).toBe('true');
    expect(button.className).toBe('switch on');
    act(() => button.click());
    expect(onChange).toHaveBeenCalledWith(false);
  });

  it.each([
    ['an option holding the empty value', [{ value: '', label: 'Any' }], 'Any'],
    ['the placeholder otherwise', [{ value: 'a', label: 'A' }], 'Choose'],
    ['an option inside a group', [{ group: 'G', options: [{ value: '', label: 'None' }] }], 'None'],
  ])('select with the empty value shows %s', (_label, options, shown) => {
    act(() =>
      view.root.render(<SelectField value="" onChange={() => {}} options={options} placeholder="Choose" />),
    );
    expect(view.container.querySelector('.select-value')?.textContent).toBe(shown);
  });

  it('prompt keeps confirm disabled while the text is blank and submits it trimmed', async () => {
    const onSubmit = vi.fn();
    act(() =>
      view.root.render(
        <PromptDialog open title="Name" defaultValue="   " onSubmit={onSubmit} onCancel={() => {}} />,
      ),
    );
    const confirm = [...document.querySelectorAll('button')].find((b) => b.textContent === 'OK')!;
    expect(confirm.disabled).toBe(true);
    const input = document.querySelector<HTMLInputElement>('.prompt-dialog input')!;
    act(() => {
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
      setter.call(input, '  Wingers ');
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
    expect(confirm.disabled).toBe(false);
    act(() => confirm.click());
    expect(onSubmit).toHaveBeenCalledWith('Wingers');
  });

  it('prompt draws nothing while closed', () => {
    act(() =>
      view.root.render(<PromptDialog open={false} title="Name" onSubmit={() => {}} onCancel={() => {}} />),
    );
    expect(document.querySelector('.prompt-dialog')).toBeNull();
  });
});

describe('page visibility', () => {
  it('marks the document while the window is hidden and unmarks it when it shows or the sync stops', () => {
    let state: DocumentVisibilityState = 'visible';
    const visibility = vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => state);
    const stop = installVisibilitySync(document);
    const marked = () => document.documentElement.dataset.pageHidden;
    expect(marked()).toBeUndefined();
    state = 'hidden';
    document.dispatchEvent(new Event('visibilitychange'));
    expect(marked()).toBe('true');
    state = 'visible';
    document.dispatchEvent(new Event('visibilitychange'));
    expect(marked()).toBeUndefined();
    state = 'hidden';
    document.dispatchEvent(new Event('visibilitychange'));
    stop();
    expect(marked()).toBeUndefined();
    document.dispatchEvent(new Event('visibilitychange'));
    expect(marked()).toBeUndefined();
    visibility.mockRestore();
  });
});
