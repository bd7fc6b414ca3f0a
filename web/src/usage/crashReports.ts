import { appInfo } from '../shared/appInfo';
import { hasTransport, invoke } from '../ipc';
import { postJson } from '../shared/makerService';
import { getInstallId, isCrashReportsOn, REPORT_TIMEOUT_MS } from './usageStats';

export const CRASH_PATH = '/api/crash';
export const MAX_CRASH_REPORTS = 5;
const MAX_EXCEPTION = 200;
const MAX_MESSAGE = 1000;
const MAX_STACK = 20_000;

// The shell's log levels for the page.
const LOG_WARN = 4;
const LOG_ERROR = 5;

const reportedKeys = new Set<string>();
let reportsMade = 0;
let captureInstalled = false;
let forwardingInstalled = false;
let forwardInFlight = false;
let consoleBefore: { warn: typeof console.warn; error: typeof console.error } | null = null;

function present(text: string | null | undefined, max: number, trim: boolean): string | null {
  if (typeof text !== 'string') return null;
  const cut = (trim ? text.trim() : text).slice(0, max);
  return cut === '' ? null : cut;
}

/**
 * Sends one crash report of an unhandled error; true when a request was made. Off, empty, a repeat of an
 * exception and message already reported in this run, or a sixth report: false, and nothing is sent.
 */
export async function sendCrashReport(
  exception?: string | null,
  message?: string | null,
  stack?: string | null,
): Promise<boolean> {
  if (!isCrashReportsOn()) return false;
  const name = present(exception, MAX_EXCEPTION, true);
  const text = present(message, MAX_MESSAGE, true);
  const trace = present(stack, MAX_STACK, false);
  if (name === null && text === null && trace === null) return false;
  const key = `${name ?? ''}|${text ?? ''}`;
  if (reportedKeys.has(key) || reportsMade >= MAX_CRASH_REPORTS) return false;
  reportedKeys.add(key);
  reportsMade += 1;

  const body: Record<string, unknown> = {};
  const installId = getInstallId();
  if (installId !== null) body.installId = installId;
  if (name !== null) body.exception = name;
  if (text !== null) body.message = text;
  if (trace !== null) body.stack = trace;
  try {
    const info = await appInfo();
    if (info.appVersion !== undefined) body.appVersion = info.appVersion;
    if (info.windowsVersion !== undefined) body.os = info.windowsVersion;
  } catch {
    // the report goes without them
  }
  try {
    await postJson(CRASH_PATH, body, REPORT_TIMEOUT_MS);
  } catch {
    // not retried; it still counts
  }
  return true;
}

function writeLog(level: number, message: string): void {
  try {
    invoke('plugin:log|log', { level, message }).catch(() => {});
  } catch {
    // a log line that cannot be written is dropped
  }
}

/** The error capture's log line: the tag and the message (trailing spaces removed), then the stack. */
export function captureLogLine(tag: string, message: string, stack?: string | null): string {
  const head = `${tag} ${message}`.trimEnd();
  return stack ? `${head}\n${stack}` : head;
}

function errorParts(error: unknown): { name?: string; message?: string; stack?: string } {
  if (typeof error !== 'object' || error === null) return {};
  const record = error as { name?: unknown; message?: unknown; stack?: unknown };
  const parts: { name?: string; message?: string; stack?: string } = {};
  if (typeof record.name === 'string') parts.name = record.name;
  if (typeof record.message === 'string') parts.message = record.message;
  if (typeof record.stack === 'string') parts.stack = record.stack;
  return parts;
}

function onWindowError(event: ErrorEvent): void {
  const error = errorParts(event.error);
  const message = event.message || error.message || '';
  writeLog(LOG_ERROR, captureLogLine('[window-error]', message, error.stack));
  void sendCrashReport(error.name, message, error.stack);
}

function onUnhandledRejection(event: PromiseRejectionEvent): void {
  const reason: unknown = event.reason;
  if (reason instanceof Error) {
    writeLog(LOG_ERROR, captureLogLine('[unhandled-rejection]', reason.message, reason.stack));
    void sendCrashReport(reason.name, reason.message, reason.stack);
    return;
  }
  const text = String(reason).slice(0, MAX_MESSAGE);
  writeLog(LOG_ERROR, captureLogLine('[unhandled-rejection]', text));
  void sendCrashReport('UnhandledRejection', text, null);
}

/** Logs the page's unhandled errors and rejections and reports them when crash reports are on; once per page. */
export function installErrorCapture(): void {
  if (captureInstalled || typeof window === 'undefined') return;
  captureInstalled = true;
  window.addEventListener('error', onWindowError);
  window.addEventListener('unhandledrejection', onUnhandledRejection);
}

/** One console argument as the log shows it. */
export function consoleArgText(arg: unknown): string {
  if (typeof arg === 'string') return arg;
  if (arg instanceof Error) return `${arg.name}: ${arg.message}${arg.stack ? `\n${arg.stack}` : ''}`;
  try {
    const json = JSON.stringify(arg);
    if (json !== undefined) return json;
  } catch {
    // falls back to the plain text form
  }
  return String(arg);
}

function forward(level: number, args: unknown[]): void {
  if (forwardInFlight) return;
  let message: string;
  try {
    message = args.map(consoleArgText).join(' ');
  } catch {
    return;
  }
  forwardInFlight = true;
  let sending: Promise<unknown>;
  try {
    sending = invoke('plugin:log|log', { level, message });
  } catch {
    forwardInFlight = false;
    return;
  }
  void sending.then(
    () => {
      forwardInFlight = false;
    },
    () => {
      forwardInFlight = false;
    },
  );
}

/** Makes console warnings and errors reach the application log too; once per page, inside the desktop shell. */
export function forwardConsoleToLog(): void {
  if (forwardingInstalled || !hasTransport()) return;
  forwardingInstalled = true;
  consoleBefore = { warn: console.warn, error: console.error };
  const warn = console.warn.bind(console);
  const error = console.error.bind(console);
  console.warn = (...args: unknown[]) => {
    warn(...args);
    forward(LOG_WARN, args);
  };
  console.error = (...args: unknown[]) => {
    error(...args);
    forward(LOG_ERROR, args);
  };
}

export function resetCrashReportsForTests(): void {
  reportedKeys.clear();
  reportsMade = 0;
  forwardInFlight = false;
  if (captureInstalled && typeof window !== 'undefined') {
    window.removeEventListener('error', onWindowError);
    window.removeEventListener('unhandledrejection', onUnhandledRejection);
  }
  captureInstalled = false;
  if (consoleBefore) {
    console.warn = consoleBefore.warn;
    console.error = consoleBefore.error;
    consoleBefore = null;
  }
  forwardingInstalled = false;
}
