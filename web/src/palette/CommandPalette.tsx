import { Dialog } from 'radix-ui';
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';
import type { PlayerListRow } from '../data/playerTypes';
import { NationFlag } from '../shared';
import { AppIcons, type IconComponent } from '../shared/icons';
import { isApplePlatform } from '../shared/keys';
import { useAppStore, type Lens, type ViewId } from '../store';
import {
  buildGroups,
  listNations,
  movedHighlight,
  normaliseQuery,
  PALETTE_DEBOUNCE_MS,
  searchClubs,
  searchPlayers,
  type PaletteAction,
  type PaletteClub,
  type PaletteIconName,
  type PaletteItem,
  type PaletteNation,
} from './paletteModel';

const ICONS: Readonly<Record<PaletteIconName, IconComponent>> = {
  mode: AppIcons.settings,
  settings: AppIcons.settings,
  player: AppIcons.player,
  team: AppIcons.team,
  nation: AppIcons.nation,
  bulb: AppIcons.bulb,
  export: AppIcons.export,
  feedback: AppIcons.feedback,
  assistant: AppIcons.gen,
  reload: AppIcons.reload,
};

export interface CommandPaletteProps {
  mode: Lens;
  view: ViewId;
  availableViews: ReadonlySet<ViewId>;
  /** Whether "Send feedback" has a dialog to open. */
  offersFeedback: boolean;
  /** Whether reading the save again, and the quick refresh of the tracked players, can be offered. */
  offersReload?: boolean;
  offersQuickRefresh?: boolean;
  onClose: () => void;
  onOpenPlayer: (uid: number) => void;
  onAction: (action: PaletteAction) => void;
}

/**
 * Finds players, clubs and nations of the open save as the user types, and offers the common commands. Each
 * search waits a moment after the last key; an answer that comes after a newer search started, or after the
 * palette closed, is dropped.
 */
