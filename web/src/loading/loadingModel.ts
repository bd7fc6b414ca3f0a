import type { ReadProgress } from '../store';

// How the loading screen reads the load's progress events: which of its five steps is active, where the bar
// stands and what the count line says. Pure, so the screen itself only renders and ticks its clock.

export const LOADING_STEP_KEYS = [
  'loading.step.attach',
  'loading.step.scan',
  'loading.step.db',
  'loading.step.stats',
  'loading.step.knowledge',
] as const;

export type StepState = 'done' | 'active' | 'waiting';

interface PhaseInfo {
  step: number;
  band: readonly [number, number];
  label: string;
}

const PHASES: Readonly<Record<string, PhaseInfo>> = {
  connecting: { step: 0, band: [0, 2], label: 'loading.phase.connecting' },
  scope: { step: 0, band: [2, 26], label: 'loading.phase.scope' },
  scan: { step: 1, band: [26, 52], label: 'loading.phase.scan' },
  ingest: { step: 2, band: [52, 70], label: 'loading.phase.ingest' },
  finalize: { step: 2, band: [70, 76], label: 'loading.phase.finalize' },
  stats: { step: 3, band: [76, 92], label: 'loading.phase.stats' },
  knowledge: { step: 4, band: [92, 98], label: 'loading.phase.knowledge' },
  resolve: { step: 4, band: [98, 100], label: 'loading.phase.resolve' },
};

const UNKNOWN_PHASE: PhaseInfo = { step: 0, band: [0, 2], label: 'loading.working' };

/** Before the first event the screen stands where a load starts. */
const START: ReadProgress = { phase: 'connecting', done: 0, total: 0 };

function phaseInfo(phase: string): PhaseInfo {
  return Object.hasOwn(PHASES, phase) ? PHASES[phase]! : UNKNOWN_PHASE;
}

/** The step the phase belongs to, counted from 0; a phase the screen does not know counts as the first. */
export function activeStep(progress: ReadProgress | null): number {
  return phaseInfo((progress ?? START).phase).step;
}

/** Steps before the active one are done, the ones after it wait. */
export function stepStates(progress: ReadProgress | null): StepState[] {
  const active = activeStep(progress);
  return LOADING_STEP_KEYS.map((_, index) => {
    if (index < active) return 'done';
    return index === active ? 'active' : 'waiting';
  });
}

/** The bar in whole percent: the phase's band, filled by done / total (capped at 1), halves rounded up. */
export function barPercent(progress: ReadProgress | null): number {
  const { done, total, phase } = progress ?? START;
  const [start, end] = phaseInfo(phase).band;
  const fraction = total > 0 ? Math.min(done / total, 1) : 0;
  return Math.floor(start + (end - start) * fraction + 0.5);
}

export const GIB = 1_073_741_824;

/** A byte count in GB with one decimal. */
export function gigabytes(bytes: number): string {
  return (bytes / GIB).toFixed(1);
}

/** The line under the bar: a text key with its values, and whether the text holds markup. */
export interface CountLine {
  key: string;
  values: Record<string, string | number>;
  rich: boolean;
}

export function countLine(progress: ReadProgress | null): CountLine {
  const { phase, done, total } = progress ?? START;
  if ((phase === 'scan' || phase === 'scope') && total > 0)
    return {
      key: 'loading.gbScanned',
      values: { done: gigabytes(done), total: gigabytes(total) },
      rich: true,
    };
  if (phase === 'ingest' && total > 0)
    return { key: 'loading.playersCount', values: { n: done, total }, rich: true };
  return { key: phaseLabel(progress), values: {}, rich: false };
}

export function phaseLabel(progress: ReadProgress | null): string {
  return phaseInfo((progress ?? START).phase).label;
}

export const FLAVOUR_KEYS = [
  'loading.flavour.neverModified',
  'loading.flavour.wholeWorld',
  'loading.flavour.crunching',
  'loading.flavour.database',
  'loading.flavour.tessarys',
  'loading.flavour.tipModes',
  'loading.flavour.tipShortlist',
  'loading.flavour.offline',
  'loading.flavour.mapping',
  'loading.flavour.eligibility',
  'loading.flavour.bigger',
] as const;

/** The reassurance lines of the new look's loading screen, in this order. */
export const SPLASH_REASSURANCES = [
  'splash.reassure.trueAttrs',
  'splash.reassure.readOnly',
  'splash.reassure.potentials',
  'splash.reassure.moneyball',
  'splash.reassure.bestRole',
  'splash.reassure.percentiles',
  'splash.reassure.bargains',
  'splash.reassure.value',
  'splash.reassure.scouting',
  'splash.reassure.polishing',
  'splash.reassure.almostThere',
] as const;

/** The reassurance lines the loading screen rotates: the new look's own, else the classic ones. */
export function reassuranceLines(nextLook: boolean): readonly string[] {
  return nextLook ? SPLASH_REASSURANCES : FLAVOUR_KEYS;
}

/** A reassurance line stays about three and a half seconds. */
export const FLAVOUR_SECONDS = 3.5;

/** The reassurance line shown after `elapsedSeconds` whole seconds, from the screen's random start. */
export function flavourIndex(
  start: number,
  elapsedSeconds: number,
  count: number = FLAVOUR_KEYS.length,
): number {
  return (start + Math.floor(elapsedSeconds / FLAVOUR_SECONDS)) % count;
}

/** Minutes, and seconds with two digits. */
export function elapsedParts(elapsedSeconds: number): { mm: string; ss: string } {
  const whole = Math.max(0, Math.floor(elapsedSeconds));
  return { mm: String(Math.floor(whole / 60)), ss: String(whole % 60).padStart(2, '0') };
}
