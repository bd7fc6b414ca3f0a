import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { isLanguageChosen } from '../prefs';
import {
  LanguageSetupDialog,
  RichText,
  bodyTypeLabel,
  currencyName,
  detectLanguage,
  englishT,
  firstPositionTerm,
  gameTerm,
  gameTermOrDash,
  i18n,
  initI18n,
  positionTerm,
  switchLanguage,
} from '.';

declare global {
  var IS_REACT_ACT_ENVIRONMENT: boolean | undefined;
}

beforeAll(async () => {
  localStorage.clear();
  await initI18n();
  i18n.addResourceBundle(
    'en',
    'chrome',
    {
      test: {
        count: '{n, plural, one {# stored item} other {# stored items}}',
        rich: 'Connect to your <g>live save</g>, {name}',
        onlyEnglish: 'English only',
        broken: 'Broken {n, plural, one {x}',
      },
    },
    true,
  );
});

afterEach(async () => {
  await switchLanguage('en');
  localStorage.clear();
});

describe('detectLanguage', () => {
  it.each([
    ['es-AR', 'es-419'],
    ['es-ES', 'es'],
    ['pt-BR', 'pt'],
    ['nn-NO', 'nb'],
    ['zh-TW', 'zh-CN'],
    ['EN_us', 'en-US'],
    ['en-us', 'en-US'],
    ['en-GB', 'en'],
    ['fi', 'en'],
    [' DE ', 'de'],
    [undefined, 'en'],
  ])('maps %j to %s', (webView, expected) => {
    expect(detectLanguage(webView)).toBe(expected);
  });
});

describe('switchLanguage', () => {
  it('sets lang and dir on the document, right to left for Arabic', async () => {
    await switchLanguage('ar');
    expect(document.documentElement.getAttribute('dir')).toBe('rtl');
    expect(document.documentElement.getAttribute('lang')).toBe('ar');
    expect(localStorage.getItem('fmt_language')).toBe('ar');
    await switchLanguage('de');
    expect(document.documentElement.getAttribute('dir')).toBe('ltr');
    expect(document.documentElement.getAttribute('lang')).toBe('de');
  });

  it('rejects a tag outside the list and changes nothing', async () => {
    await expect(switchLanguage('xx')).rejects.toThrow('unsupported language tag: xx');
    expect(localStorage.getItem('fmt_language')).toBeNull();
    expect(i18n.language).toBe('en');
  });
});

