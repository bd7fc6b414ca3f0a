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
