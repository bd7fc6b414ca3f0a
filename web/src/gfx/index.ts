export { crestElement, faceElement } from './pictures';
