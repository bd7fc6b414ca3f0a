import type { ReadStatus } from '../saves/types';

// A read status of a save read once by the native reader, with the given fields changed.
export function readStatus(overrides: Partial<ReadStatus> = {}): ReadStatus {
  return {
    save_id: 'fm27_career',
    last_read_at: 1,
    native_count: 500,
    plugin_count: null,
    reader_version: '1.16.0',
    plugin_version: null,
    last_log_at: null,
    last_log_source: null,
    game_date_packed: 2026 * 131_072 + 217 * 256,
    last_fast_read_at: null,
    fast_reload_available: false,
    prev_read_at: null,
    prev_game_date_packed: null,
    ...overrides,
  };
}
