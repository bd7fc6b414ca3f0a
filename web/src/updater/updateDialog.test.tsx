import { act } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport, type EventHandler, type InvokeArgs, type Unlisten } from '../ipc';
import { useTestRoot } from '../test/reactRoot';
import { flushPromises, ScriptedTransport } from '../test/scriptedTransport';
import { renderNotesMarkdown } from './notesMarkdown';
import { resetUpdaterPluginForTests } from './plugin';
import { setUpdateRequirement, updateRequirement } from './requirement';
import { RequiredUpdateScreen } from './RequiredUpdateScreen';
import { UpdateDialog } from './UpdateDialog';
import type { UpdaterHandle } from './updaterCore';

/** The shell as the updater sees it: answers the updater's operations and carries the download's channel. */
class UpdaterShell extends ScriptedTransport {
  channels = new Map<number, EventHandler>();
  checkAnswer: unknown = null;

  constructor() {
    super();
  }

  override invoke(command: string, args: InvokeArgs): Promise<unknown> {
    const pending = super.invoke(command, args);
    if (command === 'plugin:updater|check') return Promise.resolve(this.checkAnswer);
    if (['diag_breadcrumb', 'plugin:log|log', 'plugin:opener|open_url'].includes(command))
      return Promise.resolve(null);
    return pending;
  }

  override subscribeChannel(id: number, handler: EventHandler): Unlisten {
    this.channels.set(id, handler);
    return () => this.channels.delete(id);
  }

  /** Sends a message on the channel of the running download. */
  send(event: unknown) {
    const call = this.calls.filter((c) => c.command === 'plugin:updater|download').at(-1)!;
    const id = Number(
      String((call.args as { onEvent: { toJSON(): string } }).onEvent.toJSON()).split(':')[1],
    );
    act(() => this.channels.get(id)!(event));
  }

  argsOf(command: string) {
    return this.calls.filter((c) => c.command === command).map((c) => JSON.parse(JSON.stringify(c.args)));
  }
}

const update = (extra: object = {}) => ({
  rid: 7,
  version: '1.17.0',
  currentVersion: '1.16.0',
  body: '## Fixes\n- one\n- two',
  date: '2026-12-01T10:00:00Z',
  required: false,
  minSupported: null,
  ...extra,
});

beforeAll(async () => {
  await initI18n();
});

describe('release notes', () => {
  const html = (notes: string) => renderToStaticMarkup(renderNotesMarkdown(notes));

  it.each<[string, string, string]>([
    [
      'a heading shown one level lower and a bullet list',
      '## Fixes\n- one\n- two',
      '<div class="md"><h3 class="md-h md-h2">Fixes</h3><ul class="md-ul"><li>one</li><li>two</li></ul></div>',
    ],
    [
      'a comment across lines, shown as nothing',
      'Before<!-- hidden\nstill hidden -->\n\n<!-- x -->',
      '<div class="md"><p class="md-p">Before</p></div>',
    ],
    [
      'a paragraph joined up to a list, a numbered list and rules',
      'First line\r\nsecond line\n1. a\n2. b\n---\n***\n#### Four\n##### Five',
      '<div class="md"><p class="md-p">First line second line</p><ol class="md-ol"><li>a</li><li>b</li></ol>' +
        '<hr class="md-hr"/><hr class="md-hr"/><h5 class="md-h md-h4">Four</h5><p class="md-p">##### Five</p></div>',
    ],
    [
      'spans left to right without nesting',
      'A **bold** and *soft* `code` [site](https://example.com/a) **a *b* c**',
      '<div class="md"><p class="md-p">A <strong>bold</strong> and <em>soft</em> <code class="md-code">code</code> ' +
        '<a class="md-link" href="https://example.com/a">site</a> *<em>a </em>b<em> c</em>*</p></div>',
    ],
    [
      'markup as plain text, and a link that is not on the web as its text',
      '<img src=x onerror=alert(1)> [x](javascript:alert(1))',
      '<div class="md"><p class="md-p">&lt;img src=x onerror=alert(1)&gt; [x](javascript:alert(1))</p></div>',
    ],
  ])('draw %s', (_name, notes, expected) => {
    expect(html(notes)).toBe(expected);
  });

  it('takes an extra class', () => {
    expect(html('').startsWith('<div class="md">')).toBe(true);
    expect(renderToStaticMarkup(renderNotesMarkdown('x', 'extra'))).toBe(
      '<div class="md extra"><p class="md-p">x</p></div>',
    );
  });
});

