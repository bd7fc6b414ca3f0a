/**
 * Records one use of a named feature (such as "ai_export" or "compare") for the opt-in usage statistics.
 * The statistics do not exist yet and so are off: nothing is counted.
 */
export function countFeature(_feature: string): void {}
