export {
  AssistantError,
  classifyHttpFailure,
  HttpStatusError,
  RelayError,
  registerConsentCheck,
  relayFetch,
  relayFetchShim,
  relayJson,
  relayWithRetry,
  sseDataEvents,
  toAssistantError,
} from './transport';
export type {
  AssistantErrorCode,
  FetchFunction,
  RelayErrorCode,
  RelayFetchShimOptions,
  RelayJsonOptions,
  RelayProviderId,
  RelayRequest,
} from './transport';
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
export { checkToolCalling, makeAdapter } from './adapters';
export type { Adapter, AdapterSettings, KnownName, RunInput, RunOutput } from './adapters';
export type {
  ActionKind,
  AskOptions,
  CapabilityState,
  EvidenceItem,
  EvidenceKind,
  PlayerRecord,
  PromptCareer,
  RefusalReason,
  RoleFitRecord,
  SeasonRecord,
  SystemPromptInput,
  ToolAction,
  ToolCall,
  ToolContext,
  ToolFreshness,
  ToolPorts,
  ToolRefusal,
  ToolResult,
  ToolSuccess,
  TurnRecord,
  VisibilityTurn,
} from './toolTypes';
export { ASSISTANT_TOOLS, capabilityLookup, lookUpRole, runTool } from './tools';
export type { CapabilityLookupOptions } from './tools';
export { askAssistant, isTurnVisible, MAX_TOOL_CALLS } from './turn';
export { buildSystemPrompt } from './systemPrompt';