describe('the update dialog', () => {
  const view = useTestRoot();
  let shell: UpdaterShell;
  let handle: UpdaterHandle | null;

  beforeEach(() => {
    window.localStorage.clear();
    shell = new UpdaterShell();
    setTransport(shell);
    resetUpdaterPluginForTests();
    setUpdateRequirement(null);
    handle = null;
  });

  afterEach(() => {
    setTransport(undefined);
    resetUpdaterPluginForTests();
  });

  const dialog = () => document.querySelector<HTMLElement>('[data-testid="update-dialog"]');
  const title = () => dialog()?.querySelector('h2')?.textContent;
  const button = (text: string) =>
    [...document.querySelectorAll<HTMLButtonElement>('button')].find((b) => b.textContent === text);

  async function mount() {
    await act(async () => {
      view.root.render(<UpdateDialog onHandle={(h) => (handle = h)} />);
      await flushPromises();
    });
  }

  it('stays hidden when the automatic check finds nothing, and says so for a manual check', async () => {
    await mount();
    expect(shell.argsOf('plugin:updater|check')).toEqual([{ timeout: 30_000 }]);
    expect(dialog()).toBeNull();
    await act(async () => {
      handle!.checkNow();
      await flushPromises();
    });
    expect(title()).toBe("You're up to date");
    expect(dialog()!.textContent).toContain("You're running the latest version of FM Tessary. 🎉");
    act(() => button('Great')!.click());
    expect(dialog()).toBeNull();
    expect(updateRequirement()).toEqual({ updateRequired: false });
  });

  it('offers, downloads with progress and verifies an update, then installs and restarts', async () => {
    shell.checkAnswer = update();
    await mount();
    expect(title()).toBe('Update available — v1.17.0');
    expect(dialog()!.querySelector('h3')?.textContent).toBe('Fixes');
    expect(dialog()!.textContent).toContain('Discuss this release on Discord');
    expect(updateRequirement()).toEqual({ updateRequired: false, latest: '1.17.0' });

    act(() => button('Download update')!.click());
    expect(shell.argsOf('plugin:updater|download')[0]).toMatchObject({ rid: 7 });
    expect(title()).toBe('Downloading update…');
    shell.send({ event: 'Started', data: { contentLength: 2_097_152 } });
    shell.send({ event: 'Progress', data: { chunkLength: 1_048_576 } });
    const bar = dialog()!.querySelector('[role="progressbar"]')!;
    expect(bar.getAttribute('aria-valuenow')).toBe('50');
    expect(dialog()!.querySelector('[data-testid="update-size"]')!.textContent).toBe('1.0 MB of 2.0 MB');

    await act(async () => {
      shell.pending('plugin:updater|download').answer.resolve(null);
      await flushPromises();
    });
    expect(title()).toBe('Update ready — v1.17.0');
    expect(document.activeElement?.textContent).toBe('Install & restart');

    act(() => button('Install & restart')!.click());
    expect(title()).toBe('Update ready — v1.17.0');
    expect(dialog()!.textContent).toContain('Installing… FM Tessary will close and reopen.');
    expect(dialog()!.querySelector('[aria-label="Dismiss update"]')).toBeNull();
    act(() => {
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    });
    expect(dialog()).not.toBeNull();
    await act(async () => {
      shell.pending('plugin:updater|install').answer.resolve(null);
      await flushPromises();
    });
    expect(shell.argsOf('plugin:updater|install')).toEqual([{ rid: 7 }]);
    expect(shell.calls.some((c) => c.command === 'plugin:process|restart')).toBe(true);
  });

  it('shows the unknown size as a sliding bar, a refused signature as its own text, and dismisses on Escape', async () => {
    window.localStorage.setItem('fmt_flag.ui.next.system', '0');
    shell.checkAnswer = update({ body: '' });
    await mount();
    expect(dialog()!.classList.contains('classic')).toBe(true);
    expect(dialog()!.textContent).toContain('Bug fixes and improvements.');
    act(() => button('Download update')!.click());
    shell.send({ event: 'Progress', data: { chunkLength: 3_250_000 } });
    expect(dialog()!.querySelector('.update-progress.indeterminate')).not.toBeNull();
    expect(dialog()!.querySelector('[role="progressbar"]')!.getAttribute('aria-valuetext')).toBe(
      '3.1 MB downloaded',
    );
    await act(async () => {
      shell
        .pending('plugin:updater|download')
        .answer.reject('signature: the package is not signed by our key');
      await flushPromises();
    });
    expect(title()).toBe('Update failed');
    expect(dialog()!.querySelector('[role="alert"]')!.textContent).toBe(
      'The downloaded update failed its signature check and was not installed.',
    );
    act(() => {
      document.activeElement?.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    });
    expect(dialog()).toBeNull();
  });

  it('opens a link of the notes in the system\u2019s browser and never in the page', async () => {
    act(() => view.root.render(renderNotesMarkdown('See [the changes](https://example.com/changes).')));
    const link = view.container.querySelector<HTMLAnchorElement>('a.md-link')!;
    const click = new MouseEvent('click', { bubbles: true, cancelable: true });
    await act(async () => {
      link.dispatchEvent(click);
      await flushPromises();
    });
    expect(click.defaultPrevented).toBe(true);
    expect(shell.argsOf('plugin:opener|open_url')).toEqual([{ url: 'https://example.com/changes' }]);
  });

  it('shows the eyebrow in the new look', async () => {
    window.localStorage.setItem('fmt_flag.ui.next.system', '1');
    shell.checkAnswer = update();
    await mount();
    expect(dialog()!.querySelector('.update-eyebrow')?.textContent).toBe('Update available');
  });
});

