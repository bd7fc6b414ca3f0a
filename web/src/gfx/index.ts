export {
  FacePicture,
  LogoImage,
  initialsOf,
  useFacesEnabled,
  type FacePictureProps,
  type LogoImageProps,
} from './pictures';
export * from './sources';
