// The page's layers, bottom to top: the base, store/, the features in their order, then shell/, app/ and
// main.tsx. A module imports only from its own layer or the ones below it; the store composes the slices its
// features define (and runs the models they need) but imports no view. Tests may cross layers, never close a
// ring. `npm run check:deps` checks it.
const BASE = ['shared', 'prefs', 'ipc', 'i18n', 'money', 'data', 'db', 'gfx'];
// Features, lowest first: each may use the ones before it, never the ones after it.
const FEATURES = [
  'compat',
  'tervane',
  'usage',
  'updater',
  'status',
  'roles',
  'scout',
  'moneyball',
  'shortlists',
  'saves',
  'planning',
  'verdicts',
  'table',
  'staff',
  'profile',
  'players',
  'tactics',
  'team',
  'nation',
  'analysis',
  'palette',
  'assistant',
  'feedback',
  'settings',
  'connect',
  'loading',
];
const TOP = ['shell', 'app'];

const dir = (names) => `^src/(${names.join('|')})/`;
const TESTS = ['\\.test\\.tsx?$', '^src/test/'];

module.exports = {
  forbidden: [
    {
      name: 'no-circular',
      comment:
        'A module never reaches itself through its imports: load order then never decides what is defined.',
      severity: 'error',
      from: {},
      to: { circular: true },
    },
    {
      name: 'base-stays-below',
      comment:
        'The base (helpers, preferences, commands, texts, money, game data) knows no store, feature or shell.',
      severity: 'error',
      from: { path: dir(BASE), pathNot: TESTS },
      to: { path: [dir(['store', ...FEATURES, ...TOP]), '^src/main\\.tsx$'] },
    },
    {
      name: 'store-imports-no-view',
      comment:
        'The store holds state, selectors and actions; views sit above it and read it through its hooks.',
      severity: 'error',
      from: { path: '^src/store/', pathNot: TESTS },
      to: { path: ['\\.tsx$', dir(TOP)] },
    },
    {
      name: 'store-through-its-entry',
      comment:
        'Outside the store, the assembled store is reached through store/index.ts; slices use store/types.ts.',
      severity: 'error',
      from: { pathNot: ['^src/store/', ...TESTS] },
      to: { path: '^src/store/appStore\\.ts$' },
    },
    ...FEATURES.map((feature, at) => ({
      name: `feature-order-${feature}`,
      comment: `${feature}/ uses only the features listed before it, so the features never form a ring.`,
      severity: 'error',
      from: { path: dir([feature]), pathNot: TESTS },
      to: { path: [dir([...FEATURES.slice(at + 1), ...TOP]), '^src/main\\.tsx$'] },
    })),
    {
      name: 'feature-through-its-entry',
      comment:
        'A feature reaches another only through its index.ts; older deep imports are in the known-violations file.',
      severity: 'error',
      from: { path: dir(FEATURES), pathNot: TESTS },
      to: { path: dir(FEATURES), pathNot: ['^src/$1/', '^src/[^/]+/index\\.ts$'] },
    },
    {
      name: 'shell-on-top',
      comment: 'Only main.tsx starts the app frame; the shell and app folders are the top of the page.',
      severity: 'error',
      from: { path: '^src/shell/', pathNot: TESTS },
      to: { path: ['^src/app/', '^src/main\\.tsx$'] },
    },
    {
      name: 'test-helpers-for-tests',
      comment: 'The test helpers (src/test/) serve tests only and never ship in the page.',
      severity: 'error',
      from: { pathNot: TESTS },
      to: { path: '^src/test/' },
    },
  ],
  options: {
    doNotFollow: { path: 'node_modules' },
    exclude: { path: 'node_modules' },
    // Type-only imports count: a ring of types is still a ring a reader has to untangle.
    tsPreCompilationDeps: true,
    tsConfig: { fileName: 'tsconfig.json' },
    enhancedResolveOptions: { extensions: ['.ts', '.tsx', '.js', '.mjs'] },
  },
};
