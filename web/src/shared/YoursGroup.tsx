import { Settings, UserPlus } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { LogoImage } from '../gfx';
import { NationFlag } from './images';

/** What the header knows of the user's own club and nation. */
export interface YoursScope {
  clubId: number | null;
  clubName: string | null;
  nationId: number | null;
  nationName: string | null;
}

export interface YoursGroupProps {
  scope: YoursScope | null;
  clubActive: boolean;
  nationActive: boolean;
  /** Absent while the club's page cannot be opened: the chip then shows as pending. */
  onYourClub?: (() => void) | undefined;
  onYourNation?: (() => void) | undefined;
  onPickClub?: (() => void) | undefined;
  onManualJob?: (() => void) | undefined;
  /** Whether the roster still lacks the kind of job the manual-job dialog would add. */
  manualJobOffered: boolean;
  next: boolean;
}

/** A nation's name as the header shows it: without a leading "the ", whatever its case. */
export function nationDisplayName(name: string): string {
  return name.replace(/^the /i, '');
}

/** The first two letters of a club's name, standing in for its crest. */
export function crestInitials(name: string): string {
  return [...name.trim()].slice(0, 2).join('').toUpperCase();
}

/** A club id without a name still shows: as the pending chip that leads to the club picker. */
export function showsYours(scope: YoursScope | null): boolean {
  if (!scope) return false;
  return Boolean(scope.clubName || scope.nationName) || scope.clubId !== null;
}

type ChipState = 'viewing' | 'none' | 'soon';

function chipState(active: boolean, open: (() => void) | undefined): ChipState {
  if (!open) return 'soon';
  return active ? 'viewing' : 'none';
}

/** A club's logo, or the first two letters of its name in a badge. */
export function Crest({ id, name, size }: { id?: number | null | undefined; name: string; size: number }) {
  return (
    <span className="crest-mark" data-identity-mark="" aria-hidden="true">
      <LogoImage kind="club" id={id} size={size} className="club-crest">
        {crestInitials(name)}
      </LogoImage>
    </span>
  );
}

/** The user's own club and nation, as chips (classic) or as crest and flag buttons ("next"). */
export function YoursGroup(props: YoursGroupProps) {
  const { t } = useTranslation();
  const { scope, next } = props;
  if (!scope || !showsYours(scope)) return null;

  const clubState = chipState(props.clubActive, props.onYourClub);
  const nationState = chipState(props.nationActive, props.onYourNation);
  const pending = scope.clubId !== null && !scope.clubName;
  const nationName = scope.nationName ? nationDisplayName(scope.nationName) : null;
  const pickClub = props.onPickClub;
  const comingSoon = t('nav.comingSoon');

  const pendingChip = pending && (
    <button
      type="button"
      className="yours-chip pending"
      data-identity-chip=""
      data-yours="pending"
      title={pickClub ? t('nav.clubUnresolvedTitle') : comingSoon}
      disabled={!pickClub}
      onClick={pickClub}
    >
      <span data-identity-name="">{t('nav.clubNumber', { id: scope.clubId })}</span>
    </button>
  );

  const clubChip = scope.clubName && (
    <button
      type="button"
      className={['yours-chip', 'club', clubState === 'soon' ? 'pending' : ''].filter(Boolean).join(' ')}
      data-identity-chip=""
      data-yours="club"
      aria-pressed={props.clubActive}
      aria-label={t('nav.yourClubTitle', {
        name: scope.clubName,
        state: clubState === 'viewing' ? 'viewing' : 'none',
      })}
      title={t('nav.yourClubTitle', { name: scope.clubName, state: clubState })}
      disabled={!props.onYourClub}
      onClick={props.onYourClub}
    >
      <Crest id={scope.clubId} name={scope.clubName} size={next ? 20 : 16} />
      {!next && <span data-identity-name="">{scope.clubName}</span>}
    </button>
  );

  const nationChip = nationName && (
    <button
      type="button"
      className={['yours-chip', 'nation', nationState === 'soon' ? 'pending' : ''].filter(Boolean).join(' ')}
      data-identity-chip=""
      data-yours="nation"
      aria-pressed={props.nationActive}
      aria-label={t('nav.yourNationTitle', {
        name: nationName,
        state: nationState === 'viewing' ? 'viewing' : 'none',
      })}
      title={t('nav.yourNationTitle', { name: nationName, state: nationState })}
      disabled={!props.onYourNation}
      onClick={props.onYourNation}
    >
      <span className="yours-flag" data-identity-mark="" aria-hidden="true">
        <NationFlag nationId={scope.nationId} nation={nationName} size={next ? 18 : 15} />
      </span>
      {!next && <span data-identity-name="">{nationName}</span>}
    </button>
  );

  if (next) {
    return (
      <div className="header-yours next" role="group" aria-label={t('nav.yoursTitle')} data-header-yours="">
        {pendingChip}
        {clubChip}
        {nationChip}
      </div>
    );
  }

  return (
    <div className="header-yours classic" role="group" title={t('nav.yoursTitle')} data-header-yours="">
      <span className="yours-caption">{t('nav.yours')}</span>
      {pendingChip}
      {clubChip}
      {nationChip}
      <button
        type="button"
        className="yours-pick"
        aria-label={t('nav.pickClubAria')}
        title={pickClub ? t('nav.pickClubTitle') : comingSoon}
        disabled={!pickClub}
        onClick={pickClub}
      >
        <Settings size={14} aria-hidden="true" />
      </button>
      {props.manualJobOffered && (
        <button
          type="button"
          className="yours-manual"
          aria-label={t('nav.manualJobAria')}
          title={props.onManualJob ? t('nav.manualJobTitle') : comingSoon}
          disabled={!props.onManualJob}
          onClick={props.onManualJob}
        >
          <UserPlus size={14} aria-hidden="true" />
        </button>
      )}
    </div>
  );
}
