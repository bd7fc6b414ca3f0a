import { useAppStore, type Lens } from '../store';
import { ClubFinder } from './ClubFinder';
import { ClubPage } from './ClubPage';

/** The Team view: the club finder, or the chosen club. */
export function TeamView({ lens }: { lens: Lens }) {
  const club = useAppStore((s) => s.navTeam);
  const navigate = useAppStore((s) => s.navigate);
  return (
    <>
      {/* The finder stays mounted under a chosen club, so going back finds it as it was. */}
      <div hidden={club !== null}>
        <ClubFinder lens={lens} onOpenClub={(chosen) => navigate({ view: 'team', team: chosen })} />
      </div>
      {club !== null && (
        <ClubPage key={club.id} lens={lens} club={club} onFindAnother={() => navigate({ team: null })} />
      )}
    </>
  );
}
