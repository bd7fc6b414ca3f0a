import noFace from './noface.svg?url';

/** The face shown for a person whose face picture is missing or fails to load. */
export const NO_FACE_IMAGE: string = noFace;
