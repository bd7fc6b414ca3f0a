import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { englishT, initI18n } from '../i18n';
import { setTransport, type InvokeArgs } from '../ipc';
import type { ReadStatus, SaveListEntry } from '../saves/types';
import { appStore, resetAppStoreForTests } from '../store';
import { useTestRoot } from '../test/reactRoot';
import { flushPromises, scriptedBackEnd } from '../test/scriptedTransport';
import { storedGraphicsRoot } from '../gfx';
import { graphicsStatus, savedPrefRows, savedTactic, shortPath } from './prefRows';
import { activeSection, SETTINGS_SECTIONS, sectionMatches, type SectionPlace } from './sections';
import { SettingsPage, type SettingsPageProps } from './SettingsPage';

// The page draws every section at once; a loaded machine needs more than the default time for it.
vi.setConfig({ testTimeout: 30_000 });

const view = useTestRoot();
const t = (key: string, values?: Record<string, unknown>) => englishT(key, values ?? {});

beforeAll(async () => {
  await initI18n();
});

beforeEach(() => {
  window.localStorage.clear();
  resetAppStoreForTests();
});

afterEach(() => {
  setTransport(undefined);
  vi.unstubAllGlobals();
});

const shownFor = (text: string) => SETTINGS_SECTIONS.filter((s) => sectionMatches(s, text)).map((s) => s.id);

describe('section search', () => {
  it.each([
    { text: '', shown: SETTINGS_SECTIONS.map((s) => s.id) },
    { text: 'zoom', shown: ['appearance'] },
    { text: '  SPRACHE ', shown: ['appearance'] },
    { text: 'Privacy', shown: ['privacy'] },
    { text: 'install id', shown: ['privacy'] },
    { text: 'quidditch', shown: [] },
  ])('"$text" shows $shown', ({ text, shown }) => {
    expect(shownFor(text)).toEqual(shown);
  });
});

describe('active section', () => {
  const places = (tops: number[], hidden: number[] = []): SectionPlace[] =>
    SETTINGS_SECTIONS.map((section, i) => ({
      id: section.id,
      top: tops[i] ?? 5000,
      hidden: hidden.includes(i),
    }));
  const middle = { scrollTop: 400, clientHeight: 600, scrollHeight: 4000 };

  it.each([
    { name: 'before any section reached the line', tops: [200, 900], want: 'graphics' },
    { name: 'a section at 97 px under the top', tops: [-500, 97, 800], want: 'data' },
    { name: 'a section at 98 px is not reached yet', tops: [-500, 98, 800], want: 'graphics' },
    { name: 'the last section over the line', tops: [-900, -400, 50, 600], want: 'appearance' },
  ])('$name', ({ tops, want }) => {
    expect(activeSection(places(tops), middle)).toBe(want);
  });

  it('skips hidden sections and marks the last visible one at the end of the pane', () => {
    const tops = [-900, -400, 300, 600, 900, 1200, 1500, 1800];
    expect(activeSection(places(tops, [1]), middle)).toBe('graphics');
    const atEnd = { scrollTop: 3400, clientHeight: 600, scrollHeight: 4003 };
    expect(activeSection(places(tops), atEnd)).toBe('about');
    expect(activeSection(places(tops, [7, 6]), atEnd)).toBe('updates');
  });
});

