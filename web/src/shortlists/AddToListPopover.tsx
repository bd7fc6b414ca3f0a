import { useState } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';
import { appStore, useAppStore } from '../store';

export interface AddToListPopoverProps {
  uid: number;
  onClose: () => void;
}

/** "Add to shortlist": one checkbox per list for one person, and a box that makes a new list holding him. */
export function AddToListPopover({ uid, onClose }: AddToListPopoverProps) {
  const { t } = useTranslation();
  const collection = useAppStore((s) => s.shortlistColl);
  const [name, setName] = useState('');
  const actions = appStore.getState();

  const create = () => {
    const trimmed = name.trim();
    if (trimmed === '') return;
    const id = actions.createShortlist(trimmed);
    actions.addToShortlist(uid, id);
    setName('');
  };

  return createPortal(
    <div
      className="dialog-backdrop"
      onMouseDown={(event) => event.target === event.currentTarget && onClose()}
    >
      <div className="dialog add-to-list" role="dialog" aria-label={t('shortlist.popover.title')}>
        <h2>{t('shortlist.popover.title')}</h2>
        <ul className="add-to-list-lines">
          {collection.lists.map((list) => {
            const held = list.uids.includes(uid);
            return (
              <li key={list.id}>
                <label>
                  <input
                    type="checkbox"
                    checked={held}
                    onChange={() =>
                      held ? actions.removeFromShortlist(uid, list.id) : actions.addToShortlist(uid, list.id)
                    }
                  />
                  <span>{list.name}</span>
                  <small>{t('shortlist.popover.count', { n: list.uids.length })}</small>
                </label>
              </li>
            );
          })}
        </ul>
        <form
          className="add-to-list-new"
          onSubmit={(event) => {
            event.preventDefault();
            create();
          }}
        >
          <input
            value={name}
            placeholder={t('shortlist.popover.newList')}
            onChange={(event) => setName(event.target.value)}
          />
          <button type="submit" disabled={name.trim() === ''}>
            {t('shortlist.popover.add')}
          </button>
        </form>
        <footer className="dialog-footer">
          <button type="button" className="primary" onClick={onClose}>
            {t('common.done')}
          </button>
        </footer>
      </div>
    </div>,
    document.body,
  );
}
