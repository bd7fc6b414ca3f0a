import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { send, startBackend, type Backend } from './backend';

let backend: Backend;

beforeAll(async () => {
  backend = await startBackend();
});

afterAll(async () => {
  await backend?.stop();
});

const breadcrumb = JSON.stringify({ tag: 'e2e.protocol' });

describe('browser-mode gatekeeping', () => {
  it.each([
    { name: 'a call without a token', path: '/ipc/diag_breadcrumb', headers: () => ({}) },
    {
      name: 'a call with a wrong token',
      path: '/ipc/diag_breadcrumb',
      headers: () => ({ Authorization: `Bearer ${'0'.repeat(31)}1` }),
    },
    {
      name: 'a call with the token not as a bearer',
      path: '/ipc/diag_breadcrumb',
      headers: () => ({ Authorization: backend.token }),
    },
  ])('refuses $name with 401', async ({ path, headers }) => {
    const answer = await send(
      backend,
      'POST',
      path,
      { 'Content-Type': 'application/json', ...headers() },
      breadcrumb,
    );
    expect(answer.status).toBe(401);
  });

  it.each([
    { name: 'without a token', query: '' },
    { name: 'with a wrong token', query: `?token=${'f'.repeat(32)}` },
  ])('refuses the event stream $name with 401', async ({ query }) => {
    const answer = await send(backend, 'GET', `/events${query}`);
    expect(answer.status).toBe(401);
  });

  it.each([
    { name: 'an Origin of another site', headers: { Origin: 'http://evil.example' } },
    { name: 'a Host of another name', headers: { Host: 'evil.example' } },
  ])('refuses $name with 403, even with the right token', async ({ headers }) => {
    const answer = await send(
      backend,
      'POST',
      '/ipc/diag_breadcrumb',
      { Authorization: `Bearer ${backend.token}`, 'Content-Type': 'application/json', ...headers },
      breadcrumb,
    );
    expect(answer.status).toBe(403);
  });
});

describe('browser-mode commands', () => {
  const call = (command: string, body: unknown) =>
    send(
      backend,
      'POST',
      `/ipc/${command}`,
      { Authorization: `Bearer ${backend.token}`, 'Content-Type': 'application/json' },
      JSON.stringify(body),
    );

  it('answers a command with its JSON result', async () => {
    const answer = await call('diag_breadcrumb', { tag: 'e2e.protocol', seq: 1 });
    expect(answer.status).toBe(200);
    expect(JSON.parse(answer.body)).toBeNull();
  });

  it('answers an unknown command with 404 and its error text', async () => {
    const answer = await call('no_such_command', {});
    expect(answer.status).toBe(404);
    expect(JSON.parse(answer.body)).toBe('Command no_such_command not found');
  });

  it('answers a missing required argument with 400 and the dispatcher text', async () => {
    const answer = await call('diag_breadcrumb', {});
    expect(answer.status).toBe(400);
    expect(JSON.parse(answer.body)).toBe(
      'invalid args `tag` for command `diag_breadcrumb`: command diag_breadcrumb missing required key tag',
    );
  });
});
