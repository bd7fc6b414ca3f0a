export { TervaneView } from './TervaneView';
