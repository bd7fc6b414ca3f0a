import { afterAll, afterEach, beforeEach, vi } from 'vitest';
import type { BackendModule } from 'i18next';
import type { StoreApi } from 'zustand/vanilla';
import englishChrome from '../../locales/en/chrome.json';
import { clearRecruitCache } from '../analysis/RecruitmentPanel';
import { resetAppInfoForTests } from '../shared/appInfo';
import { connectMemory } from '../connect/connectPoll';
import { installAttributeLabels } from '../data/attributeLabels';
import { uninstallRatingEngineForTests } from '../data/engineGlue';
import { clearFeedbackDraft } from '../feedback/draft';
import { NAMESPACES, applyDocumentLanguage, i18n } from '../i18n/i18n';
import { resetBreadcrumbsForTests } from '../ipc/breadcrumb';
import { resetSlowCallStatsForTests } from '../ipc/invokeTimed';
import { setTransport } from '../ipc/select';
import { installMoneyballEngine } from '../data/moneyballEngine';
import { resetNationViewForTests } from '../nation/NationView';
import { resetMiniTableSortsForTests } from '../players/MiniPlayerTable';
import { installRoleCatalogue } from '../roles/catalogue';
import { resetFogSaltForTests, resetRoleWeightsForTests } from '../scout/fog';
import { setServiceBaseForTests } from '../shared/makerService';
import { appStore } from '../store/appStore';
import { resetSaveContextForTests } from '../store/saveContext';
import { resetUpdaterPluginForTests } from '../updater/plugin';
import { setUpdateRequirement } from '../updater/requirement';
import { squadsCache } from '../team/clubPage';
import { targetsCache } from '../planning/targets';
import { resetCrashReportsForTests } from '../usage/crashReports';
import { resetUsageStatsForTests } from '../usage/usageStats';

// The test files of a worker share one module graph, one document and one global object (`isolate: false`):
// what a file leaves in the page's singletons, the storage, the document or the globals, a later file would
// see. This file runs before every test file. It puts all of that back to how the page starts before the
// file is imported and after its last test, and after every test back to how the file's own `beforeAll`
// left it, so tests see no leftovers of each other whatever order they run in.

/** The page's module-level stores; each goes back to the state it was made with. */
const STORES: readonly StoreApi<object>[] = [appStore, connectMemory];

/** The start language of the texts: the one `initI18n` picks with nothing stored. */
const START_LANGUAGE = 'en';

interface PageAtStart {
  readonly url: string;
  readonly rootAttributes: ReadonlyArray<readonly [string, string]>;
  readonly bodyAttributes: ReadonlyArray<readonly [string, string]>;
  readonly head: string;
  readonly navigatorKeys: ReadonlySet<string>;
  /** A copy of the English table: tests extend the table in place, and the module object is shared. */
  readonly englishChrome: string;
  /** The text loaders that hand out copies, see `resetTexts`. */
  readonly copyingLoaders: WeakSet<object>;
  /** The timers started since the file began, and those started by its running test (null between tests). */
  readonly timers: { file: Set<Timer>; test: Set<Timer> | null };
}

type Timer = ReturnType<typeof setTimeout>;

const attributesOf = (element: Element) => [...element.attributes].map((a) => [a.name, a.value] as const);

declare global {
  var tessaryPageAtStart: PageAtStart | undefined;
}

/** Taken by the first file of the worker, before any test ran. */
function capturePageAtStart(): PageAtStart {
  return {
    url: window.location.href,
    rootAttributes: attributesOf(document.documentElement),
    bodyAttributes: attributesOf(document.body),
    head: document.head.innerHTML,
    navigatorKeys: new Set(Reflect.ownKeys(navigator).map(String)),
    englishChrome: JSON.stringify(englishChrome),
    copyingLoaders: new WeakSet(),
    timers: watchTimers(),
  };
}

/**
 * Notes every timer the code starts: a store's debounce or a poll still pending when its test ends would
 * otherwise fire in a later test, against that test's back end. The timers `vi.useFakeTimers` makes are its own.
 */
function watchTimers(): PageAtStart['timers'] {
  const timers: PageAtStart['timers'] = { file: new Set(), test: null };
  const note = (timer: Timer) => {
    (timers.test ?? timers.file).add(timer);
    return timer;
  };
  const startTimeout = globalThis.setTimeout;
  const startInterval = globalThis.setInterval;
  globalThis.setTimeout = ((...args: Parameters<typeof setTimeout>) =>
    note(startTimeout(...args))) as typeof setTimeout;
  globalThis.setInterval = ((...args: Parameters<typeof setInterval>) =>
    note(startInterval(...args))) as typeof setInterval;
  return timers;
}

