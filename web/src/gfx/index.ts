export { FacePicture, LogoImage, initialsOf, type FacePictureProps, type LogoImageProps } from './pictures';
export { crestElement, faceElement } from './legacyPictures';
export * from './sources';
