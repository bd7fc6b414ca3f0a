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
