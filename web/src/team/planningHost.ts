import type { ManagedReach } from '../saves/managedReach';
import type { PlayerAttrs, PlayerListRow } from '../data/playerTypes';
import type { Lens } from '../store';
import type { SideData } from '../planning';

/** What the Nation view adds for its planning tools. */
export interface NationPlanningHost {
  /** The save id itself, under which the workbench's token display stays. */
  saveId: string;
  /** The called-up players: they fill the automatic eleven first and are marked "●". */
  called: ReadonlySet<number>;
}

/** What the club page (or the Nation view) hands the XI workbench and the formation advice panel. */
export interface PlanningHostProps {
  /** The planning scope: the save id on the club page, the nation's scope key in the Nation view. */
  saveId: string | null;
  /** The club on the club page; none in the Nation view. */
  clubId: number | null;
  lens: Lens;
  /** The managed club's page (any group): the workbench stores its settings and offers every tool. */
  editable: boolean;
  /** The shown players (the youth scope merged in, the Scout lens applied). */
  squad: readonly PlayerListRow[];
  /** Their side data as `db_query_player_attrs` answered it, and the same by uid. */
  sideAnswer: readonly PlayerAttrs[];
  side: SideData;
  /** The uids a stored eleven may hold. */
  allowedXi: ReadonlySet<number>;
  /** The managed club's reach figures and the sex context (club page only). */
  reach: ManagedReach | null;
  sex: 0 | 1 | null;
  /** The Nation view's planning: no shadow eleven, considered positions edited under the planning scope. */
  nation?: NationPlanningHost;
}
