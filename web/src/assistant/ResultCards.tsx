import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { formatUpTo, gameTerm, positionTerm } from '../i18n';
import { formatMoney, formatValue } from '../money';
import { isObject } from '../shared/records';
import type { Lens } from '../store';
import type { AssistantNav } from './navigation';
import type { PlayerRecord, RoleFitRecord, ToolRefusal, ToolResult, ToolSuccess } from './toolTypes';
import { refusalTextKey, switchLenses } from './viewModel';

// The cards under an answer, one per tool result: what the tool found, in the user's language and currency.

const num = (value: unknown): number | null =>
  typeof value === 'number' && Number.isFinite(value) ? value : null;
const str = (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null);

function players(value: unknown): PlayerRecord[] {
  if (!Array.isArray(value)) return [];
  return value.filter(
    (entry): entry is PlayerRecord => isObject(entry) && typeof (entry as { id?: unknown }).id === 'number',
  );
}

function roleFit(value: unknown): RoleFitRecord | null {
  return isObject(value) && typeof value.fit === 'string' && typeof value.role === 'string'
    ? (value as RoleFitRecord)
    : null;
}

interface PlayerLineProps {
  player: PlayerRecord;
  fit?: string | null;
  onOpen: (uid: number) => void;
}

/** One player: his name opens him; age, position, club and value under it; the fit when there is one. */
export function PlayerLine({ player, fit, onOpen }: PlayerLineProps) {
  const { t } = useTranslation();
  const facts: string[] = [];
  if (player.age !== null && player.age !== undefined) facts.push(String(player.age));
  if (player.position) facts.push(positionTerm(player.position));
  facts.push(player.club ?? t('assistant.card.freeAgent'));
  if (player.value !== null && player.value !== undefined) facts.push(formatValue(player.value));
  return (
    <div className="assistant-player" data-player={player.id}>
      <button type="button" className="link-button" onClick={() => onOpen(player.id)}>
        {player.name}
      </button>
      <span className="assistant-player-facts">{facts.join(' · ')}</span>
      {fit ? <span className="mono assistant-fit">{fit}</span> : null}
      {player.knowledge === 'scouted' ? <span className="pill">{t('assistant.card.scouted')}</span> : null}
    </div>
  );
}

function PlayerLines({
  list,
  nav,
  fit,
}: {
  list: PlayerRecord[];
  nav: AssistantNav;
  fit?: (p: PlayerRecord) => string | null;
}) {
  return (
    <div className="assistant-players">
      {list.map((player) => (
        <PlayerLine key={player.id} player={player} fit={fit?.(player) ?? null} onOpen={nav.openPlayer} />
      ))}
    </div>
  );
}

function Value({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="assistant-value">
      <span className="assistant-value-label">{label}</span>
      <span className="assistant-value-figure">{children}</span>
    </div>
  );
}

interface DepthRow {
  position: string;
  cover: number;
  natural: number;
  target: number;
}

function depthRows(value: unknown): DepthRow[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((row) => {
    if (!isObject(row) || typeof row.position !== 'string') return [];
    return [
      {
        position: row.position,
        cover: num(row.cover) ?? 0,
        natural: num(row.natural) ?? 0,
        target: num(row.target) ?? 0,
      },
    ];
  });
}

