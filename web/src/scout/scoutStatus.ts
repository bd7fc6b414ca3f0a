import { invoke } from '../ipc';

/** Whether Scout mode's knowledge is stored for the open save, and for how many players. */
export interface ScoutKnowledge {
  populated: boolean;
  count: number;
}

const NOT_POPULATED: ScoutKnowledge = { populated: false, count: 0 };

/** Asks `scout_status`; an error or an answer of another shape counts as no knowledge. */
export async function readScoutStatus(): Promise<ScoutKnowledge> {
  try {
    const answer = await invoke<{ populated?: unknown; count?: unknown }>('scout_status');
    if (typeof answer !== 'object' || answer === null) return NOT_POPULATED;
    return {
      populated: answer.populated === true,
      count: typeof answer.count === 'number' && Number.isFinite(answer.count) ? answer.count : 0,
    };
  } catch {
    return NOT_POPULATED;
  }
}