describe('saved preferences and graphics', () => {
  it.each([
    { stored: {}, tactic: '4-2-3-1', custom: 'default' },
    { stored: { 'fmt_formation.s': '4-4-2' }, tactic: '4-4-2', custom: 'default' },
    {
      stored: { 'fmt_formation2.s': '{"ip":"4-3-3","oop":"4-5-1"}', 'fmt_formation.s': '4-4-2' },
      tactic: '4-3-3 / 4-5-1',
      custom: 'default',
    },
    { stored: { 'fmt_formation2.s': '{"ip":"3-5-2","oop":"3-5-2"}' }, tactic: '3-5-2', custom: 'default' },
    {
      stored: { 'fmt_formation2.s': 'not json', 'fmt_custom_tactic.s': '{}' },
      tactic: '4-2-3-1',
      custom: 'set',
    },
    { stored: { fmt_custom_formation: '{}' }, tactic: '4-2-3-1', custom: 'set' },
  ])('tactic $tactic, custom formation $custom', ({ stored, tactic, custom }) => {
    for (const [key, value] of Object.entries(stored)) window.localStorage.setItem(key, value);
    expect(savedTactic('s')).toBe(tactic);
    const formation = savedPrefRows('s').find((row) => row.id === 'formation')!;
    expect(formation.scope).toBe('perSave');
    expect(formation.value).toEqual({ key: `settings.manage.value${custom === 'set' ? 'Set' : 'Default'}` });
  });

  it('reads the mode, shortlist, filter and columns of the open save', () => {
    window.localStorage.setItem('fmt_mode.s', 'scout');
    window.localStorage.setItem('fmt_shortlist.s', '[]');
    window.localStorage.setItem('fmt_colorder', '{}');
    const values = Object.fromEntries(savedPrefRows('s').map((row) => [row.id, row.value]));
    expect(values).toMatchObject({
      mode: { text: 'scout' },
      shortlist: { key: 'settings.manage.valueSet' },
      filter: { key: 'settings.manage.valueNone' },
      columns: { key: 'settings.manage.valueCustomised' },
    });
    expect(savedPrefRows('')[0]!.value).toEqual({ text: '—' });
  });

  it('writes the graphics status from the stored folders', () => {
    const none = {};
    expect(graphicsStatus(false, null, none, t)).toBe('Off — clean initials and badges everywhere.');
    expect(graphicsStatus(true, null, none, t)).toBe(t('settings.graphics.statusHint'));
    const faces = { path: 'C:\\Users\\me\\Documents\\graphics\\faces\\', pngCount: 12345, capped: true };
    expect(graphicsStatus(true, faces, { clubDir: 'x' }, t)).toBe(
      'On — faces (12,345+) · club logos on · competition logos off · …\\Documents\\graphics\\faces',
    );
    expect(graphicsStatus(true, null, { compDir: 'y' }, t)).toBe(
      'On — no faces · club logos off · competition logos on',
    );
  });

  it('shortens paths and starts the folder field from the root, else the faces folder', () => {
    expect(shortPath('/a/b/')).toBe('a\\b');
    expect(shortPath('D:\\x\\y\\z\\w')).toBe('…\\y\\z\\w');
    window.localStorage.setItem('fmt_faces', JSON.stringify({ path: 'D:\\gfx\\Faces\\', pngCount: 1 }));
    expect(storedGraphicsRoot()).toBe('D:\\gfx');
    window.localStorage.setItem('fmt_gfx_root', 'E:\\root');
    expect(storedGraphicsRoot()).toBe('E:\\root');
  });
});

function saveEntry(stem: string, over: Partial<SaveListEntry> = {}): SaveListEntry {
  return {
    file_stem: stem,
    save_id: stem,
    last_read_at: 1,
    native_count: 1200,
    game_date_packed: null,
    managed_club_name: `Club ${stem}`,
    managed_nation_name: null,
    needs_reload: false,
    user_label: null,
    ...over,
  };
}

const status = (saveId: string | null): ReadStatus =>
  ({ save_id: saveId, native_count: 1200, game_date_packed: null, last_read_at: null }) as ReadStatus;

const BASE_SCRIPT = {
  db_list_saves: () => [] as SaveListEntry[],
  db_list_adoption_backups: () => [],
};

async function renderPage(
  script: Record<string, (args: InvokeArgs) => unknown>,
  over: Partial<SettingsPageProps> = {},
) {
  const transport = scriptedBackEnd({ ...BASE_SCRIPT, ...script });
  const props: SettingsPageProps = {
    onClose: vi.fn(),
    readStatus: status('a'),
    scope: null,
    density: 'spacious',
    onDensity: vi.fn(),
    uiZoom: 100,
    onUiZoom: vi.fn(),
    gfxOn: false,
    onGfxOn: vi.fn(),
    onSwitchSave: vi.fn(),
    onOpenRoleEditor: vi.fn(),
    onOpenPositionEditor: vi.fn(),
    onReloadPage: vi.fn(),
    ...over,
  };
  await act(async () => {
    view.root.render(<SettingsPage {...props} />);
    await flushPromises();
  });
  return { transport, props };
}