describe('the required-update screen', () => {
  const view = useTestRoot();
  let shell: UpdaterShell;

  beforeEach(() => {
    shell = new UpdaterShell();
    setTransport(shell);
    resetUpdaterPluginForTests();
  });

  afterEach(() => {
    setTransport(undefined);
    resetUpdaterPluginForTests();
    vi.restoreAllMocks();
  });

  const screen = () => document.querySelector<HTMLElement>('[data-testid="required-update"]')!;
  const buttons = () => [...screen().querySelectorAll('button')].map((b) => b.textContent);

  it('checks, downloads at once and waits for the user to install, offering the download page meanwhile', async () => {
    shell.checkAnswer = update({ required: true, minSupported: '1.17.0' });
    await act(async () => {
      view.root.render(<RequiredUpdateScreen latest="1.17.0" />);
      await flushPromises();
    });
    expect(screen().querySelector('h1')!.textContent).toBe('Update required');
    expect(screen().textContent).toContain(
      'A newer version of FM Tessary (v1.17.0) is required to keep using the app.',
    );
    expect(shell.argsOf('plugin:updater|download')).toHaveLength(1);
    expect(buttons()).toEqual(['Trouble updating? Download from rizedarer.quorvel.es']);
    await act(async () => {
      shell.pending('plugin:updater|download').answer.resolve(null);
      await flushPromises();
    });
    expect(buttons()).toEqual(['Install & restart', 'Trouble updating? Download from rizedarer.quorvel.es']);
  });

  it('asks for the download page when the check finds nothing', async () => {
    shell.checkAnswer = null;
    await act(async () => {
      view.root.render(<RequiredUpdateScreen />);
      await flushPromises();
    });
    expect(screen().textContent).toContain(
      'A newer version of FM Tessary is required to keep using the app.',
    );
    expect(screen().textContent).toContain(
      'The automatic update couldn’t download. Install the latest version from the website to continue.',
    );
    const fromSite = [...screen().querySelectorAll('button')].find(
      (b) => b.textContent === 'Download from rizedarer.quorvel.es',
    )!;
    await act(async () => fromSite.click());
    expect(shell.argsOf('plugin:opener|open_url')).toEqual([
      { url: 'https://rizedarer.quorvel.es/download' },
    ]);
  });
});
