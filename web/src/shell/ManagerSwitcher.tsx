import { ChevronDown } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { ManagerEntry } from '../saves/types';
import { NationFlag } from '../shared/images';
import { Crest } from '../shared/YoursGroup';

/** A job that names a nation is a national-team job. */
export function isNationJob(entry: ManagerEntry): boolean {
  return entry.nation_id !== null;
}

/**
 * The job the save is seen through: the entry for the managed club (or, without one, the managed nation) of
 * the matching kind; the first entry when none matches.
 */
export function activeJob(
  roster: readonly ManagerEntry[],
  managedClubId: number | null,
  managedNationId: number | null,
): ManagerEntry | undefined {
  const nationJob = managedClubId === null && managedNationId !== null;
  const id = managedClubId ?? managedNationId;
  return roster.find((entry) => entry.entity_id === id && isNationJob(entry) === nationJob) ?? roster[0];
}

export interface ManagerSwitcherProps {
  roster: readonly ManagerEntry[];
  managedClubId: number | null;
  managedNationId: number | null;
  /** Absent while switching is not available: the button is then disabled. */
  onSwitch?: ((entityId: number, isNation: boolean) => void) | undefined;
}

function jobName(entry: ManagerEntry): string {
  return entry.club_name ?? entry.nation_name ?? '';
}

/** The user's jobs in this save, shown only when there is more than one. */
export function ManagerSwitcher({ roster, managedClubId, managedNationId, onSwitch }: ManagerSwitcherProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const active = activeJob(roster, managedClubId, managedNationId);
  if (roster.length <= 1 || !active) return null;

  return (
    <div className="manager-switcher">
      <button
        type="button"
        className="manager-switcher-button"
        aria-label={t('manager.switchTitle')}
        title={onSwitch ? t('manager.switchTitle') : t('nav.comingSoon')}
        aria-haspopup="menu"
        aria-expanded={open}
        disabled={!onSwitch}
        onClick={() => setOpen((was) => !was)}
      >
        {isNationJob(active) ? (
          <NationFlag nationId={active.nation_id} nation={active.nation_name} size={15} />
        ) : (
          <Crest id={active.club_id} name={jobName(active)} size={16} />
        )}
        <span className="manager-switcher-name">{jobName(active)}</span>
        <span className="manager-switcher-count">{t('common.number', { n: roster.length })}</span>
        <ChevronDown size={14} aria-hidden="true" />
      </button>
      {open && onSwitch && (
        <div role="menu" className="header-menu-list">
          {roster.map((entry) => {
            const current = entry === active;
            return (
              <button
                key={`${entry.entity_id}-${isNationJob(entry) ? 'n' : 'c'}`}
                type="button"
                role="menuitem"
                className={current ? 'menu-item active' : 'menu-item'}
                onClick={() => {
                  setOpen(false);
                  if (!current) onSwitch(entry.entity_id, isNationJob(entry));
                }}
              >
                <strong>{jobName(entry)}</strong>
                {current && <span className="manager-active-tag">{t('manager.active')}</span>}
              </button>
            );
          })}
        </div>
      )}
    </div>
  );
}
