import { Component, type ErrorInfo, type ReactNode } from 'react';
import { i18n } from '../i18n';

// Used when a text has no translation, so the boundary can always explain itself.
const FALLBACK = {
  'error.title': 'This screen hit an error',
  'error.body':
    'The rest of the app is fine — you can go back or copy the technical details to report it. ({message})',
  'error.copyDetails': 'Copy details',
  'error.tryAgain': 'Try again',
} as const;

type BoundaryKey = keyof typeof FALLBACK;

function text(key: BoundaryKey, values: Record<string, string> = {}): string {
  if (i18n.exists(key)) return i18n.t(key, values);
  return FALLBACK[key].replace(/\{(\w+)\}/g, (_, name: string) => values[name] ?? '');
}

/** What "Copy details" puts on the clipboard. */
export function errorDetails(error: Error, componentStack: string): string {
  return `${error.name}: ${error.message}\n${error.stack ?? ''}\n--- component stack ---\n${componentStack.replace(/^\n/, '')}`;
}

interface State {
  error: Error | null;
  componentStack: string;
}

/**
 * Contains a view that fails while drawing, so the title bar, header and dialogs stay usable. The frame keys it
 * by the current place, so moving elsewhere starts afresh.
 */
export class ErrorBoundary extends Component<{ children: ReactNode }, State> {
  override state: State = { error: null, componentStack: '' };

  static getDerivedStateFromError(error: unknown): Partial<State> {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    const componentStack = info.componentStack ?? '';
    this.setState({ componentStack });
    console.error('[boundary]', error, componentStack);
  }

  private copy = () => {
    const { error, componentStack } = this.state;
    if (!error) return;
    try {
      void navigator.clipboard?.writeText(errorDetails(error, componentStack)).catch(() => {});
    } catch {
      // a clipboard that refuses changes nothing
    }
  };

  private retry = () => {
    this.setState({ error: null, componentStack: '' });
  };

  override render(): ReactNode {
    const { error } = this.state;
    if (!error) return this.props.children;
    return (
      <section className="error-boundary" role="alert">
        <h2>{text('error.title')}</h2>
        <p>{text('error.body', { message: error.message })}</p>
        <div className="error-actions">
          <button type="button" onClick={this.copy}>
            {text('error.copyDetails')}
          </button>
          <button type="button" onClick={this.retry}>
            {text('error.tryAgain')}
          </button>
        </div>
      </section>
    );
  }
}
