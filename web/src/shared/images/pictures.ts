import logoLarge from './logo-large.png';
import markGreen from './mark-green.png';
import noFace from './noface.svg?url';

/** The face shown for a person whose face picture is missing or fails to load. */
export const NO_FACE_IMAGE: string = noFace;

/** The product mark in the brand's green, 512 by 512. */
export const MARK_GREEN_IMAGE: string = markGreen;

/** The large product logo (the mark beside the word mark), 720 by 188. */
export const LOGO_LARGE_IMAGE: string = logoLarge;
