import type { PlanningHostProps } from './planningHost';
import { AdvicePanelPlace, WorkbenchPlace } from './workbench/WorkbenchPlaces';

export type { NationPlanningHost, PlanningHostProps } from './planningHost';

/** The XI workbench ("Formation"); its place on the squad tab. */
export function FormationPlace(props: PlanningHostProps) {
  return <WorkbenchPlace {...props} />;
}

/** The formation advice panel ("Best shape for this squad"); its place on the managed club's squad tab. */
export function AdvicePlace(props: PlanningHostProps) {
  return <AdvicePanelPlace {...props} />;
}
