export { AppLogo, AppMark, WordMark, type AppMarkProps, type WordMarkProps } from './AppMark';
export { BRAND, BRAND_GREEN } from './brand';
export { FLAG_IMAGES, flagImage } from './flagImages';
export {
  NATION_ID_FLAGS,
  NATION_NAME_FLAGS,
  chooseFlagCode,
  flagCodeForName,
  flagCodeForNationId,
  foldNationName,
  stripLeadingThe,
  type FlagChoice,
} from './flags';
export { NO_FLAG_GLYPH, NationFlag, type NationFlagProps } from './NationFlag';
export { NO_FACE_IMAGE } from './pictures';
