export { checkToolCalling, makeAdapter } from './adapters';
export type { Adapter, AdapterSettings, KnownName, RunInput, RunOutput } from './adapters';
