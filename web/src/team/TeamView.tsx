import { useTranslation } from 'react-i18next';
import { useAppStore, type Lens } from '../store';
import { ClubFinder } from './ClubFinder';
import { ClubStaffTab } from './ClubStaffTab';

/** The Team view: the club finder, or the chosen club. */
export function TeamView({ lens }: { lens: Lens }) {
  const { t } = useTranslation();
  const club = useAppStore((s) => s.navTeam);
  const navigate = useAppStore((s) => s.navigate);
  return (
    <>
      {/* The finder stays mounted under a chosen club, so going back finds it as it was. */}
      <div hidden={club !== null}>
        <ClubFinder lens={lens} onOpenClub={(chosen) => navigate({ view: 'team', team: chosen })} />
      </div>
      {club !== null && (
        <div className="club-standin">
          <header>
            <h1>{club.name}</h1>
            <button type="button" onClick={() => navigate({ team: null })}>
              {t('team.find.another')}
            </button>
          </header>
          <ClubStaffTab clubId={club.id} />
        </div>
      )}
    </>
  );
}