function usePaletteResults(query: string, lens: Lens) {
  const ctxSex = useAppStore((s) => s.ctxSex);
  const hideAbility = useAppStore((s) => s.hideAbility);
  const [players, setPlayers] = useState<PlayerListRow[]>([]);
  const [clubs, setClubs] = useState<PaletteClub[]>([]);
  const [nations, setNations] = useState<PaletteNation[]>([]);
  const lensRef = useRef({ lens, hideAbility });
  lensRef.current = { lens, hideAbility };

  useEffect(() => {
    let live = true;
    void listNations().then((rows) => live && setNations(rows));
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    let live = true;
    if (query === '') setClubs([]);
    const timer = setTimeout(() => {
      const inputs = { query, sex: ctxSex, ...lensRef.current };
      void searchPlayers(inputs).then((rows) => live && setPlayers(rows));
      if (query !== '') void searchClubs(inputs).then((rows) => live && setClubs(rows));
    }, PALETTE_DEBOUNCE_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [query, ctxSex]);

  return { players, clubs, nations };
}

export function CommandPalette({
  mode,
  view,
  availableViews,
  offersFeedback,
  offersReload = false,
  offersQuickRefresh = false,
  onClose,
  onOpenPlayer,
  onAction,
}: CommandPaletteProps) {
  const { t } = useTranslation();
  const scope = useAppStore((s) => s.scope);
  const [text, setText] = useState('');
  const query = normaliseQuery(text);
  const [highlight, setHighlight] = useState(0);
  const { players, clubs, nations } = usePaletteResults(query, mode);
  const itemRefs = useRef(new Map<string, HTMLElement>());

  const groups = useMemo(
    () =>
      buildGroups({
        query,
        lens: mode,
        view,
        scope,
        availableViews,
        offersFeedback,
        offersReload,
        offersQuickRefresh,
        players,
        clubs,
        nations,
        t: (key, values) => t(key, values ?? {}),
      }),
    [
      query,
      mode,
      view,
      scope,
      availableViews,
      offersFeedback,
      offersReload,
      offersQuickRefresh,
      players,
      clubs,
      nations,
      t,
    ],
  );
  const flat = useMemo(() => groups.flatMap((group) => group.items), [groups]);
  const current = flat[Math.min(highlight, flat.length - 1)];

  useEffect(() => setHighlight(0), [query]);

  useEffect(() => {
    if (!current) return;
    const element = itemRefs.current.get(current.id);
    if (element && typeof element.scrollIntoView === 'function') element.scrollIntoView({ block: 'nearest' });
  }, [current]);

  const run = (item: PaletteItem) => {
    if (item.run.type === 'player') onOpenPlayer(item.run.uid);
    else onAction(item.run.action);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      setHighlight((index) =>
        movedHighlight(Math.min(index, flat.length - 1), flat.length, event.key as 'ArrowUp'),
      );
    } else if (event.key === 'Enter') {
      event.preventDefault();
      if (current) run(current);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      onClose();
    }
  };

  return (
    <Dialog.Root open onOpenChange={(open) => !open && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay palette-overlay" />
        <Dialog.Content className="palette" aria-describedby={undefined} data-testid="command-palette">
          <Dialog.Title className="visually-hidden">{t('nav.searchEverything')}</Dialog.Title>
          <div className="palette-head">
            <AppIcons.search size={16} aria-hidden="true" />
            <input
              value={text}
              placeholder={t('palette.ph')}
              aria-label={t('palette.ph')}
              role="combobox"
              aria-expanded="true"
              aria-controls="palette-list"
              aria-activedescendant={current ? `palette-${current.id}` : undefined}
              onChange={(event) => setText(event.target.value)}
              onKeyDown={onKeyDown}
            />
            <kbd className="palette-esc">ESC</kbd>
          </div>
          <div className="palette-list" id="palette-list" role="listbox">
            {flat.length === 0 && <p className="palette-empty">{t('search.noMatchesFor', { q: text })}</p>}
            {groups.map((group) => (
              <div key={group.id} className="palette-group" role="group" aria-label={group.title}>
                <div className="palette-group-title">{group.title}</div>
                {group.items.map((item) => {
                  const index = flat.indexOf(item);
                  const on = item === current;
                  const Icon = item.icon ? ICONS[item.icon] : AppIcons.gen;
                  return (
                    <div
                      key={item.id}
                      id={`palette-${item.id}`}
                      role="option"
                      aria-selected={on}
                      data-item={item.id}
                      className={on ? 'palette-item on' : 'palette-item'}
                      ref={(element) => {
                        if (element) itemRefs.current.set(item.id, element);
                        else itemRefs.current.delete(item.id);
                      }}
                      onMouseMove={() => {
                        if (highlight !== index) setHighlight(index);
                      }}
                      onClick={() => run(item)}
                    >
                      <span className="palette-item-icon">
                        {item.flag ? (
                          <NationFlag nation={item.flag.name} nationId={item.flag.id} size={16} />
                        ) : (
                          <Icon size={16} aria-hidden="true" />
                        )}
                      </span>
                      <span className="palette-item-text">
                        <b>{item.label}</b>
                        {item.sub && <span className="palette-item-sub">{item.sub}</span>}
                      </span>
                      {on && (
                        <span className="palette-enter" aria-hidden="true">
                          ↵
                        </span>
                      )}
                    </div>
                  );
                })}
              </div>
            ))}
          </div>
          <footer className="palette-foot">
            <span>
              <kbd>↑</kbd>
              <kbd>↓</kbd> {t('palette.navigate')}
            </span>
            <span>
              <kbd>↵</kbd> {t('palette.open')}
            </span>
            <span>
              {isApplePlatform() ? (
                <>
                  <kbd>⌘</kbd>
                  <kbd>K</kbd>
                </>
              ) : (
                <kbd>{t('nextShell.ctrlK')}</kbd>
              )}{' '}
              {t('palette.anytime')}
            </span>
          </footer>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
