import { useRef, useState, type ChangeEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { invoke } from '../ipc';
import { DialogFrame } from '../shared/DialogFrame';
import { useAppStore } from '../store';
import { catalogueRole, ipRolesOfPosition, roleCatalogue } from './catalogue';
import { WEIGHT_GROUPS, type WeightGroup } from './catalogueData';
import {
  EXPORT_FILE_NAMES,
  WEIGHT_POSITIONS,
  exportWeights,
  importWeights,
  positionWeights,
  resetAllWeights,
  resetWeights,
  roleAttributeWeights,
  setWeight,
  type ImportFailure,
  type WeightKind,
} from './weightStore';

export interface WeightEditorProps {
  onClose: () => void;
}

interface EditorTexts {
  title: string;
  selector: string;
  resetOne: string;
  resetAllDone: string;
  saved: string;
  imported: string;
}

// The editors' texts by kind: the role editor's, and the position editor's in the same form.
const TEXTS: Readonly<Record<WeightKind, EditorTexts>> = {
  roles: {
    title: 'weights.roles.title',
    selector: 'weights.roles.selector',
    resetOne: 'weights.roles.resetOne',
    resetAllDone: 'weights.roles.resetAllDone',
    saved: 'weights.roles.saved',
    imported: 'weights.roles.imported',
  },
  positions: {
    title: 'weights.positions.title',
    selector: 'weights.positions.selector',
    resetOne: 'weights.positions.resetOne',
    resetAllDone: 'weights.positions.resetAllDone',
    saved: 'weights.positions.saved',
    imported: 'weights.positions.imported',
  },
};

const GROUP_TEXTS: Readonly<Record<WeightGroup, string>> = {
  Technical: 'weights.group.technical',
  Mental: 'weights.group.mental',
  Physical: 'weights.group.physical',
  Goalkeeping: 'weights.group.goalkeeping',
  'Personality (hidden)': 'weights.group.personality',
};

const IMPORT_FAILURES: Readonly<Record<ImportFailure, string>> = {
  invalidJson: 'weights.import.invalidJson',
  notAnObject: 'weights.import.notAnObject',
  noRoles: 'weights.import.noRoles',
};

function tiersOf(kind: WeightKind, id: string): { key: Set<string>; preferable: Set<string> } {
  const roles = kind === 'roles' ? [catalogueRole(id)] : ipRolesOfPosition(id);
  const key = new Set(roles.flatMap((role) => role.key));
  const preferable = new Set(roles.flatMap((role) => role.preferable).filter((attr) => !key.has(attr)));
  return { key, preferable };
}

function WeightEditor({ kind, onClose }: WeightEditorProps & { kind: WeightKind }) {
  const { t } = useTranslation();
  const texts = TEXTS[kind];
  const recomputeRoleFit = useAppStore((state) => state.recomputeRoleFit);
  const ids = kind === 'roles' ? roleCatalogue().map((role) => role.id) : [...WEIGHT_POSITIONS];
  const [selected, setSelected] = useState(ids[0] ?? '');
  // Raised whenever the stored weights change from outside the inputs, so that they show the new values.
  const [revision, setRevision] = useState(0);
  const [message, setMessage] = useState<string | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);

  const nameOf = (id: string) => (kind === 'roles' ? catalogueRole(id).name : id);
  const currentWeights = () =>
    kind === 'roles' ? roleAttributeWeights(catalogueRole(selected)) : positionWeights(selected);
  const weights = currentWeights();
  const tiers = tiersOf(kind, selected);

  const reset = () => {
    resetWeights(kind, selected);
    setRevision((r) => r + 1);
    setMessage(t('weights.resetDone', { name: nameOf(selected) }));
  };
  const resetAll = () => {
    resetAllWeights(kind);
    setRevision((r) => r + 1);
    setMessage(t(texts.resetAllDone));
  };
  const exportAll = async () => {
    try {
      const path = await invoke<string | null>('save_text_file', {
        defaultName: EXPORT_FILE_NAMES[kind],
        content: exportWeights(kind),
      });
      if (path) setMessage(t(texts.saved, { path }));
    } catch {
      setMessage(t('weights.exportFailed'));
    }
  };
  const importFile = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = '';
    if (!file) return;
    let text: string;
    try {
      text = await file.text();
    } catch {
      setMessage(t('weights.import.failed'));
      return;
    }
    const result = importWeights(kind, text);
    if (!result.ok) {
      setMessage(t(IMPORT_FAILURES[result.failure]));
      return;
    }
    setRevision((r) => r + 1);
    setMessage(t(texts.imported, { n: result.count }));
  };
  const apply = async () => {
    await recomputeRoleFit();
    setMessage(t('weights.applied'));
  };

  return (
    <DialogFrame title={t(texts.title)} className="weight-editor" closeButton onClose={onClose}>
      <p className="weight-editor-subtitle">{t('weights.subtitle')}</p>
      <label className="weight-editor-selector">
        {t(texts.selector)}{' '}
        <select value={selected} onChange={(event) => setSelected(event.target.value)}>
          {kind === 'roles' ? (
            (['IP', 'OOP'] as const).map((phase) => (
              <optgroup
                key={phase}
                label={t(phase === 'IP' ? 'weights.inPossession' : 'weights.outOfPossession')}
              >
                {roleCatalogue(phase).map((role) => (
                  <option key={role.id} value={role.id}>
                    {role.name}
                  </option>
                ))}
              </optgroup>
            ))
          ) : (
            <>
              {ids.map((id) => (
                <option key={id} value={id}>
                  {id}
                </option>
              ))}
            </>
          )}
        </select>
      </label>
      <div className="weight-editor-groups">
        {WEIGHT_GROUPS.map(({ group, keys }) => (
          <fieldset key={group} className="weight-editor-group">
            <legend>{t(GROUP_TEXTS[group])}</legend>
            {keys.map(([key, name]) => {
              const tier = tiers.key.has(key) ? 'key' : tiers.preferable.has(key) ? 'preferable' : undefined;
              return (
                <label
                  key={key}
                  className={tier ? `weight-row weight-${tier}` : 'weight-row'}
                  data-tier={tier}
                >
                  <span>{name}</span>
                  <input
                    key={`${selected}:${revision}`}
                    type="number"
                    min={-100}
                    max={100}
                    step={1}
                    aria-label={name}
                    defaultValue={weights[key] ?? 0}
                    onChange={(event) => {
                      const value = event.target.valueAsNumber;
                      if (Number.isFinite(value)) setWeight(kind, selected, key, value);
                    }}
                    onBlur={(event) => {
                      // Shows the weight as stored: rounded and held to −100..100.
                      event.target.value = String(currentWeights()[key] ?? 0);
                    }}
                  />
                </label>
              );
            })}
          </fieldset>
        ))}
      </div>
      {message && (
        <p className="weight-editor-message" role="status">
          {message}
        </p>
      )}
      <div className="weight-editor-actions">
        <button type="button" onClick={reset}>
          {t(texts.resetOne)}
        </button>
        <button type="button" onClick={resetAll}>
          {t('weights.resetAll')}
        </button>
        <button type="button" onClick={() => void exportAll()}>
          {t('weights.exportAll')}
        </button>
        <button type="button" onClick={() => fileInput.current?.click()}>
          {t('weights.importAll')}
        </button>
        <input
          ref={fileInput}
          type="file"
          accept="application/json,.json"
          hidden
          data-testid="weight-import"
          onChange={(event) => void importFile(event)}
        />
        {kind === 'roles' && (
          <button type="button" className="primary" onClick={() => void apply()}>
            {t('weights.apply')}
          </button>
        )}
      </div>
    </DialogFrame>
  );
}

/** The role-ratings editor: the user's weights per role, which the role fit and the Top Role sort use. */
export function RoleEditor({ onClose }: WeightEditorProps) {
  return <WeightEditor kind="roles" onClose={onClose} />;
}

/** The position-ratings editor: the user's weights per position, which only the position rating uses. */
export function PositionEditor({ onClose }: WeightEditorProps) {
  return <WeightEditor kind="positions" onClose={onClose} />;
}
