import { useTranslation } from 'react-i18next';
import { formatMoney, formatWage } from '../money/money';
import { facilityBars, financeCards, profileHeadLine, type ClubProfile } from './clubPage';
import { formatCount } from '../i18n/format';

const FINANCE_LABELS = {
  balance: 'team.profile.balance',
  transferBudget: 'team.profile.transferBudget',
  revenueShare: 'club.profile.revenueShare',
  wageBudget: 'team.profile.wageBudget',
  maxWage: 'team.profile.maxWage',
  wageBill: 'club.profile.wageBill',
} as const;

const FACILITY_LABELS = {
  training: 'team.profile.training',
  youthFacilities: 'team.profile.youthFacilities',
  youthCoaching: 'club.profile.youthCoaching',
  youthRecruitment: 'club.profile.youthRecruitment',
  youthImportance: 'club.profile.youthImportance',
  clubMorale: 'club.profile.clubMorale',
  corpFacilities: 'team.profile.corpFacilities',
} as const;

/** "Club profile": the stadium line, the finance cards and the facility bars. */
export function ClubProfilePanel({ profile }: { profile: ClubProfile }) {
  const { t, i18n } = useTranslation();
  const grouped = (n: number) => formatCount(n, i18n.language);
  const head = profileHeadLine(profile);
  const cards = financeCards(profile);
  const bars = facilityBars(profile);
  return (
    <section className="panel club-profile" aria-label={t('club.profile.title')}>
      <header className="panel-head">
        <h3>{t('club.profile.title')}</h3>
      </header>
      {head && (
        <p className="club-profile-head">
          {head.stadium && <b>{head.stadium}</b>}
          {head.founded !== null && (
            <span>
              {t('club.profile.founded')} {head.founded}
            </span>
          )}
          {head.seasonTickets !== null && (
            <span>
              {grouped(head.seasonTickets)} {t('club.profile.seasonTickets')}
            </span>
          )}
          {head.capacity !== null && (
            <span>
              {t('club.profile.capacity')} {grouped(head.capacity)}
            </span>
          )}
        </p>
      )}
      <div className="club-finance">
        {cards.length === 0 ? (
          <div className="club-finance-card">
            <small>{t('team.profile.balance')}</small>
            <b>{t('next.state.unavailable')}</b>
          </div>
        ) : (
          cards.map((card) => (
            <div key={card.key} className={`club-finance-card${card.alert ? ' alert' : ''}`}>
              <small>{t(FINANCE_LABELS[card.key])}</small>
              <b>
                {card.key === 'revenueShare'
                  ? `${card.value}%`
                  : card.wage
                    ? formatWage(card.value)
                    : formatMoney(card.value)}
              </b>
            </div>
          ))
        )}
      </div>
      {bars.length > 0 && (
        <ul className="club-facilities">
          {bars.map((bar) => (
            <li key={bar.key} className="club-facility">
              <span className="club-facility-label">{t(FACILITY_LABELS[bar.key])}</span>
              <span className="club-facility-track">
                <span style={{ width: `${bar.width * 100}%`, background: bar.colour }} />
              </span>
              <span className="club-facility-word">
                {t(bar.corporate ? `club.corp.${bar.rung}` : `team.profile.fac.${bar.rung}`)} {bar.value}
              </span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
