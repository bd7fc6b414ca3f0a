import { Fragment, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useCompatTranslate } from '../compat/useCompatText';
import { RichText } from '../i18n/RichText';
import { DialogFrame } from '../shared/DialogFrame';
import { PromptDialog } from '../shared/PromptDialog';
import { appStore, useAppStore } from '../store';
import { ConfirmDialog } from '../shared/ConfirmDialog';
import type { Shortlist } from './collection';
import {
  GAME_FILE_COMMANDS_READY,
  exportGameShortlist,
  importGameShortlist,
  type ShortlistKind,
} from './gameFiles';
import { pastedLines } from './shortlistSlice';

export interface ShortlistManagerProps {
  open: boolean;
  onClose: () => void;
  /** One-line results of imports, exports and merges. */
  onMessage: (message: string) => void;
  exportKind?: ShortlistKind;
}

type Pending =
  | { kind: 'rename'; list: Shortlist }
  | { kind: 'clear'; list: Shortlist }
  | { kind: 'delete'; list: Shortlist }
  | { kind: 'create' }
  | { kind: 'createMerge'; source: Shortlist; move: boolean };

/** "Manage shortlists": the lists with their actions, new lists, and the imports and exports of lists. */
export function ShortlistManager({ open, onClose, onMessage, exportKind = 'player' }: ShortlistManagerProps) {
  const gameFiles = GAME_FILE_COMMANDS_READY;
  const { t } = useTranslation();
  const translate = useCompatTranslate();
  const collection = useAppStore((s) => s.shortlistColl);
  const ctxSex = useAppStore((s) => s.ctxSex);
  const actions = appStore.getState();
  const [target, setTarget] = useState<{ listId: string; move: boolean } | null>(null);
  const [pending, setPending] = useState<Pending | null>(null);
  const [pasteOpen, setPasteOpen] = useState(false);
  const [pasted, setPasted] = useState('');
  const [importing, setImporting] = useState(false);
  const [fileBusy, setFileBusy] = useState(false);

  if (!open) return null;
  const active = collection.lists.find((l) => l.id === collection.activeId) ?? collection.lists[0]!;
  const comingSoon = gameFiles ? undefined : t('nav.comingSoon');

  const merge = (source: Shortlist, targetId: string, targetName: string, move: boolean) => {
    const n = source.uids.length;
    actions.mergeShortlist(source.id, targetId, { move });
    setTarget(null);
    onMessage(t('shortlist.manager.merged', { move: String(move), n, name: targetName }));
  };

  const runImport = async () => {
    const lines = pastedLines(pasted);
    if (lines.length === 0 || importing) return;
    setImporting(true);
    try {
      const result = await actions.importShortlist(lines);
      onMessage(
        t('shortlist.manager.imported', {
          n: result.added,
          name: active.name,
          unmatched: result.unmatched.length,
        }),
      );
      setPasted('');
      setPasteOpen(false);
    } finally {
      setImporting(false);
    }
  };

  const runFileImport = async () => {
    setFileBusy(true);
    try {
      const message = await importGameShortlist(
        t,
        { ctxSex, createShortlist: actions.createShortlist, addManyToShortlist: actions.addManyToShortlist },
        translate,
      );
      if (message) onMessage(message);
    } finally {
      setFileBusy(false);
    }
  };

  const runFileExport = async (list: Shortlist) => {
    setFileBusy(true);
    try {
      const message = await exportGameShortlist(t, list, exportKind, translate);
      if (message) onMessage(message);
    } finally {
      setFileBusy(false);
    }
  };

  const onPromptSubmit = (name: string) => {
    const current = pending;
    setPending(null);
    if (!current) return;
    if (current.kind === 'rename') actions.renameShortlist(current.list.id, name);
    if (current.kind === 'create') actions.createShortlist(name);
    if (current.kind === 'createMerge') {
      const id = actions.createShortlist(name);
      merge(current.source, id, name, current.move);
    }
  };

  const prompt =
    pending?.kind === 'rename'
      ? {
          title: t('shortlist.manager.renameTitle'),
          defaultValue: pending.list.name,
          confirm: t('shortlist.manager.rename'),
        }
      : pending?.kind === 'create'
        ? {
            title: t('shortlist.manager.newShortlistTitle'),
            label: t('shortlist.manager.listName'),
            defaultValue: t('shortlist.manager.newShortlistDefault', { n: collection.lists.length + 1 }),
            confirm: t('shortlist.manager.create'),
          }
        : pending?.kind === 'createMerge'
          ? {
              title: t('shortlist.manager.newListTitle'),
              label: t('shortlist.manager.listName'),
              defaultValue: t('shortlist.manager.newListDefault'),
              confirm: t('shortlist.manager.createMerge', { move: String(pending.move) }),
            }
          : null;

  return (
    <DialogFrame
      title={t('shortlist.manager.title')}
      className="shortlist-manager"
      closeButton
      onClose={onClose}
    >
      <ul className="shortlist-lines">
        {collection.lists.map((list) => {
          const isActive = list.id === active.id;
          const empty = list.uids.length === 0;
          const open = target?.listId === list.id ? target : null;
          const toggleTarget = (move: boolean) =>
            setTarget(open && open.move === move ? null : { listId: list.id, move });
          return (
            <Fragment key={list.id}>
              <li className="shortlist-line" data-list={list.id}>
                <span
                  className={isActive ? 'shortlist-dot active' : 'shortlist-dot'}
                  {...(isActive
                    ? {
                        title: t('shortlist.manager.active'),
                        'aria-label': t('shortlist.manager.active'),
                      }
                    : { 'aria-hidden': true })}
                />
                <span className="shortlist-name">{list.name}</span>
                <span className="shortlist-count">
                  {t('shortlist.manager.count', { n: list.uids.length })}
                </span>
                {isActive ? null : (
                  <button type="button" onClick={() => actions.setActiveShortlist(list.id)}>
                    {t('shortlist.manager.makeActive')}
                  </button>
                )}
                <button type="button" onClick={() => setPending({ kind: 'rename', list })}>
                  {t('shortlist.manager.rename')}
                </button>
                <button type="button" disabled={empty} onClick={() => toggleTarget(false)}>
                  {t('shortlist.manager.copy')}
                </button>
                <button type="button" disabled={empty} onClick={() => toggleTarget(true)}>
                  {t('shortlist.manager.move')}
                </button>
                <button
                  type="button"
                  disabled={!gameFiles || fileBusy || importing || empty}
                  title={comingSoon ?? t('shortlist.manager.exportTip')}
                  onClick={() => void runFileExport(list)}
                >
                  {t('shortlist.manager.exportFmf')}
                </button>
                <button
                  type="button"
                  disabled={empty}
                  title={t('shortlist.manager.clearTip')}
                  onClick={() => setPending({ kind: 'clear', list })}
                >
                  {t('shortlist.manager.clear')}
                </button>
                <button
                  type="button"
                  title={t('shortlist.manager.deleteTip')}
                  onClick={() => setPending({ kind: 'delete', list })}
                >
                  {t('shortlist.manager.delete')}
                </button>
              </li>
              {open ? (
                <li className="shortlist-targets" data-targets={list.id}>
                  <span>
                    {t('shortlist.manager.target', {
                      op: open.move ? 'move' : 'copy',
                      n: list.uids.length,
                    })}
                  </span>
                  {collection.lists
                    .filter((other) => other.id !== list.id)
                    .map((other) => (
                      <button
                        key={other.id}
                        type="button"
                        onClick={() => merge(list, other.id, other.name, open.move)}
                      >
                        {other.name}
                      </button>
                    ))}
                  <button
                    type="button"
                    onClick={() => setPending({ kind: 'createMerge', source: list, move: open.move })}
                  >
                    {t('shortlist.manager.newList')}
                  </button>
                </li>
              ) : null}
            </Fragment>
          );
        })}
      </ul>
      <button type="button" className="shortlist-new" onClick={() => setPending({ kind: 'create' })}>
        {t('shortlist.manager.newList')}
      </button>
      <section className="shortlist-import">
        <h3>{t('shortlist.manager.importHeading')}</h3>
        <button type="button" onClick={() => setPasteOpen((o) => !o)}>
          {t('shortlist.manager.paste')}
        </button>
        <button
          type="button"
          disabled={!gameFiles || fileBusy || importing}
          {...(comingSoon ? { title: comingSoon } : {})}
          onClick={() => void runFileImport()}
        >
          {t('shortlist.manager.importFmf')}
        </button>
        {pasteOpen ? (
          <div className="shortlist-paste">
            <textarea
              value={pasted}
              placeholder={t('shortlist.manager.pastePlaceholder')}
              onChange={(event) => setPasted(event.target.value)}
            />
            <p className="shortlist-note">
              <RichText
                k="shortlist.manager.importNote"
                values={{ name: active.name }}
                components={{ b: <b /> }}
              />
            </p>
            <button
              type="button"
              className="primary"
              disabled={pasted.trim() === '' || importing}
              onClick={() => void runImport()}
            >
              {importing ? t('shortlist.manager.importing') : t('shortlist.manager.import')}
            </button>
          </div>
        ) : null}
      </section>
      {prompt ? (
        <PromptDialog
          open
          title={prompt.title}
          {...('label' in prompt && prompt.label ? { label: prompt.label } : {})}
          defaultValue={prompt.defaultValue}
          confirmLabel={prompt.confirm}
          onSubmit={onPromptSubmit}
          onCancel={() => setPending(null)}
        />
      ) : null}
      <ConfirmDialog
        open={pending?.kind === 'clear' || pending?.kind === 'delete'}
        title={t(
          pending?.kind === 'clear' ? 'shortlist.manager.clearTitle' : 'shortlist.manager.deleteTitle',
        )}
        message={
          pending?.kind === 'clear'
            ? t('shortlist.manager.clearText', { n: pending.list.uids.length, name: pending.list.name })
            : pending?.kind === 'delete'
              ? t('shortlist.manager.deleteText', { name: pending.list.name })
              : ''
        }
        confirmLabel={t(pending?.kind === 'clear' ? 'shortlist.manager.clear' : 'shortlist.manager.delete')}
        tone="danger"
        onConfirm={() => {
          const current = pending;
          setPending(null);
          if (current?.kind === 'clear') actions.clearShortlist(current.list.id);
          if (current?.kind === 'delete') actions.deleteShortlist(current.list.id);
        }}
        onCancel={() => setPending(null)}
      />
    </DialogFrame>
  );
}
