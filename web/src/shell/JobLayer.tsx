import { AdoptionNotice, AdoptionOffer } from '../saves/Adoption';
import { ManualJobDialog } from '../saves/ManualJobDialog';
import { SetClubDialog } from '../saves/SetClubDialog';
import { scoutFogFlag } from '../scout/lensFog';
import { useAppStore } from '../store';

export type JobDialog = 'club' | 'manualJob';

/** The open job dialog, fed from the store: "Set your club" or the manual-job dialog. */
export function JobDialogs({ open, onClose }: { open: JobDialog | null; onClose: () => void }) {
  const scope = useAppStore((s) => s.scope);
  const roster = useAppStore((s) => s.scope?.roster ?? s.roster);
  const sex = useAppStore((s) => s.ctxSex ?? s.sexScope);
  const scoutFog = useAppStore((s) => scoutFogFlag(s.mode, s.hideAbility));
  const setManagedClub = useAppStore((s) => s.setManagedClub);
  const addManualManager = useAppStore((s) => s.addManualManager);
  const removeManualManager = useAppStore((s) => s.removeManualManager);
  if (open === 'club') {
    return (
      <SetClubDialog
        sex={sex}
        scoutFog={scoutFog}
        managedClubId={scope?.managed_club_id ?? null}
        managedClubName={scope?.managed_club_name ?? null}
        onPick={setManagedClub}
        onClose={onClose}
      />
    );
  }
  if (open === 'manualJob') {
    return (
      <ManualJobDialog
        sex={sex}
        scoutFog={scoutFog}
        roster={roster}
        managedClubName={scope?.managed_club_name ?? null}
        managedNationName={scope?.managed_nation_name ?? null}
        onAdd={addManualManager}
        onRemove={removeManualManager}
        onClose={onClose}
      />
    );
  }
  return null;
}

/** The "Same career?" question and the adoption notice, shown whenever the store asks for them. */
export function AdoptionLayer() {
  const candidates = useAppStore((s) => s.adoptionCandidates);
  const recovered = useAppStore((s) => s.adoptionRecovered);
  const adoptSave = useAppStore((s) => s.adoptSave);
  const declineAdoption = useAppStore((s) => s.declineAdoption);
  const dismiss = useAppStore((s) => s.dismissAdoptionToast);
  return (
    <>
      <AdoptionOffer candidates={candidates} onAdopt={adoptSave} onDecline={declineAdoption} />
      <AdoptionNotice shown={recovered} onDismiss={dismiss} />
    </>
  );
}