function SquadCard({ data, nav }: { data: Record<string, unknown>; nav: AssistantNav }) {
  const { t } = useTranslation();
  const age = isObject(data.age) ? data.age : {};
  const average = num(age.average);
  const wages = num(data.weekly_wage_bill);
  const priority = str(data.priority_need);
  const below = depthRows(data.depth).filter((row) => row.cover < row.target || row.natural < row.target);
  const expiring = players(data.contracts_expiring_6m);
  return (
    <>
      <div className="assistant-values">
        <Value label={t('assistant.card.seniorPlayers')}>{num(data.senior_players) ?? 0}</Value>
        <Value label={t('assistant.card.averageAge')}>
          {average === null ? '—' : formatUpTo(average, 1)}
        </Value>
        <Value label={t('assistant.card.under21')}>{num(age.under_21) ?? 0}</Value>
        <Value label={t('assistant.card.over30')}>{num(age.over_30) ?? 0}</Value>
        {wages !== null && <Value label={t('assistant.card.weeklyWages')}>{formatMoney(wages)}</Value>}
      </div>
      <p className="assistant-card-line">
        {priority
          ? t('assistant.card.priority', { pos: positionTerm(priority) })
          : t('assistant.card.noPriority')}
      </p>
      {below.length > 0 && (
        <table className="assistant-depth">
          <caption>{t('assistant.card.belowTarget')}</caption>
          <thead>
            <tr>
              <th scope="col">{t('assistant.card.colPosition')}</th>
              <th scope="col">{t('assistant.card.colPlayers')}</th>
              <th scope="col">{t('assistant.card.colNatural')}</th>
              <th scope="col">{t('assistant.card.colTarget')}</th>
            </tr>
          </thead>
          <tbody>
            {below.map((row) => (
              <tr key={row.position}>
                <td>{positionTerm(row.position)}</td>
                <td className="tabular">{row.cover}</td>
                <td className="tabular">{row.natural}</td>
                <td className="tabular">{row.target}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {expiring.length > 0 && (
        <>
          <p className="assistant-card-line">{t('assistant.card.expiring')}</p>
          <PlayerLines list={expiring} nav={nav} />
        </>
      )}
    </>
  );
}

function RecruitCard({ data, nav }: { data: Record<string, unknown>; nav: AssistantNav }) {
  const { t } = useTranslation();
  const candidates = players(data.candidates);
  const role = gameTerm(str(data.role) ?? '');
  return (
    <>
      <p className="assistant-card-line">
        {t('assistant.card.recruitHead', { role, searched: num(data.searched) ?? 0 })}
      </p>
      {candidates.length === 0 ? (
        <p className="note">{t('assistant.card.recruitNone')}</p>
      ) : (
        <ol className="assistant-candidates">
          {candidates.map((player) => (
            <li key={player.id}>
              <PlayerLine
                player={player}
                fit={roleFit(player.role_fit)?.fit ?? null}
                onOpen={nav.openPlayer}
              />
            </li>
          ))}
        </ol>
      )}
    </>
  );
}

/** The role's key attributes as label and value pairs, in the role's order. */
function keyAttributes(value: unknown): Array<[string, string]> {
  if (!isObject(value)) return [];
  return Object.entries(value).flatMap(([label, figure]) =>
    typeof figure === 'number' || typeof figure === 'string'
      ? [[label, String(figure)] as [string, string]]
      : [],
  );
}

function SuitabilityCard({ data }: { data: Record<string, unknown> }) {
  const { t } = useTranslation();
  const player = isObject(data.player) ? (data.player as PlayerRecord) : null;
  const name = player?.name ?? '';
  const role = gameTerm(str(data.role) ?? '');
  const fit = roleFit(data.fit);
  if (!fit) return <p className="assistant-card-line">{t('assistant.card.suitCannot', { name, role })}</p>;
  const attributes = keyAttributes(data.key_attributes);
  return (
    <>
      <p className="assistant-card-line">{t('assistant.card.suitFit', { name, role, fit: fit.fit })}</p>
      {attributes.length > 0 && (
        <div className="assistant-values">
          {attributes.map(([label, figure]) => (
            <Value key={label} label={gameTerm(label)}>
              {figure}
            </Value>
          ))}
        </div>
      )}
    </>
  );
}

function OverviewCard({ data }: { data: Record<string, unknown> }) {
  const { t } = useTranslation();
  const states = isObject(data.capabilities) ? Object.values(data.capabilities) : [];
  const unavailable = states.filter((state) => state === 'unavailable').length;
  return (
    <>
      <p className="assistant-card-line">
        {t('assistant.card.overviewPlayers', { count: num(data.squad_size) ?? 0 })}
      </p>
      {unavailable > 0 && (
        <p className="note">{t('assistant.card.overviewUnavailable', { count: unavailable })}</p>
      )}
    </>
  );
}

function SuccessCard({ result, nav }: { result: ToolSuccess; nav: AssistantNav }) {
  const data = isObject(result.data) ? result.data : {};
  switch (result.tool) {
    case 'squad_assessment':
      return <SquadCard data={data} nav={nav} />;
    case 'recruit_search':
      return <RecruitCard data={data} nav={nav} />;
    case 'compare_players':
      return (
        <PlayerLines
          list={players(data.players)}
          nav={nav}
          fit={(player) => {
            const top = roleFit(player.top_role);
            return top ? `${gameTerm(top.role)} ${top.fit}` : null;
          }}
        />
      );
    case 'role_suitability':
      return <SuitabilityCard data={data} />;
    case 'find_player':
      return <PlayerLines list={players(data.players)} nav={nav} />;
    case 'career_overview':
      return <OverviewCard data={data} />;
    default:
      return null;
  }
}

function RefusalCard({ result, lens, nav }: { result: ToolRefusal; lens: Lens; nav: AssistantNav }) {
  const { t } = useTranslation();
  const modeName = (mode: Lens) => t(`mode.${mode}`);
  const notInMode = result.reason === 'not_in_mode';
  return (
    <>
      <p className="assistant-card-line">
        {t(refusalTextKey(result.reason), { full: modeName('full'), scout: modeName('scout') })}
      </p>
      {notInMode && (
        <div className="assistant-actions">
          {switchLenses(lens).map((mode) => (
            <button key={mode} type="button" className="btn btn-sm" onClick={() => nav.requestMode(mode)}>
              {t('assistant.turn.switchTo', { mode: modeName(mode) })}
            </button>
          ))}
        </div>
      )}
    </>
  );
}

/** The card of one tool result: what it found, or why it looked nothing up. */
export function ResultCard({ result, lens, nav }: { result: ToolResult; lens: Lens; nav: AssistantNav }) {
  return (
    <section className="assistant-card" data-tool={result.tool} data-ok={result.ok ? 'true' : 'false'}>
      {result.ok ? (
        <SuccessCard result={result} nav={nav} />
      ) : (
        <RefusalCard result={result} lens={lens} nav={nav} />
      )}
    </section>
  );
}
