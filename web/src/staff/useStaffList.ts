import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText, invoke, sendBreadcrumb } from '../ipc';
import type { StaffPage, StaffRow } from './types';

export const STAFF_PAGE_SIZE = 200;

export interface StaffListState {
  rows: StaffRow[];
  total: number | null;
  loading: boolean;
  more: boolean;
  error: string | null;
}

const EMPTY: StaffListState = { rows: [], total: null, loading: false, more: false, error: null };

/**
 * The staff list for a request filter: the first page with its total whenever the filter's text changes, then
 * further pages on `loadMore`. Each request takes a new number and an answer that is no longer the latest is
 * dropped. `reloadKey` carries whatever else should start the list afresh (the save and its last read).
 */
export function useStaffList(request: Record<string, unknown> | null, reloadKey: string) {
  const [state, setState] = useState<StaffListState>(EMPTY);
  const counter = useRef(0);
  const stateRef = useRef(state);
  stateRef.current = state;
  const requestText = request === null ? null : JSON.stringify(request);

  const fail = useCallback((reason: unknown) => {
    const text = errorText(reason);
    sendBreadcrumb('staff.query.failed');
    console.error('[staff-query]', text);
    setState({ rows: [], total: null, loading: false, more: false, error: text });
  }, []);

  useEffect(() => {
    counter.current += 1;
    const ticket = counter.current;
    if (requestText === null) {
      setState(EMPTY);
      return;
    }
    const filter = {
      ...(JSON.parse(requestText) as Record<string, unknown>),
      offset: 0,
      limit: STAFF_PAGE_SIZE,
    };
    setState((s) => ({ ...s, loading: true, error: null }));
    invoke<StaffPage>('db_query_staff_counted', { filter }).then(
      (page) => {
        if (ticket !== counter.current) return;
        const rows = page?.rows ?? [];
        setState({
          rows,
          total: page?.total ?? rows.length,
          loading: false,
          more: rows.length === STAFF_PAGE_SIZE,
          error: null,
        });
      },
      (reason: unknown) => {
        if (ticket === counter.current) fail(reason);
      },
    );
  }, [requestText, reloadKey, fail]);

  const loadMore = useCallback(() => {
    const current = stateRef.current;
    if (requestText === null || current.loading || !current.more) return;
    counter.current += 1;
    const ticket = counter.current;
    const filter = {
      ...(JSON.parse(requestText) as Record<string, unknown>),
      offset: current.rows.length,
      limit: STAFF_PAGE_SIZE,
    };
    setState((s) => ({ ...s, loading: true }));
    invoke<StaffRow[]>('db_query_staff', { filter }).then(
      (rows) => {
        if (ticket !== counter.current) return;
        const page = rows ?? [];
        setState((s) => ({
          ...s,
          rows: [...s.rows, ...page],
          loading: false,
          more: page.length === STAFF_PAGE_SIZE,
        }));
      },
      (reason: unknown) => {
        if (ticket === counter.current) fail(reason);
      },
    );
  }, [requestText, fail]);

  return { ...state, loadMore };
}

/** Within this many pixels of the end, the table asks for the next page. */
export const LOAD_MORE_MARGIN = 600;

export function nearEnd(element: { scrollTop: number; clientHeight: number; scrollHeight: number }): boolean {
  return element.scrollHeight - element.scrollTop - element.clientHeight <= LOAD_MORE_MARGIN;
}
