import { useTranslation } from 'react-i18next';
import { PromptDialog } from '../shared/PromptDialog';
import { appStore, useAppStore } from '../store';

export interface NewListDialogProps {
  /** The players the new list starts with (the row menu's targets or the selection); null for an empty list. */
  uids: readonly number[] | null;
  onClose(): void;
}

/** "New shortlist": asks for a name, creates the list (it becomes the active one) and puts the waiting players on it. */
export function NewListDialog({ uids, onClose }: NewListDialogProps) {
  const { t } = useTranslation();
  const lists = useAppStore((s) => s.shortlistColl.lists.length);
  return (
    <PromptDialog
      open
      title={t('shortlist.manager.newShortlistTitle')}
      label={t('shortlist.manager.listName')}
      defaultValue={t('shortlist.manager.newShortlistDefault', { n: lists + 1 })}
      confirmLabel={t('shortlist.manager.create')}
      onSubmit={(name) => {
        const actions = appStore.getState();
        const id = actions.createShortlist(name);
        if (uids && uids.length > 0) actions.addManyToShortlist(uids, id);
        onClose();
      }}
      onCancel={onClose}
    />
  );
}
