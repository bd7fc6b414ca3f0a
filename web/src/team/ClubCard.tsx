import { useTranslation } from 'react-i18next';
import { formatMoney, formatWage } from '../money/money';
import { Crest } from '../shared/YoursGroup';
import { corporateRungOf, trainingRungOf } from './clubFinder';

/** One club of the finder's lists. */
export interface ClubDirRow {
  id: number;
  name: string;
  league_name: string | null;
  players: number;
  avg_ca: number | null;
  total_value: number | null;
  balance: number | null;
  transfer_budget: number | null;
  wage_budget: number | null;
  max_wage: number | null;
  training_facilities: number | null;
  youth_facilities: number | null;
  corporate_facilities: number | null;
}

/** A club's crest: the two-letter mark until the club logos are read from the user's graphics. */
export function ClubCrestMark({
  id,
  name,
  size = 32,
}: {
  id?: number | null | undefined;
  name: string;
  size?: number;
}) {
  return <Crest id={id} name={name} size={size} />;
}

function sortFigure(row: ClubDirRow, key: string, t: (key: string) => string): string {
  switch (key) {
    case 'balance':
      return formatMoney(row.balance);
    case 'transfer_budget':
      return formatMoney(row.transfer_budget);
    case 'wage_budget':
      return formatWage(row.wage_budget);
    case 'max_wage':
      return formatWage(row.max_wage);
    case 'training_facilities':
    case 'youth_facilities': {
      const level = row[key];
      return level === null ? '—' : t(`team.profile.fac.${trainingRungOf(level)}`);
    }
    case 'corporate_facilities': {
      const rung = corporateRungOf(row.corporate_facilities);
      return rung === null ? '—' : t(`club.corp.${rung}`);
    }
    default:
      return '—';
  }
}

export const SORT_LABEL_KEYS: Readonly<Record<string, string>> = {
  balance: 'team.profile.balance',
  transfer_budget: 'team.profile.transferBudget',
  wage_budget: 'team.profile.wageBudget',
  max_wage: 'team.profile.maxWage',
  training_facilities: 'team.profile.training',
  youth_facilities: 'team.profile.youthFacilities',
  corporate_facilities: 'team.profile.corpFacilities',
};

export interface ClubCardProps {
  row: ClubDirRow;
  yours: boolean;
  showAvg: boolean;
  sortKey: string | null;
  onOpen: (row: ClubDirRow) => void;
}

export function ClubCard({ row, yours, showAvg, sortKey, onOpen }: ClubCardProps) {
  const { t } = useTranslation();
  return (
    <button type="button" className={`club-card${yours ? ' yours' : ''}`} onClick={() => onOpen(row)}>
      <ClubCrestMark id={row.id} name={row.name} />
      <span className="name">
        {row.name}
        {yours && <span className="badge">{t('team.find.yoursBadge')}</span>}
      </span>
      <span className="league">{row.league_name ?? '—'}</span>
      <span className="figures">
        <span>
          {t('common.squad')} {row.players}
        </span>
        {showAvg && (
          <span>
            {t('common.avg')} {row.avg_ca === null ? '—' : Math.round(row.avg_ca)}
          </span>
        )}
        <span>
          {t('common.value')} {formatMoney(row.total_value)}
        </span>
        {sortKey !== null && SORT_LABEL_KEYS[sortKey] !== undefined && (
          <span>
            {t(SORT_LABEL_KEYS[sortKey])} {sortFigure(row, sortKey, t)}
          </span>
        )}
      </span>
    </button>
  );
}
