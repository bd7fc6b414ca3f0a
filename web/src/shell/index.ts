export { AppFrame } from './AppFrame';
export { saveLine } from './saveLine';
