import { ContextMenu } from 'radix-ui';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { statusBadges, type MarkedRow } from './badges';

/** A row's status badges in a small (tables) or large (profile header) size; nothing when there are none. */
export function BadgeGroup({ row, size = 'sm' }: { row: MarkedRow; size?: 'sm' | 'lg' }) {
  const { t } = useTranslation();
  const badges = statusBadges(row);
  if (badges.length === 0) return null;
  return (
    <span className={`badge-group badge-${size}`}>
      {badges.map((badge) => {
        const tip = t(`players.badge.${badge.key}.tip`, {
          hasType: badge.injuryType ? 'true' : 'false',
          injuryType: badge.injuryType ?? '',
        });
        return (
          <span
            key={badge.key}
            className="status-badge"
            data-badge={badge.key}
            role="img"
            aria-label={tip}
            title={tip}
            style={{ background: badge.background, color: badge.colour }}
          >
            {t(`players.badge.${badge.key}.text`)}
          </span>
        );
      })}
    </span>
  );
}

/** "EU" or "Non-EU" for a known passport status; nothing otherwise. */
export function EuBadge({ status }: { status: string | null | undefined }) {
  const { t } = useTranslation();
  if (status !== 'EU' && status !== 'Non-EU') return null;
  const eu = status === 'EU';
  return (
    <span
      className={eu ? 'eu-badge eu' : 'eu-badge non-eu'}
      title={t(eu ? 'players.eu.tip' : 'players.eu.nonTip')}
    >
      {t(eu ? 'players.eu.eu' : 'players.eu.nonEu')}
    </span>
  );
}

export interface NamedRow extends MarkedRow {
  uid: number;
  common_name?: string | null;
}

/** A player's name in its class followed by his status badges, as every list outside the table shows it. */
export function PlayerName({ row, nameClass }: { row: NamedRow; nameClass: string | null }) {
  return (
    <span className="player-name-line">
      <span className={nameClass ? `player-name ${nameClass}` : 'player-name'}>
        {row.common_name || `#${row.uid}`}
      </span>{' '}
      <BadgeGroup row={row} />
    </span>
  );
}

export interface RowButtonsProps {
  starred: boolean;
  compared: boolean;
  /** The save has more than one shortlist: the star opens the list chooser. */
  manyLists: boolean;
  onStar: () => void;
  onCompare: () => void;
}

/** The star and compare buttons at the end of a player cell; their clicks are not row clicks. */
export function RowButtons({ starred, compared, manyLists, onStar, onCompare }: RowButtonsProps) {
  const { t } = useTranslation();
  const starTip = t(manyLists ? 'players.row.starMany' : 'players.row.star');
  return (
    <span className="row-buttons">
      <button
        type="button"
        className={starred ? 'row-btn on star' : 'row-btn star'}
        title={starTip}
        aria-label={starTip}
        aria-pressed={starred}
        onClick={(event) => {
          event.stopPropagation();
          onStar();
        }}
        onDoubleClick={(event) => event.stopPropagation()}
      >
        {starred ? '★' : '☆'}
      </button>
      <button
        type="button"
        className={compared ? 'row-btn on cmp' : 'row-btn cmp'}
        title={t('players.row.compare')}
        aria-label={t('players.row.compare')}
        aria-pressed={compared}
        onClick={(event) => {
          event.stopPropagation();
          onCompare();
        }}
        onDoubleClick={(event) => event.stopPropagation()}
      >
        ⇄
      </button>
    </span>
  );
}

export interface MenuList {
  id: string;
  name: string;
  uids: readonly number[];
}

export interface RowMenuProps {
  /** The uids the menu acts on (several when the row is one of several selected). */
  targets: readonly number[];
  lists: readonly MenuList[];
  onAdd: (listId: string, uids: number[]) => void;
  onRemove: (listId: string, uids: number[]) => void;
  onNewList: (uids: number[]) => void;
  onOpen: () => void;
  children: ReactNode;
}

/** The secondary-click menu of a table row: the shortlists submenu, a new list, and the profile. */
export function RowMenu({ targets, lists, onAdd, onRemove, onNewList, onOpen, children }: RowMenuProps) {
  const { t } = useTranslation();
  const multi = targets.length > 1;
  return (
    <ContextMenu.Root>
      <ContextMenu.Trigger asChild>{children}</ContextMenu.Trigger>
      <ContextMenu.Portal>
        <ContextMenu.Content className="row-menu" data-testid="row-menu">
          <ContextMenu.Sub>
            <ContextMenu.SubTrigger className="row-menu-item">
              {multi ? t('players.menu.addSelected', { n: targets.length }) : t('players.menu.add')}
            </ContextMenu.SubTrigger>
            <ContextMenu.Portal>
              <ContextMenu.SubContent className="row-menu row-submenu">
                {lists.map((list) => {
                  const onList = new Set(list.uids);
                  const all = targets.every((uid) => onList.has(uid));
                  return (
                    <ContextMenu.Item
                      key={list.id}
                      className="row-menu-item"
                      onSelect={() => (all ? onRemove(list.id, [...targets]) : onAdd(list.id, [...targets]))}
                    >
                      {all ? '✓ ' : ''}
                      {list.name}
                      <span className="row-menu-count">{list.uids.length}</span>
                    </ContextMenu.Item>
                  );
                })}
                <ContextMenu.Separator className="row-menu-sep" />
                <ContextMenu.Item className="row-menu-item" onSelect={() => onNewList([...targets])}>
                  {t('players.menu.newList')}
                </ContextMenu.Item>
              </ContextMenu.SubContent>
            </ContextMenu.Portal>
          </ContextMenu.Sub>
          {!multi && (
            <>
              <ContextMenu.Separator className="row-menu-sep" />
              <ContextMenu.Item className="row-menu-item" onSelect={onOpen}>
                {t('players.menu.open')}
              </ContextMenu.Item>
            </>
          )}
        </ContextMenu.Content>
      </ContextMenu.Portal>
    </ContextMenu.Root>
  );
}
