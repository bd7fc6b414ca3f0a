import { act } from 'react';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { initI18n } from '../i18n';
import { confirmDialog } from './ConfirmDialog';

beforeAll(async () => {
  await initI18n();
  globalThis.IS_REACT_ACT_ENVIRONMENT = true;
});

function button(text: string): HTMLButtonElement {
  const found = [...document.querySelectorAll('button')].find((b) => b.textContent === text);
  if (!found) throw new Error(`no button "${text}"`);
  return found as HTMLButtonElement;
}

async function ask(answer: 'Reveal' | 'Cancel') {
  const onConfirm = vi.fn();
  const onCancel = vi.fn();
  act(() =>
    confirmDialog({
      title: 'Reveal true attributes?',
      message: 'Sure?',
      confirmLabel: 'Reveal',
      onConfirm,
      onCancel,
    }),
  );
  expect(document.body.textContent).toContain('Reveal true attributes?');
  act(() => button(answer).click());
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
  return { onConfirm, onCancel };
}

describe('confirmDialog', () => {
  it('calls back once on confirm and goes away', async () => {
    const { onConfirm, onCancel } = await ask('Reveal');
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(onCancel).not.toHaveBeenCalled();
    expect(document.body.textContent).not.toContain('Reveal true attributes?');
  });

  it('calls back on cancel', async () => {
    const { onConfirm, onCancel } = await ask('Cancel');
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(onConfirm).not.toHaveBeenCalled();
    expect(document.body.textContent).not.toContain('Reveal true attributes?');
  });
});
