export { LoadingScreen } from './LoadingScreen';
export type { LoadingScreenProps } from './LoadingScreen';
export {
  FLAVOUR_KEYS,
  LOADING_STEP_KEYS,
  activeStep,
  barPercent,
  countLine,
  elapsedParts,
  flavourIndex,
  gigabytes,
  phaseLabel,
  stepStates,
} from './loadingModel';
export type { CountLine, StepState } from './loadingModel';
