import { installRatingEngine, type RatingEngine } from '../data/engineGlue';
import { ATTRIBUTE_NAMES, playerTypeOf, roleSummary, type RoleSummary } from '../roles';
import { bestPositionRoleWeights, computedFog, foggedSummary, type FogMap, type RoleWeightMap } from './fog';
import { VISIBLE_ATTRIBUTES } from '../data/visibleAttributes';

/** The page's rating engine: the role model for the summaries and the Scout fog for the knowledge. */
export const scoutRatingEngine: RatingEngine<RoleSummary, FogMap, RoleWeightMap | undefined> = {
  RATED_ATTRIBUTE_KEYS: VISIBLE_ATTRIBUTES,
  ATTRIBUTE_LABELS: ATTRIBUTE_NAMES,
  playerTypeOf,
  summarisePlayer: (player) => roleSummary(player),
  knowledgeModel: (input) =>
    computedFog({
      uid: input.uid,
      is_ours: input.isOurs,
      nativeKnowledgeTier: input.nativeKnowledgeTier,
      scoutPercentile: input.scoutPercentile,
      reputation_world: input.worldReputation,
      roleWeights: input.roleWeights,
      attributes: Object.entries(input.attributes).map(([attr_key, true_value]) => ({
        attr_key,
        true_value,
      })),
    }),
  roleWeightsFromPositions: bestPositionRoleWeights,
  foggedSummary,
};

/** Installs the page's rating engine, so list rows carry role fits and their fog. */
export function installScoutRatingEngine(): void {
  installRatingEngine(scoutRatingEngine);
}
