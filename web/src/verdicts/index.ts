export { interestClassColour, interestClassText, interestVerdictOf } from './interest';
export type { InterestClass, InterestRow, InterestVerdict } from './interest';