describe('texts', () => {
  it('falls back to English for a key missing from the language, and to the key when English lacks it', async () => {
    await switchLanguage('de');
    expect(i18n.t('common.cancel')).toBe('Abbrechen');
    expect(i18n.t('test.onlyEnglish')).toBe('English only');
    expect(i18n.t('no.such.key')).toBe('no.such.key');
    expect(englishT('common.cancel')).toBe('Cancel');
  });

  it('treats an empty text as missing', async () => {
    await switchLanguage('de');
    i18n.addResourceBundle('de', 'chrome', { common: { done: '' } }, true, true);
    expect(i18n.t('common.done')).toBe('Done');
  });

  it('chooses plural forms and shows a text that does not parse as written', () => {
    expect(i18n.t('test.count', { n: 1 })).toBe('1 stored item');
    expect(i18n.t('test.count', { n: 3 })).toBe('3 stored items');
    expect(i18n.t('test.broken', { n: 1 })).toBe('Broken {n, plural, one {x}');
  });

  it.each([
    ['en', 'club.page.subtitle', { n: 1, age: 24 }, '1 player · avg age 24'],
    ['en', 'settings.data.playersCount', { n: 20000 }, '20,000 players'],
    ['en', 'analysis.dev.windowOne', { n: 1, year: 2031 }, '1 player has moved.'],
    ['de', 'club.page.subtitle', { n: 20000, age: 24 }, '20.000 Spieler · Ø Alter 24'],
    ['de', 'analysis.dev.windowOne', { n: 1, year: 2031 }, '1 Spieler hat sich verändert.'],
    ['de', 'analysis.dev.windowOne', { n: 2, year: 2031 }, '2 Spieler haben sich verändert.'],
    ['fr', 'settings.data.playersCount', { n: 1 }, '1 joueur'],
    ['pl', 'settings.data.playersCount', { n: 1 }, '1 zawodnik'],
    ['pl', 'settings.data.playersCount', { n: 5 }, '5 zawodników'],
    ['ru', 'settings.data.playersCount', { n: 3 }, '3 игрока'],
    ['ru', 'settings.data.playersCount', { n: 11 }, '11 игроков'],
    ['ru', 'settings.data.playersCount', { n: 21 }, '21 игрок'],
    ['ar', 'settings.data.playersCount', { n: 2 }, 'لاعبان'],
    ['ar', 'settings.data.playersCount', { n: 12 }, '12 لاعبًا'],
    ['en', 'analysis.standouts.picks', { n: 1 }, '1 pick'],
    ['ru', 'tessary.roles.sub', { n: 5, mappable: 'false' }, '5 ролей'],
    ['pl', 'compare.breakdownCount', { n: 2, scouted: 'false' }, '2 atrybuty'],
    ['en', 'filter.per90Tip', { mins: 1 }, 'at least 1 minute played'],
    ['en', 'filter.per90Note', { mins: 2 }, 'at least 2 minutes played.'],
    ['en', 'filter.per90Note', { mins: 1000 }, 'at least 1,000 minutes played.'],
    ['ru', 'filter.per90Tip', { mins: 21 }, 'не меньше 21 минуты'],
    ['ru', 'filter.per90Note', { mins: 5 }, 'не меньше 5 минут.'],
    ['pl', 'filter.per90Tip', { mins: 1 }, 'co najmniej 1 rozegraną minutą'],
    ['en', 'season.sub', { apps: 1, minutes: 90, hasMotm: 'false', hasReds: 'false' }, '1 app · 90′'],
    ['en', 'season.sub', { apps: 2, minutes: 180, hasMotm: 'false', hasReds: 'false' }, '2 apps · 180′'],
    ['fr', 'season.sub', { apps: 1, minutes: 90, hasMotm: 'false', hasReds: 'false' }, '1 match · 90′'],
    ['ar', 'season.sub', { apps: 2, minutes: 180, hasMotm: 'false', hasReds: 'false' }, 'مشاركتان'],
    ['en', 'tessary.facts.caps', { caps: 1, hasGoals: 'false' }, '(1 cap)'],
    ['en', 'tessary.facts.caps', { caps: 2, goals: 1, hasGoals: 'true' }, '(2 caps · 1 gls)'],
    ['de', 'tessary.facts.caps', { caps: 1, hasGoals: 'false' }, '(1 Länderspiel)'],
    ['en', 'tessary.facts.youthCaps', { caps: 1, hasGoals: 'false' }, '(Youth: 1 cap)'],
    ['en', 'tessary.facts.youthCaps', { caps: 2, hasGoals: 'false' }, '(Youth: 2 caps)'],
    ['ru', 'tessary.facts.caps', { caps: 21, hasGoals: 'false' }, '(21 матч)'],
    ['pl', 'tessary.facts.youthCaps', { caps: 5, hasGoals: 'false' }, '(Młodzieżowe: 5 występów)'],
    ['en', 'compat.notice.features', { n: 1, total: 1 }, '1 of 1 feature available'],
    ['en', 'compat.notice.features', { n: 2, total: 9 }, '2 of 9 features available'],
    ['de', 'compat.notice.features', { n: 1200, total: 1500 }, '1.200 von 1.500 Funktionen'],
    ['fr', 'compat.notice.features', { n: 1, total: 1 }, '1 sur 1 fonction disponible pour'],
    ['ru', 'compat.notice.features', { n: 2, total: 21 }, 'доступно 2 из 21 функции'],
    ['ar', 'compat.notice.features', { n: 1, total: 2 }, 'من ميزتين متاحة'],
  ])('words a count in %s for %s %j', async (language, key, values, expected) => {
    await switchLanguage(language);
    expect(i18n.t(key, values).replace(/\u00a0|\u202f/g, ' ')).toContain(expected);
  });

  it('renders markup tags as elements, never as raw HTML', () => {
    globalThis.IS_REACT_ACT_ENVIRONMENT = true;
    const container = document.createElement('div');
    const root = createRoot(container);
    act(() => root.render(<RichText k="test.rich" values={{ name: '<img>' }} components={{ g: <em /> }} />));
    expect(container.querySelector('em')?.textContent).toBe('live save');
    expect(container.querySelector('img')).toBeNull();
    expect(container.textContent).toBe('Connect to your live save, <img>');
    act(() => root.unmount());
  });
});

