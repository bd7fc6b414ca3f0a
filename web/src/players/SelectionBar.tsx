import { DropdownMenu } from 'radix-ui';
import { useTranslation } from 'react-i18next';
import type { MenuList } from '../shared/PlayerMarks';

export interface SelectionBarProps {
  /** The selected uids, in the order they were ticked. */
  selected: readonly number[];
  /** Rows loaded in the table, and the whole match count (0 when unknown). */
  loaded: number;
  matchTotal: number;
  lists: readonly MenuList[];
  onAdd(listId: string, uids: number[]): void;
  onNewList(uids: number[]): void;
  onClear(): void;
  /** Leaves select mode; the table empties its selection. */
  onDone(): void;
}

/** The bar of select mode: what is ticked, where it can go, and the way out. */
export function SelectionBar({
  selected,
  loaded,
  matchTotal,
  lists,
  onAdd,
  onNewList,
  onClear,
  onDone,
}: SelectionBarProps) {
  const { t } = useTranslation();
  const n = selected.length;
  return (
    <div
      className="fmt-select-bar"
      data-testid="selection-bar"
      role="group"
      aria-label={t('players.toolbar.select')}
    >
      {n === 0 ? (
        <span className="fmt-select-hint">{t('players.selection.hint')}</span>
      ) : (
        <>
          <strong>{t('players.selection.count', { n })}</strong>
          {matchTotal > loaded && (
            <span className="fmt-select-more">
              {t('players.selection.loaded', { loaded, total: matchTotal })}
            </span>
          )}
          <DropdownMenu.Root>
            <DropdownMenu.Trigger asChild>
              <button type="button" className="btn btn-primary btn-sm">
                {t('players.selection.add')} ▾
              </button>
            </DropdownMenu.Trigger>
            <DropdownMenu.Portal>
              <DropdownMenu.Content className="row-menu" data-testid="selection-menu" align="start">
                {lists.map((list) => (
                  <DropdownMenu.Item
                    key={list.id}
                    className="row-menu-item"
                    onSelect={() => onAdd(list.id, [...selected])}
                  >
                    {list.name}
                    <span className="row-menu-count">{list.uids.length}</span>
                  </DropdownMenu.Item>
                ))}
                <DropdownMenu.Separator className="row-menu-sep" />
                <DropdownMenu.Item className="row-menu-item" onSelect={() => onNewList([...selected])}>
                  {t('players.menu.newList')}
                </DropdownMenu.Item>
              </DropdownMenu.Content>
            </DropdownMenu.Portal>
          </DropdownMenu.Root>
          <button type="button" className="btn btn-ghost btn-sm" onClick={onClear}>
            {t('players.selection.clear')}
          </button>
        </>
      )}
      <span className="fmt-toolbar-spacer" />
      <button type="button" className="btn btn-sm" onClick={onDone}>
        {t('players.selection.done')}
      </button>
    </div>
  );
}
