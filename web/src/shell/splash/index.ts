export { PitchBackdrop } from '../../shared/pitchDrawing/PitchBackdrop';
export {
  SPLASH_REASSURANCES,
  SplashScreen,
  type SplashHandover,
  type SplashScreenProps,
} from './SplashScreen';
export { PITCH_PATHS, project } from '../../shared/pitchDrawing/pitch';
