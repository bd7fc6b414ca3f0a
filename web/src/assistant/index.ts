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
export {
  defaultProviderSettings,
  mergeProviderSettings,
  parseProviderSettings,
  providerAddress,
  providerModel,
  PROVIDER_SETTINGS_KEY,
  readProviderSettings,
  updateProviderSettings,
} from './providerSettings';
export type { PricePair, ProviderSettings, ProviderSettingsPatch } from './providerSettings';
export {
  assistantStore,
  cleanObjectives,
  createAssistantStore,
  initialAssistantState,
  MAX_OBJECTIVE_LENGTH,
  MAX_OBJECTIVES,
  MAX_TURNS,
  PROBLEM_REPORT_MS,
  resetAssistantStoreForTests,
  useAssistantStore,
} from './store';
export type {
  AssistantActions,
  AssistantDiagnostics,
  AssistantState,
  AssistantStoreState,
  ProblemReport,
  StoredCheck,
} from './store';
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
export { buildToolContext, playerPorts, PORT_LIMIT, toolFreshness } from './toolContext';
export type { CareerView } from './toolContext';
export { compareChip, contextChips, knownNames, playerChip, promptContext } from './contextChips';
export type { ContextChip } from './contextChips';
export { ASSISTANT_TOOLS, capabilityLookup, lookUpRole, runTool } from './tools';
export type { CapabilityLookupOptions } from './tools';
export { askAssistant, isTurnVisible, MAX_TOOL_CALLS } from './turn';
export { buildSystemPrompt } from './systemPrompt';
export { isProviderReady, useAssistantConversation } from './conversation';
export type { AssistantConversation, ConversationOptions, PendingTurn } from './conversation';
export { ProviderCard } from './ProviderCard';
export { ProviderLine } from './ProviderLine';
export { providerDisplayName } from './providerNames';
export { formatUsd } from './dollars';
export type { AssistantNav } from './navigation';
export { AssistantPanel, PANEL_OVERLAY_WIDTH } from './AssistantPanel';
export { AssistantWorkspace } from './AssistantWorkspace';