const page = () => document.querySelector<HTMLElement>('[data-testid="settings-page"]')!;

function buttonIn(root: ParentNode, label: string): HTMLButtonElement {
  const found = [...root.querySelectorAll('button')].find(
    (b) => b.textContent?.trim() === label || b.getAttribute('aria-label') === label,
  );
  if (!found) throw new Error(`no button ${label}`);
  return found;
}

async function click(element: HTMLElement) {
  await act(async () => {
    element.click();
    await flushPromises();
  });
}

describe('settings page', () => {
  it('searches its sections and says when none matches', async () => {
    await renderPage({});
    const input = page().querySelector<HTMLInputElement>('input[type="search"]')!;
    const visible = () =>
      [...page().querySelectorAll<HTMLElement>('[data-section]')]
        .filter((s) => !s.hidden)
        .map((s) => s.dataset.section);
    const type = async (text: string) => {
      await act(async () => {
        const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
        setter.call(input, text);
        input.dispatchEvent(new Event('input', { bubbles: true }));
      });
    };
    await type('SPRACHE');
    expect(visible()).toEqual(['appearance']);
    await type('quidditch');
    expect(visible()).toEqual([]);
    expect(page().textContent).toContain('No setting matches “quidditch”.');
    await click(buttonIn(page(), 'Clear search'));
    expect(visible()).toHaveLength(8);
  });

  it('lists no saves with one stored save, and disables Open and Delete of the open one among two', async () => {
    await renderPage({ db_list_saves: () => [saveEntry('a')] });
    expect(page().querySelector('[data-testid="settings-saves"]')).toBeNull();
    view.remount();
    await renderPage({ db_list_saves: () => [saveEntry('a'), saveEntry('b', { user_label: 'Derby' })] });
    const rows = [...page().querySelectorAll<HTMLElement>('[data-stem]')];
    expect(rows.map((row) => row.querySelector('b')?.textContent)).toEqual(['Club a · active', 'Derby']);
    expect(buttonIn(rows[0]!, 'Open').disabled).toBe(true);
    expect(buttonIn(rows[0]!, 'Close this save before deleting').disabled).toBe(true);
    expect(buttonIn(rows[1]!, 'Switch').disabled).toBe(false);
    expect(buttonIn(rows[1]!, 'Delete this save from disk').disabled).toBe(false);
  });

  it('switches to another save and closes, and deletes one after asking', async () => {
    let saves = [saveEntry('a'), saveEntry('b'), saveEntry('c')];
    const { transport, props } = await renderPage({
      db_list_saves: () => saves,
      db_delete_save: (args) => {
        const { fileStem } = args as { fileStem: string };
        saves = saves.filter((s) => s.file_stem !== fileStem);
        return null;
      },
    });
    const row = (stem: string) => page().querySelector<HTMLElement>(`[data-stem="${stem}"]`)!;
    await click(buttonIn(row('c'), 'Delete this save from disk'));
    expect(row('c').textContent).toContain('Delete from disk?');
    await click(buttonIn(row('c'), 'Delete'));
    expect(transport.calls.find((c) => c.command === 'db_delete_save')?.args).toEqual({ fileStem: 'c' });
    expect(page().querySelector('[data-stem="c"]')).toBeNull();
    await click(buttonIn(row('b'), 'Switch'));
    expect(props.onSwitchSave).toHaveBeenCalledWith('b');
    expect(props.onClose).toHaveBeenCalled();
  });

  it('sends null when a label is cleared to nothing', async () => {
    const { transport } = await renderPage({
      db_list_saves: () => [saveEntry('a'), saveEntry('b', { user_label: 'Derby' })],
      db_set_save_label: () => null,
    });
    await click(buttonIn(page().querySelector<HTMLElement>('[data-stem="b"]')!, 'Rename save'));
    const prompt = [...document.querySelectorAll<HTMLElement>('[role="dialog"]')].at(-1)!;
    const input = prompt.querySelector('input')!;
    expect(input.value).toBe('Derby');
    await act(async () => {
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
      setter.call(input, '   ');
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await click(buttonIn(prompt, 'OK'));
    expect(transport.calls.find((c) => c.command === 'db_set_save_label')?.args).toEqual({
      fileStem: 'b',
      label: null,
    });
  });

  it('lists the game save files with sizes in decimal units', async () => {
    await renderPage({
      savefile_list: () => [
        { path: 'C:\\s\\a.fm', file_name: 'a.fm', size_bytes: 999 },
        {
          path: 'C:\\s\\b.fm',
          file_name: 'b.fm',
          size_bytes: 1_500_000,
          summary: { club_name: 'Ajax', manager_name: 'Me', game_build: '26.1' },
        },
      ],
    });
    const text = page().textContent ?? '';
    expect(text).toContain('Saves on this PC');
    expect(text).toContain('a.fm · 999 B');
    expect(text).toContain('Me · b.fm · 1.5 MB · FM 26.1');
  });

  it('hides the game save files when their listing fails', async () => {
    await renderPage({ savefile_list: () => Promise.reject('Command savefile_list not found') });
    expect(page().textContent).not.toContain('Saves on this PC');
  });

  it('stores the privacy switches and forgets the install id once both are off', async () => {
    // Switching usage statistics on sends the first report: it must not leave the machine.
    const fetch = vi.fn(() => Promise.reject(new Error('offline')));
    vi.stubGlobal('fetch', fetch);
    window.localStorage.setItem('fmt_install_id', '0f8e2a3c-1111-4222-8333-444455556666');
    window.localStorage.setItem('fmt_feature_counts', '{"compare":2}');
    await renderPage({});
    const usage = buttonIn(page(), 'Share anonymous usage stats');
    const crash = buttonIn(page(), 'Send crash reports');
    expect(usage.getAttribute('aria-pressed')).toBe('false');
    await click(usage);
    await click(crash);
    expect(window.localStorage.getItem('fmt_telemetry_on')).toBe('1');
    expect(window.localStorage.getItem('fmt_crash_on')).toBe('1');
    await click(usage);
    expect(window.localStorage.getItem('fmt_telemetry_on')).toBeNull();
    expect(window.localStorage.getItem('fmt_feature_counts')).toBeNull();
    expect(window.localStorage.getItem('fmt_install_id')).not.toBeNull();
    await click(crash);
    expect(window.localStorage.getItem('fmt_crash_on')).toBeNull();
    expect(window.localStorage.getItem('fmt_install_id')).toBeNull();
  });

  it('shows "Saved" for a moment after a preference is stored', async () => {
    vi.useFakeTimers();
    try {
      await renderPage({});
      const indicator = () => page().querySelector('.settings-saved')!.textContent;
      expect(indicator()).toBe('All changes saved');
      await click(buttonIn(page(), 'Compact'));
      // The density setter is the frame's; the page's own switches store at once.
      await click(buttonIn(page(), 'Per month'));
      expect(indicator()).toBe('Saved');
      expect(window.localStorage.getItem('fmt_wage_period')).toBe('pm');
      await act(async () => vi.advanceTimersByTime(899));
      expect(indicator()).toBe('Saved');
      await act(async () => vi.advanceTimersByTime(1));
      expect(indicator()).toBe('All changes saved');
    } finally {
      vi.useRealTimers();
    }
  });

  it('opens the rating editors through the frame and the reference-league row only without a club', async () => {
    const { props } = await renderPage({});
    await click(buttonIn(page(), 'Open role-ratings editor →'));
    await click(buttonIn(page(), 'Open position-ratings editor →'));
    expect(props.onOpenRoleEditor).toHaveBeenCalledTimes(1);
    expect(props.onOpenPositionEditor).toHaveBeenCalledTimes(1);
    expect(page().textContent).toContain('No club detected — grades compare against this league. Not set.');
    await click(buttonIn(page(), 'Choose…'));
    expect(page().querySelector('#reference-league-title')?.textContent).toBe('Reference league');
    view.remount();
    await renderPage({}, { scope: { managed_club_id: 5 } as never });
    expect(page().textContent).not.toContain('No club detected');
  });

  it('switches pictures through the frame and locks the folder rows while they are off', async () => {
    const { props } = await renderPage({});
    expect(buttonIn(page(), 'Scan').disabled).toBe(true);
    expect(buttonIn(page(), 'Apply').disabled).toBe(true);
    expect(buttonIn(page(), 'Auto-detect').disabled).toBe(false);
    expect(gfxStatus()).toBe('Off — clean initials and badges everywhere.');
    await click(buttonIn(page(), 'Show pictures & logos'));
    expect(props.onGfxOn).toHaveBeenCalledWith(true);
  });

  it.each([
    {
      name: 'a scan that finds faces and club logos',
      answer: () => ({ faces: gfxFolder('/g/faces', 1234), club_logos: gfxFolder('/g/clubs', 9) }),
      status: 'Graphics ready — found faces · club logos.',
      after: 'On — faces (1,234) · club logos on · competition logos off · g\\faces',
      turnsOn: true,
    },
    {
      name: 'a refused scan',
      answer: () => {
        throw "That folder doesn't exist — pick your FM graphics folder.";
      },
      status: "That folder doesn't exist — pick your FM graphics folder.",
      after:
        'Auto-detect finds the standard FM graphics folder, or paste your graphics folder path and Scan.',
      turnsOn: false,
    },
  ])('shows $name in the status line', async ({ answer, status, after, turnsOn }) => {
    const { transport, props } = await renderPage({ gfx_set_graphics_root: answer }, { gfxOn: true });
    await click(buttonIn(page(), 'Scan'));
    expect(transport.calls.some((call) => call.command === 'gfx_set_graphics_root')).toBe(false);
    await typeInto('Graphics folder path', '  /g  ');
    await click(buttonIn(page(), 'Scan'));
    expect(
      transport.calls.filter((call) => call.command === 'gfx_set_graphics_root').map((c) => c.args),
    ).toEqual([{ path: '/g' }]);
    expect(gfxStatus()).toBe(status);
    expect(props.onGfxOn).toHaveBeenCalledTimes(turnsOn ? 1 : 0);
    // Opened again, the section forgets its message and shows the stored state.
    view.remount();
    await renderPage({}, { gfxOn: true });
    expect(gfxStatus()).toBe(after);
  });

  it.each([
    { name: 'nothing', answer: () => ({}), status: 'No FM faces or logos found in that folder.', folder: '' },
    {
      name: 'competition logos',
      answer: () => ({ comp_logos: gfxFolder('/g/comps', 2) }),
      status: 'Graphics ready — found competition logos.',
      folder: '',
    },
    {
      name: 'club logos',
      answer: () => ({ club_logos: gfxFolder('/g/clubs', 2) }),
      status: 'Graphics ready — found club logos.',
      folder: '/g/clubs',
    },
    {
      name: 'a failure',
      answer: () => {
        throw 'busy';
      },
      status: 'Detection failed — paste your graphics folder path instead.',
      folder: '',
    },
  ])('auto-detects $name', async ({ answer, status, folder }) => {
    await renderPage({ gfx_detect_graphics: answer }, { gfxOn: true });
    await click(buttonIn(page(), 'Auto-detect'));
    expect(gfxStatus()).toBe(status);
    expect(inputNamed('Graphics folder path').value).toBe(folder);
  });

  it.each([
    {
      text: ' /m/config.xml ',
      message: 'Master config applied — 1,200 player faces will override other packs.',
    },
    { text: '   ', message: 'Master config cleared.' },
  ])('applies the master text "$text"', async ({ text, message }) => {
    window.localStorage.setItem('fmt_gfx_master', '/old/config.xml');
    const { transport } = await renderPage({ gfx_set_master_config: () => 1200 }, { gfxOn: true });
    expect(inputNamed('Master config.xml path').value).toBe('/old/config.xml');
    await typeInto('Master config.xml path', text);
    await click(buttonIn(page(), 'Apply'));
    expect(transport.calls.find((call) => call.command === 'gfx_set_master_config')?.args).toEqual({
      path: text.trim(),
    });
    expect(page().querySelector('[data-testid="settings-gfx-master"]')?.textContent).toBe(message);
  });

  it('shows a refused master file and stores nothing', async () => {
    await renderPage(
      {
        gfx_set_master_config: () => {
          throw 'That config.xml has no readable face mappings.';
        },
      },
      { gfxOn: true },
    );
    await typeInto('Master config.xml path', '/m/config.xml');
    await click(buttonIn(page(), 'Apply'));
    expect(page().querySelector('[data-testid="settings-gfx-master"]')?.textContent).toBe(
      'That config.xml has no readable face mappings.',
    );
    expect(window.localStorage.getItem('fmt_gfx_master')).toBeNull();
  });
});

const gfxStatus = () => page().querySelector('[data-testid="settings-gfx-status"]')?.textContent;
const gfxFolder = (path: string, png_count: number) => ({ path, png_count, capped: false, flat: true });
const inputNamed = (label: string) => page().querySelector<HTMLInputElement>(`input[aria-label="${label}"]`)!;

async function typeInto(label: string, text: string) {
  await act(async () => {
    const input = inputNamed(label);
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, text);
    input.dispatchEvent(new Event('input', { bubbles: true }));
    await flushPromises();
  });
}

describe('reset', () => {
  async function openReset() {
    const result = await renderPage({});
    await click(buttonIn(page(), 'Reset all'));
    const dialog = [...document.querySelectorAll<HTMLElement>('[role="dialog"]')].at(-1)!;
    return { ...result, dialog };
  }

  it('without content keeps the page and offers no box', async () => {
    window.localStorage.setItem('fmt_density', 'compact');
    window.localStorage.setItem('fmt_install_id', 'id');
    const { dialog, props } = await openReset();
    expect(dialog.querySelector('input[type="checkbox"]')).toBeNull();
    await click(buttonIn(dialog, 'Reset settings'));
    expect(window.localStorage.getItem('fmt_density')).toBeNull();
    expect(window.localStorage.getItem('fmt_install_id')).toBe('id');
    expect(props.onClose).toHaveBeenCalled();
    expect(props.onReloadPage).not.toHaveBeenCalled();
  });

  it('with content lists what goes, deletes it when ticked and reloads', async () => {
    window.localStorage.setItem('fmt_shortlists.s', '[]');
    window.localStorage.setItem('fmt_formation2.s', '{}');
    window.localStorage.setItem('fmt_xi.s.a', '[]');
    const { dialog, props } = await openReset();
    const box = dialog.querySelector<HTMLInputElement>('input[type="checkbox"]')!;
    await click(box);
    expect(dialog.querySelector('[role="alert"]')?.textContent).toContain(
      'Saved formations, line-ups and depth settings · 2 stored items',
    );
    expect(dialog.textContent).toContain('Shortlists · 1 stored item');
    await click(buttonIn(dialog, 'Reset settings and delete content'));
    expect(window.localStorage.getItem('fmt_shortlists.s')).toBeNull();
    expect(props.onReloadPage).toHaveBeenCalledTimes(1);
  });

  it('with content but the box unticked keeps the content and does not reload', async () => {
    window.localStorage.setItem('fmt_shortlists.s', '[]');
    const { dialog, props } = await openReset();
    await click(buttonIn(dialog, 'Reset settings'));
    expect(window.localStorage.getItem('fmt_shortlists.s')).toBe('[]');
    expect(props.onReloadPage).not.toHaveBeenCalled();
  });
});

describe('hide ability', () => {
  it("is the store's switch", async () => {
    await renderPage({});
    await click(buttonIn(page(), 'Hide Current Ability and Potential Ability'));
    expect(appStore.getState().hideAbility).toBe(true);
  });
});
