export { PROVIDER_GROUPS, PROVIDERS, isExperimental, isListed, isOffered, providerDef } from './catalogue';
export type {
  ProviderAvailability,
  ProviderDef,
  ProviderGroup,
  ProviderPricing,
  ProviderProtocol,
  RelayId,
  ToolsFlag,
} from './catalogue';
export { loadModels, modelCompatibility } from './models';
export type { ModelCheck, ModelCompatibility, ModelEntry, ToolSupport } from './models';
