import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { positionTerm } from '../i18n';
import { BadgeGroup } from '../shared/PlayerMarks';
import { useAppStore, type Lens } from '../store';
import { bandOfAttr } from './factsTables';
import type { PlayerProfile } from './profileModel';
import type { RadarPoint } from './radar';
import { findSimilarPlayers, type SimilarPlayer } from './similarPlayers';

export interface SimilarPlayersPanelProps {
  profile: Pick<PlayerProfile, 'uid' | 'best_position_short' | 'ca'>;
  radar: readonly RadarPoint[];
  lens: Lens;
  abilityShown: boolean;
  onOpenPlayer: (uid: number) => void;
  onFindMore: () => void;
}

/** "Similar players": the four players within reach whose fingerprint lies closest to his. */
export function SimilarPlayersPanel({
  profile,
  radar,
  lens,
  abilityShown,
  onOpenPlayer,
  onFindMore,
}: SimilarPlayersPanelProps) {
  const { t } = useTranslation();
  const sex = useAppStore((s) => s.ctxSex);
  const reach = useAppStore((s) => s.managedReach);
  const [list, setList] = useState<SimilarPlayer[] | null>(null);
  const { uid, best_position_short: position, ca } = profile;
  const radarKey = radar.map((p) => p.value).join(',');

  useEffect(() => {
    let live = true;
    setList(null);
    void findSimilarPlayers({ uid, best_position_short: position, ca }, radar, {
      lens,
      sex,
      reach,
      abilityShown,
    }).then((found) => {
      if (live) setList(found);
    });
    return () => {
      live = false;
    };
    // The radar is followed through its values, not its identity.
  }, [uid, position, ca, sex, radarKey, reach, lens, abilityShown]);

  if (!list || list.length === 0) return null;
  return (
    <section className="panel similar-panel" data-testid="similar-panel">
      <header className="panel-head">
        <h3>{t('tessary.similar.title')}</h3>
        <span className="sub">{t(reach ? 'tessary.similar.subReach' : 'tessary.similar.sub')}</span>
      </header>
      <div className="similar-list">
        {list.map(({ row }) => {
          const name = row.common_name || `#${row.uid}`;
          const first = (row.positions_short ?? '').split(',')[0]?.trim() || row.best_position_short || '';
          const showCa = abilityShown && typeof row.ca === 'number';
          return (
            <button
              key={row.uid}
              type="button"
              className="similar-row"
              title={t('tessary.similar.open', { name })}
              onClick={() => onOpenPlayer(row.uid)}
            >
              <span className="similar-name">
                {name} <BadgeGroup row={row} />
              </span>
              <span className="similar-pos">{first ? positionTerm(first) : ''}</span>
              <span className="faint">
                {t('tessary.similar.ageClub', { age: row.age, club: row.club_display ?? '' })}
              </span>
              {showCa && <span className={`mono band-${bandOfAttr((row.ca as number) / 10)}`}>{row.ca}</span>}
            </button>
          );
        })}
      </div>
      <button type="button" className="similar-more" onClick={onFindMore}>
        <span aria-hidden>⌕</span> {t('tessary.similar.findMore')}
      </button>
    </section>
  );
}
