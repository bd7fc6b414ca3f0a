import { ArrowRight, Binoculars, Check, Coins, Eye, X, type LucideIcon } from 'lucide-react';
import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { useFlag } from '../prefs';
import { useAppStore, type Lens } from '../store';
import { BrandMark } from '../shared/frameIcons';
import { LENS_TEXTS } from './lensRequest';
import { PitchBackdrop } from './splash';

const ICONS: Record<Lens, LucideIcon> = { full: Eye, scout: Binoculars, moneyball: Coins };

const CARD_TEXTS = {
  full: {
    tagline: 'onb.pick.full.tagline',
    desc: 'onb.pick.full.desc',
    shows: ['nextShell.lens.full.a', 'nextShell.lens.full.b', 'nextShell.lens.full.c'],
    never: [],
  },
  scout: {
    tagline: 'onb.pick.scout.tagline',
    desc: 'onb.pick.scout.desc',
    shows: ['nextShell.lens.scout.a', 'nextShell.lens.scout.b'],
    never: ['nextShell.lens.scout.never'],
  },
  moneyball: {
    tagline: 'onb.pick.moneyball.tagline',
    desc: 'onb.pick.moneyball.desc',
    shows: ['nextShell.lens.moneyball.a', 'nextShell.lens.moneyball.b'],
    never: ['nextShell.lens.moneyball.never'],
  },
} as const satisfies Record<
  Lens,
  { tagline: string; desc: string; shows: readonly string[]; never: readonly string[] }
>;

/** The example player's tiles on each card: label key, value, and whether the value is a range or empty. */
export interface ExampleTile {
  label: string;
  value: string;
  kind?: 'range' | 'empty';
}

export function exampleTiles(lens: Lens, hideAbility: boolean): ExampleTile[] {
  switch (lens) {
    case 'full':
      return [
        hideAbility
          ? { label: 'tessary.grades.performance', value: 'B+' }
          : { label: 'tessary.summary.ability', value: '138' },
        { label: 'tessary.summary.topRole', value: '74.1%' },
        { label: 'tessary.grades.recommendation', value: 'B+' },
      ];
    case 'scout':
      return [
        { label: 'tessary.summary.scouting', value: '40%' },
        { label: 'tessary.summary.topRole', value: '68–77%', kind: 'range' },
        { label: 'tessary.grades.recommendation', value: 'B+' },
      ];
    case 'moneyball':
      return [
        { label: 'tessary.grades.performance', value: 'B+' },
        { label: 'search.col.rating', value: '7.12' },
        { label: 'tessary.summary.topRole', value: '—', kind: 'empty' },
      ];
  }
}

const NEXT_ORDER: readonly Lens[] = ['full', 'scout', 'moneyball'];
// The classic card lists Moneyball before Scout.
const CLASSIC_ORDER: readonly Lens[] = ['full', 'moneyball', 'scout'];
const CLASSIC_ACCENTS: Record<Lens, string> = {
  full: 'var(--accent)',
  moneyball: '#f0b23a',
  scout: '#7aa2ff',
};

function isTyping(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return (
    target instanceof HTMLTextAreaElement || target instanceof HTMLInputElement || target.isContentEditable
  );
}

function NextLensChoice({ onPick }: { onPick: (lens: Lens) => void }) {
  const { t } = useTranslation();
  const hideAbility = useAppStore((s) => s.hideAbility);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.ctrlKey || event.metaKey || event.altKey || isTyping(event.target)) return;
      const lens = NEXT_ORDER[['1', '2', '3'].indexOf(event.key)];
      if (!lens) return;
      event.preventDefault();
      onPick(lens);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onPick]);

  return (
    <section className="lens-choice next" style={{ position: 'relative' }}>
      <PitchBackdrop />
      <BrandMark size={32} />
      <h1>{t('onb.pick.title')}</h1>
      <p>{t('onb.pick.sub')}</p>
      <div role="group" aria-label={t('common.mode')} className="lens-cards">
        {NEXT_ORDER.map((lens, index) => {
          const Icon = ICONS[lens];
          const texts = CARD_TEXTS[lens];
          const label = t(LENS_TEXTS[lens].label);
          return (
            <article key={lens} className="lens-card" data-lens={lens}>
              <header>
                <Icon size={20} aria-hidden="true" />
                <h2>{label}</h2>
                <kbd>{index + 1}</kbd>
              </header>
              <p className="lens-tagline">{t(texts.tagline)}</p>
              <p className="lens-desc">{t(texts.desc)}</p>
              <ul className="lens-shows">
                {texts.shows.map((key) => (
                  <li key={key}>
                    <Check size={14} aria-hidden="true" /> {t(key)}
                  </li>
                ))}
                {texts.never.map((key) => (
                  <li key={key} className="never">
                    <X size={14} aria-hidden="true" /> {t(key)}
                  </li>
                ))}
              </ul>
              <figure className="lens-example">
                <figcaption>{t('nextShell.lens.example', { mode: label })}</figcaption>
                {exampleTiles(lens, hideAbility).map((tile) => (
                  <div key={tile.label} className="lens-tile" data-kind={tile.kind}>
                    <span>{t(tile.label)}</span>
                    <strong>{tile.value}</strong>
                  </div>
                ))}
              </figure>
              <button type="button" aria-keyshortcuts={String(index + 1)} onClick={() => onPick(lens)}>
                {t('nextShell.lens.startIn', { mode: label })}
              </button>
            </article>
          );
        })}
      </div>
      <p className="lens-foot">{t('nextShell.lens.foot')}</p>
    </section>
  );
}

function ClassicLensChoice({ onPick }: { onPick: (lens: Lens) => void }) {
  const { t } = useTranslation();
  return (
    <section className="lens-choice classic">
      <h1>{t('onb.pick.title')}</h1>
      <p>{t('onb.pick.sub')}</p>
      <div role="group" aria-label={t('common.mode')}>
        {CLASSIC_ORDER.map((lens) => {
          const Icon = ICONS[lens];
          const texts = CARD_TEXTS[lens];
          return (
            <button key={lens} type="button" data-lens={lens} onClick={() => onPick(lens)}>
              <span className="lens-icon" style={{ background: CLASSIC_ACCENTS[lens] }}>
                <Icon size={18} aria-hidden="true" />
              </span>
              <span className="lens-ready">{t('onb.pick.ready')}</span>
              <strong>{t(LENS_TEXTS[lens].label)}</strong>
              <span className="lens-tagline">{t(texts.tagline)}</span>
              <span className="lens-desc">{t(texts.desc)}</span>
              <span className="lens-start">
                {t('onb.pick.start')} <ArrowRight size={14} aria-hidden="true" />
              </span>
            </button>
          );
        })}
      </div>
      <p className="lens-foot">{t('onb.pick.foot')}</p>
    </section>
  );
}

/** The lens choice shown after a save opens; the choice is not guarded. */
export function LensChoice({ onPick }: { onPick: (lens: Lens) => void }) {
  const next = useFlag('ui.next.system');
  return next ? <NextLensChoice onPick={onPick} /> : <ClassicLensChoice onPick={onPick} />;
}