describe('game terms', () => {
  it('shows English terms as they are and translated ones where a table has them', async () => {
    expect(gameTerm('Determined')).toBe('Determined');
    await switchLanguage('de');
    i18n.addResourceBundle('de', 'fmterms', { 'Hugs Line': '' }, true, true);
    expect(gameTerm('Determined')).toBe('Entschlossen');
    expect(gameTerm('Hugs Line')).toBe('Hugs Line');
    expect(gameTerm('Not a term')).toBe('Not a term');
    expect(positionTerm('WBL')).toBe('FV (L)');
    expect(positionTerm('XYZ')).toBe('XYZ');
  });

  it('names positions, currencies and body types', () => {
    expect(positionTerm('DC')).toBe('D (C)');
    expect(firstPositionTerm({ positions_short: '', best_position_short: ' ST, AMC' })).toBe('ST');
    expect(firstPositionTerm({})).toBe('—');
    expect(gameTermOrDash('')).toBe('—');
    expect(currencyName('EUR')).toBe('Euro');
    expect(currencyName('XYZ', 'Fallback')).toBe('Fallback');
    expect(bodyTypeLabel(1)).toBe('Lean-Athletic');
    expect(bodyTypeLabel(5)).toBeNull();
  });
});

describe('LanguageSetupDialog', () => {
  function renderDialog(webViewLanguage: string) {
    globalThis.IS_REACT_ACT_ENVIRONMENT = true;
    const container = document.createElement('div');
    document.body.append(container);
    const root = createRoot(container);
    let done = false;
    act(() =>
      root.render(<LanguageSetupDialog webViewLanguage={webViewLanguage} onDone={() => (done = true)} />),
    );
    const selected = () =>
      document.querySelector('[role="option"][aria-selected="true"]')?.getAttribute('lang');
    const cleanup = () => {
      act(() => root.unmount());
      container.remove();
    };
    return { selected, isDone: () => done, cleanup };
  }

  it('preselects a stored language other than English', () => {
    localStorage.setItem('fmt_language', 'fr');
    const dialog = renderDialog('de-DE');
    expect(dialog.selected()).toBe('fr');
    dialog.cleanup();
  });

  it('preselects the web view language when English or nothing is stored, and confirms the choice', async () => {
    const dialog = renderDialog('es-MX');
    expect(dialog.selected()).toBe('es-419');
    const escape = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true });
    act(() => void document.activeElement?.dispatchEvent(escape));
    expect(document.querySelector('[role="listbox"]')).not.toBeNull();
    // The dialog speaks the preselected language as soon as its table has loaded.
    const confirm = document.querySelector<HTMLButtonElement>('button.primary')!;
    await act(async () => confirm.click());
    // es-419 reads the Spanish table first, so the dialog closes once that has loaded
    await vi.waitFor(() => expect(dialog.isDone()).toBe(true));
    expect(localStorage.getItem('fmt_language')).toBe('es-419');
    expect(isLanguageChosen()).toBe(true);
    dialog.cleanup();
  });
});