function stopTimers(timers: Set<Timer>): void {
  for (const timer of timers) {
    clearTimeout(timer);
    clearInterval(timer);
  }
  timers.clear();
}

const page = (globalThis.tessaryPageAtStart ??= capturePageAtStart());

function setAttributes(element: Element, attributes: ReadonlyArray<readonly [string, string]>): void {
  for (const name of element.getAttributeNames()) element.removeAttribute(name);
  for (const [name, value] of attributes) element.setAttribute(name, value);
}

function resetDocument(): void {
  document.body.replaceChildren();
  setAttributes(document.body, page.bodyAttributes);
  document.head.innerHTML = page.head;
  setAttributes(document.documentElement, page.rootAttributes);
  if (window.location.href !== page.url) window.history.replaceState(null, '', page.url);
  for (const key of Reflect.ownKeys(navigator)) {
    if (!page.navigatorKeys.has(String(key))) Reflect.deleteProperty(navigator, key);
  }
}

/** The texts back in the start language with only the compiled-in English table; others load again. */
async function resetTexts(): Promise<void> {
  if (!i18n.isInitialized) return;
  // A loaded table shares its objects with the cached JSON module, and a test that extends it in place would
  // change the table every later load gets; the loader hands out copies instead.
  const loader = (i18n.services.backendConnector as { backend?: BackendModule } | undefined)?.backend;
  if (loader && !page.copyingLoaders.has(loader)) {
    const read = loader.read.bind(loader);
    loader.read = (language, namespace, callback) =>
      read(language, namespace, (error, table) => callback(error, table && structuredClone(table)));
    page.copyingLoaders.add(loader);
  }
  for (const [language, tables] of Object.entries(i18n.store.data)) {
    for (const namespace of Object.keys(tables)) i18n.removeResourceBundle(language, namespace);
  }
  // Removing a table also drops its namespace from those a language change loads.
  i18n.options.ns = [...NAMESPACES];
  i18n.addResourceBundle(START_LANGUAGE, 'chrome', JSON.parse(page.englishChrome));
  if (i18n.language !== START_LANGUAGE) await i18n.changeLanguage(START_LANGUAGE);
  // What `initI18n` leaves on the document.
  applyDocumentLanguage(START_LANGUAGE);
}

/** What the page remembers while it runs: caches and the views' kept choices. */
function forgetPageMemory(): void {
  clearRecruitCache();
  squadsCache.clear();
  targetsCache.clear();
  resetNationViewForTests();
  resetMiniTableSortsForTests();
  resetRoleWeightsForTests();
}

function resetModules(): void {
  setTransport(undefined);
  setServiceBaseForTests(undefined);
  installRoleCatalogue(null);
  uninstallRatingEngineForTests();
  installAttributeLabels({});
  installMoneyballEngine(null);
  resetSaveContextForTests();
  forgetPageMemory();
  clearFeedbackDraft();
  setUpdateRequirement(null);
  resetUpdaterPluginForTests();
  resetAppInfoForTests();
  resetUsageStatsForTests();
  resetCrashReportsForTests();
  resetFogSaltForTests();
  resetBreadcrumbsForTests();
  resetSlowCallStatsForTests();
}

function resetGlobals(): void {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
}

async function resetPage(): Promise<void> {
  resetGlobals();
  stopTimers(page.timers.file);
  resetModules();
  for (const store of STORES) store.setState(store.getInitialState(), true);
  localStorage.clear();
  sessionStorage.clear();
  resetDocument();
  await resetTexts();
}

await resetPage();
afterAll(resetPage);

// What the file's `beforeAll` set up, put back after each of its tests.
let fileStores: object[] = [];
let fileStorage: Array<[Storage, Array<[string, string]>]> = [];
let fileLanguage = START_LANGUAGE;

const entriesOf = (storage: Storage) =>
  Array.from({ length: storage.length }, (_, i) => storage.key(i)!).map(
    (key) => [key, storage.getItem(key)!] as [string, string],
  );

beforeEach(() => {
  page.timers.test = new Set();
  fileStores = STORES.map((store) => store.getState());
  fileStorage = [localStorage, sessionStorage].map((storage) => [storage, entriesOf(storage)]);
  fileLanguage = i18n.isInitialized ? i18n.language : START_LANGUAGE;
});

afterEach(async () => {
  resetGlobals();
  if (page.timers.test) stopTimers(page.timers.test);
  page.timers.test = null;
  forgetPageMemory();
  STORES.forEach((store, i) => store.setState(fileStores[i]!, true));
  for (const [storage, entries] of fileStorage) {
    storage.clear();
    for (const [key, value] of entries) storage.setItem(key, value);
  }
  if (i18n.isInitialized && i18n.language !== fileLanguage) await i18n.changeLanguage(fileLanguage);
});
