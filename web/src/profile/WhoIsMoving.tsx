import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { FacePicture } from '../gfx';
import { invoke } from '../ipc';
import { appStore, useAppStore } from '../store';
import {
  moverLists,
  moverRows,
  moverWindow,
  type MoverRow,
  type SquadProgression,
  type SquadRow,
} from './progression';

/** The whole recorded history of the managed squad; asked again whenever the save is read again. */
function useSquadHistory(since: number | null, lastReadAt: number | null) {
  const [state, setState] = useState<{ answer: SquadProgression | null; failed: boolean }>({
    answer: null,
    failed: false,
  });
  useEffect(() => {
    let live = true;
    invoke<SquadProgression | null>('db_query_squad_progression', { since }).then(
      (answer) => live && setState({ answer, failed: false }),
      () => live && setState({ answer: null, failed: true }),
    );
    return () => {
      live = false;
    };
  }, [since, lastReadAt]);
  return state;
}

function MoverButton({ row, abilityShown }: { row: MoverRow; abilityShown: boolean }) {
  const { t } = useTranslation();
  const up = row.delta > 0;
  const meta =
    row.age !== null ? t('analysis.dev.meta', { age: row.age, pos: row.pos ?? '—' }) : (row.pos ?? '');
  const change = abilityShown
    ? up
      ? t('analysis.dev.deltaUp', { n: row.delta })
      : t('analysis.dev.deltaDown', { n: -row.delta })
    : t(up ? 'analysis.dev.dirUp' : 'analysis.dev.dirDown');
  return (
    <button type="button" className="mv" onClick={() => appStore.getState().select(row.uid)}>
      <span className="mv-face">
        <FacePicture uid={row.uid} name={row.name} size={24} />
      </span>
      <span className="mv-n">{row.name}</span>
      <span className="mv-m">{meta}</span>
      <span className={`mv-d ${up ? 'up' : 'dn'}`}>{change}</span>
    </button>
  );
}

/**
 * "Who is moving": the senior squad's biggest ability risers and fallers over every read of the save. The host
 * gives the senior squad's rows; the panel asks for the history itself.
 */
export function WhoIsMoving({ squad }: { squad: readonly SquadRow[] }) {
  const { t } = useTranslation();
  const lastReadAt = useAppStore((s) => s.readStatus?.last_read_at ?? null);
  const abilityShown = useAppStore((s) => s.mode === 'full' && !s.hideAbility);
  const { answer, failed } = useSquadHistory(null, lastReadAt);
  const rows = answer ? moverRows(answer, squad) : [];
  const { up, down } = moverLists(rows);
  const window = moverWindow(rows);
  let body;
  if (failed) body = <p className="empty">{t('analysis.dev.failed')}</p>;
  else if (!answer) body = <p className="empty">{t('analysis.dev.loading')}</p>;
  else if (rows.length === 0) body = <p className="empty">{t('analysis.dev.none')}</p>;
  else
    body = (
      <>
        {up.length > 0 && <div className="lab">{t('analysis.dev.up')}</div>}
        <div className="mvs">
          {up.map((row) => (
            <MoverButton key={row.uid} row={row} abilityShown={abilityShown} />
          ))}
        </div>
        {down.length > 0 && <div className="lab">{t('analysis.dev.down')}</div>}
        <div className="mvs">
          {down.map((row) => (
            <MoverButton key={row.uid} row={row} abilityShown={abilityShown} />
          ))}
        </div>
        {window && (
          <p className="cbnote">
            {window.from === window.to
              ? t('analysis.dev.windowOne', { year: window.from, n: window.n })
              : t('analysis.dev.window', { from: window.from, to: window.to, n: window.n })}
          </p>
        )}
      </>
    );
  return (
    <section className="panel who-is-moving">
      <header className="panel-head">
        <h3>{t('analysis.dev.title')}</h3>
        <span className="sub">{t('analysis.dev.sub')}</span>
      </header>
      {body}
    </section>
  );
}
