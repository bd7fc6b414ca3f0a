import { useCallback, useEffect, useMemo, useRef, useState, type DragEvent, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { FacePicture } from '../../gfx';
import { PITCH_POSITION_ORDER, gameTerm } from '../../i18n';
import { invoke } from '../../ipc';
import { abilityBand, bandColour } from '../../money/bands';
import type { PlayerAttrs, PlayerListRow } from '../../data/playerTypes';
import { useCompatTranslate } from '../../compat';
import { catalogueRole, roleIdByName } from '../../roles';
import { cellRoles } from '../../roles/planningServices';
import { isFullyKnown } from '../../shared/players';
import {
  COARSE_LABELS,
  COARSE_POSITIONS,
  PITCH_CELLS,
  PITCH_CELL_NAMES,
  type CoarsePosition,
  type PitchCell,
} from '../../shared/pitch';
import { basePlayerFilter } from '../../shared/filters';
import { useAppStore, type Lens } from '../../store';
import { importTacticFile } from '../../tactics';
import { autoXi, type AutoXiContext } from '../../planning/autoXi';
import {
  familiarityAtCell,
  familiarityFactor,
  familiarityLevel,
  sideDataFrom,
  type ConsideredPositions,
  type FamiliarityLevel,
  type SideData,
} from '../../planning/familiarity';
import { exactRoleFitOf, type Phase, type RoleFitOf } from '../../planning/fits';
import { CUSTOM_FORMATION, DEFAULT_FORMATION, FORMATIONS, formationKey } from '../../planning/formations';
import {
  readRoleOverrides,
  readStoredXi,
  writeCustomShape,
  writeFormationNames,
  writeFormationPhase,
  writePresets,
  writeRoleOverrides,
  writeStoredXi,
  type FormationPhase,
  type RoleOverride,
} from '../../planning/storage';
import type { FormationAdvice } from '../../planning/advice';
import {
  chosenName,
  initialFormationState,
  movedShape,
  namesAfterMove,
  presetLabelNeedsSaved,
  resolvedOf,
  type FormationState,
} from './formationState';
import {
  benchIn,
  benchOf,
  benchOut,
  matchesSearch,
  orderCandidates,
  planImport,
  presetNameAllowed,
  pushUndo,
  readTokenView,
  roleAbbreviation,
  shownTokenView,
  swapSlots,
  validOverrides,
  withPreset,
  writeTokenView,
  type ImportPlan,
  type TokenView,
  type Xi,
} from './xiState';

// The XI workbench: the formation in and out of possession, the eleven on a pitch, roles per slot, presets and,
// on the managed club's page, a shadow eleven of possible signings.

export interface XiWorkbenchProps {
  /** The shown squad, in squad order. */
  squad: readonly PlayerListRow[];
  lens: Lens;
  /** Attributes and familiarities of the squad (and of trialists once read). */
  side: SideData;
  editable: boolean;
  /** The planning scope: the save id on the club page, the Nation view's key there. */
  scope: string;
  /** The save id, under which the token display is kept. */
  saveId: string;
  /** Players who fill the automatic eleven first (the Nation view's call-up). */
  preferred?: ReadonlySet<number>;
  /** The uids a stored eleven may hold. */
  allowed: ReadonlySet<number>;
  /** Players outside the squad by which stored uids are shown. */
  extraPlayers?: readonly PlayerListRow[];
  /** Players marked "●" (the Nation view's call-up). */
  mark?: ReadonlySet<number>;
  considered?: ConsideredPositions;
  /** The scope under which considered positions are edited (Nation view only). */
  consideredScope?: string | null;
  onConsidered?: (uid: number, position: CoarsePosition | null) => void;
  manualRank?: ReadonlyMap<number, number>;
  /** The shadow eleven's trialists: shortlisted and target players outside the squad (club page, editable). */
  trialistSource?: TrialistSource | null;
  advice?: FormationAdvice | null;
  /** In the Scout lens, the range of a role fit a player's scouted attributes allow; null for a player known exactly. */
  fitRangeOf?: (uid: number, roleId: string) => { lo: number; hi: number } | null;
  /** Role fits as the lens may use them (the Scout lens's lower bounds); exact fits without it. */
  fitOf?: RoleFitOf;
  /** Tells the host which formation the workbench shows. */
  onFormation?: (cells: { ip: PitchCell[]; oop: PitchCell[]; phase: FormationPhase; key: string }) => void;
  onOpenPlayer?: (uid: number) => void;
}

export interface Trialist {
  row: PlayerListRow;
  tag: 'shortlist' | 'target';
}

export interface TrialistSource {
  /** The pool; null while it loads. */
  load: () => Promise<Trialist[]>;
  /** Changes when the pool should be read again. */
  key: string;
}

const PHASES: Record<FormationPhase, Phase> = { ip: 'IP', oop: 'OOP' };

type ReadyImport = Extract<ImportPlan, { ok: true }>;
const TOKEN_VIEWS: readonly TokenView[] = ['ca', 'face', 'pos', 'role', 'fit'];

const nameOf = (row: PlayerListRow | undefined) => (row ? row.common_name || `#${row.uid}` : '');

function useWide(width = 1080) {
  const query = `(min-width: ${width}px)`;
  const [wide, setWide] = useState(
    () => typeof window.matchMedia === 'function' && window.matchMedia(query).matches,
  );
  useEffect(() => {
    if (typeof window.matchMedia !== 'function') return;
    const list = window.matchMedia(query);
    const on = () => setWide(list.matches);
    list.addEventListener?.('change', on);
    return () => list.removeEventListener?.('change', on);
  }, [query]);
  return wide;
}

/** A fit read as one number, or as the range the Scout lens allows. */
interface FitText {
  pct: number | null;
  text: string;
}

export function XiWorkbench(props: XiWorkbenchProps) {
  const { t, i18n } = useTranslation();
  const { squad, lens, editable, scope, saveId } = props;
  const hideAbility = useAppStore((s) => s.hideAbility);
  const abilityShown = lens === 'full' && !hideAbility;
  const wide = useWide();
  const [trialSide, setTrialSide] = useState<SideData>(new Map());
  const hostSide = props.side;
  const side: SideData = useMemo(
    () => (trialSide.size === 0 ? hostSide : new Map([...trialSide, ...hostSide])),
    [hostSide, trialSide],
  );
  const hostFitOf = props.fitOf;
  const fitOf = useMemo(() => {
    const exact = exactRoleFitOf();
    if (!hostFitOf) return exact;
    // Trialists outside the host's rows are rated exactly unless the host knows them.
    return (uid: number, data: Parameters<RoleFitOf>[1], roleId: string) =>
      hostSide.has(uid) ? hostFitOf(uid, data, roleId) : exact(uid, data, roleId);
  }, [hostFitOf, hostSide]);

  const [formation, setFormation] = useState<FormationState>(() => initialFormationState(scope, editable));
  const resolved = useMemo(() => resolvedOf(formation), [formation]);
  const phase = formation.phase;
  const shownCells = phase === 'ip' ? resolved.ipCells : resolved.oopCells;
  const [history, setHistory] = useState<Xi[]>([]);
  const [tokenView, setTokenView] = useState<TokenView>(() => readTokenView(saveId));
  const [selected, setSelected] = useState<number | null>(null);
  const [armed, setArmed] = useState<number | null>(null);
  const [dragging, setDragging] = useState<{ kind: 'slot' | 'bench' | 'trialist'; id: number } | null>(null);
  const [search, setSearch] = useState('');
  const [posFilter, setPosFilter] = useState<CoarsePosition | ''>('');
  const [presetName, setPresetName] = useState('');
  const [presetError, setPresetError] = useState(false);
  const [sideTab, setSideTab] = useState<'players' | 'roles'>('players');
  const [shadow, setShadow] = useState<Record<number, number> | null>(null);
  const [pool, setPool] = useState<Trialist[] | null>(null);
  const [importNote, setImportNote] = useState<string | null>(null);
  const [overwrite, setOverwrite] = useState<ReadyImport | null>(null);
  const compatTranslate = useCompatTranslate();

  const byUid = useMemo(() => {
    const map = new Map<number, PlayerListRow>();
    for (const row of props.extraPlayers ?? []) map.set(row.uid, row);
    for (const row of pool ?? []) map.set(row.row.uid, row.row);
    for (const row of squad) map.set(row.uid, row);
    return map;
  }, [squad, props.extraPlayers, pool]);
  const squadOrder = useMemo(() => squad.map((row) => row.uid), [squad]);

  const context: AutoXiContext = useMemo(() => {
    const ctx: AutoXiContext = { side };
    if ((editable || props.consideredScope) && props.considered) ctx.considered = props.considered;
    if (editable && props.manualRank) ctx.manualRank = props.manualRank;
    if (props.preferred) ctx.preferred = props.preferred;
    return ctx;
  }, [side, editable, props.considered, props.consideredScope, props.manualRank, props.preferred]);
  const autoPick = useCallback(
    (cells: readonly PitchCell[]) => autoXi(cells, squad, context).xi,
    [squad, context],
  );

  // The eleven starts built, so the first paint already shows it.
  const [xi, setXi] = useState<Xi>(
    () => (editable ? readStoredXi(scope, resolved.key, props.allowed) : null) ?? autoPick(resolved.ipCells),
  );
  const [overrides, setOverrides] = useState<Record<number, RoleOverride>>(() =>
    editable ? readRoleOverrides(scope, resolved.key) : {},
  );
  const built = useRef(false);
  const bench = useMemo(() => benchOf(squadOrder, xi), [squadOrder, xi]);

  const familiarityCount = useMemo(
    () => [...side.values()].filter((s) => Object.keys(s.familiarity).length > 0).length,
    [side],
  );
  const squadKey = squadOrder.join(',');

  // Rebuild the eleven whenever what it is built from changes; the undo history goes with it.
  useEffect(() => {
    if (!built.current) {
      built.current = true;
      return;
    }
    const stored = editable ? readStoredXi(scope, resolved.key, props.allowed) : null;
    setXi(stored ?? autoPick(resolved.ipCells));
    setHistory([]);
    setOverrides(editable ? readRoleOverrides(scope, resolved.key) : {});
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [
    scope,
    squadKey,
    familiarityCount,
    props.considered,
    editable,
    props.preferred,
    props.manualRank,
    props.allowed.size,
  ]);

  // A change of the save or the squad ends the shadow eleven.
  useEffect(() => {
    setShadow(null);
  }, [saveId, squadKey]);

  const onFormation = props.onFormation;
  useEffect(() => {
    onFormation?.({ ip: resolved.ipCells, oop: resolved.oopCells, phase, key: resolved.key });
  }, [onFormation, resolved, phase]);

  const trialistSource = props.trialistSource;
  useEffect(() => {
    if (shadow === null || !trialistSource) return;
    let live = true;
    setPool(null);
    trialistSource.load().then(
      (found) => {
        if (!live) return;
        const inSquad = new Set(squadOrder);
        const seen = new Set<number>();
        const kept = found.filter(
          (tr) => !inSquad.has(tr.row.uid) && !seen.has(tr.row.uid) && (seen.add(tr.row.uid), true),
        );
        setPool(kept);
        const uidsToRead = kept.map((tr) => tr.row.uid);
        if (uidsToRead.length > 0)
          invoke<PlayerAttrs[]>('db_query_player_attrs', { uids: uidsToRead }).then(
            (answer) => live && setTrialSide(sideDataFrom(Array.isArray(answer) ? answer : [])),
            () => live && setTrialSide(new Map()),
          );
        const uids = new Set(kept.map((tr) => tr.row.uid));
        setShadow((prev) =>
          prev === null ? prev : Object.fromEntries(Object.entries(prev).filter(([, uid]) => uids.has(uid))),
        );
      },
      () => live && setPool([]),
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [shadow !== null, trialistSource?.key]);

  const shadowOn = shadow !== null;
  const canEdit = editable && !shadowOn;

  const commit = (next: Xi) => {
    setHistory((h) => pushUndo(h, xi));
    setXi(next);
    if (editable) writeStoredXi(scope, resolved.key, next);
  };
  const undo = () => {
    const last = history[history.length - 1];
    if (!last) return;
    setHistory(history.slice(0, -1));
    setXi(last);
    if (editable) writeStoredXi(scope, resolved.key, last);
  };

  // ---- Formation changes ----

  const storeNames = (names: FormationState['names']) => {
    if (editable) writeFormationNames(scope, names.ip, names.oop);
  };
  const applyFormation = (next: FormationState, keepXi: Xi, keepOverrides: Record<number, RoleOverride>) => {
    const nextResolved = resolvedOf(next);
    setFormation(next);
    if (nextResolved.key === resolved.key) return;
    const stored = editable ? readStoredXi(scope, nextResolved.key, props.allowed) : null;
    setXi(stored ?? keepXi);
    setHistory([]);
    const storedOverrides = editable ? readRoleOverrides(scope, nextResolved.key) : {};
    setOverrides(
      Object.keys(storedOverrides).length > 0
        ? storedOverrides
        : validOverrides(keepOverrides, nextResolved.ipCells, nextResolved.oopCells, roleIdsOf),
    );
  };
  const chooseFormation = (which: FormationPhase, raw: string) => {
    const name = raw === CUSTOM_FORMATION ? raw : chosenName(raw, formation.presets);
    const names = { ...formation.names, [which]: name, configured: true };
    storeNames(names);
    applyFormation({ ...formation, names }, xi, overrides);
  };
  const setPhase = (next: FormationPhase) => {
    setFormation({ ...formation, phase: next });
    if (editable) writeFormationPhase(scope, next);
  };

  const moveCell = (slot: number, to: PitchCell) => {
    if (!canEdit) return;
    const moved = movedShape(shownCells, slot, to);
    if (!moved) return;
    const custom = { ...formation.custom, [phase]: moved };
    writeCustomShape(scope, custom);
    const names =
      formation.names[phase] === CUSTOM_FORMATION ? formation.names : namesAfterMove(formation.names, phase);
    storeNames(names);
    const next = { ...formation, custom, names };
    const nextResolved = resolvedOf(next);
    const kept = validOverrides(overrides, nextResolved.ipCells, nextResolved.oopCells, roleIdsOf);
    setFormation(next);
    setOverrides(kept);
    if (nextResolved.key !== resolved.key) {
      writeStoredXi(scope, nextResolved.key, xi);
      writeRoleOverrides(scope, nextResolved.key, kept);
    }
  };

  const savePreset = () => {
    const name = presetName.trim();
    if (!presetNameAllowed(name)) {
      setPresetError(true);
      return;
    }
    const presets = withPreset(formation.presets, {
      name,
      ip: [...resolved.ipCells],
      oop: [...resolved.oopCells],
    });
    writePresets(presets);
    const names = { ip: name, oop: name, configured: true };
    storeNames(names);
    const next = { ...formation, presets, names };
    const key = formationKey(name, name);
    writeStoredXi(scope, key, xi);
    writeRoleOverrides(scope, key, overrides);
    setFormation(next);
    setPresetName('');
    setPresetError(false);
  };
  const deletablePreset =
    formation.presets.find((p) => p.name === formation.names[phase]) ??
    formation.presets.find((p) => p.name === formation.names[phase === 'ip' ? 'oop' : 'ip']) ??
    null;
  const deletePreset = () => {
    if (!deletablePreset) return;
    const presets = formation.presets.filter((p) => p.name !== deletablePreset.name);
    writePresets(presets);
    const fallback = (name: string) => (name === deletablePreset.name ? DEFAULT_FORMATION : name);
    const names = {
      ...formation.names,
      ip: fallback(formation.names.ip),
      oop: fallback(formation.names.oop),
    };
    storeNames(names);
    applyFormation({ ...formation, presets, names }, xi, overrides);
  };

  // ---- Importing a tactic ----

  const startImport = async () => {
    setImportNote(null);
    setOverwrite(null);
    const result = await importTacticFile(compatTranslate);
    if (!result.ok) {
      if (result.detail !== null) setImportNote(t('tactics.importError', { detail: result.detail }));
      return;
    }
    const plan = planImport(result.tactic);
    if (!plan.ok) {
      setImportNote(t('xi.importShape'));
      return;
    }
    if (plan.presetName !== null && formation.presets.some((p) => p.name === plan.presetName)) {
      setOverwrite(plan);
      return;
    }
    applyImport(plan);
  };
  const applyImport = (plan: ReadyImport) => {
    setOverwrite(null);
    const custom = { ip: plan.ip, oop: plan.oop };
    writeCustomShape(scope, custom);
    let presets = formation.presets;
    if (plan.presetName !== null) {
      presets = withPreset(presets, { name: plan.presetName, ip: plan.ip, oop: plan.oop });
      writePresets(presets);
    }
    const name = plan.presetName ?? CUSTOM_FORMATION;
    const names = { ip: name, oop: name, configured: true };
    storeNames(names);
    const next = { ...formation, custom, presets, names };
    const nextResolved = resolvedOf(next);
    const imported: Record<number, RoleOverride> = {};
    plan.roleNames.forEach((roles, slot) => {
      const entry: RoleOverride = {};
      const ipRoleId = roleIdByName(roles.ip, 'IP');
      const oopRoleId = roleIdByName(roles.oop, 'OOP');
      if (ipRoleId) entry.ipRoleId = ipRoleId;
      if (oopRoleId) entry.oopRoleId = oopRoleId;
      imported[slot] = entry;
    });
    const kept = validOverrides(overrides, nextResolved.ipCells, nextResolved.oopCells, roleIdsOf);
    const wins = validOverrides(imported, nextResolved.ipCells, nextResolved.oopCells, roleIdsOf);
    const merged: Record<number, RoleOverride> = { ...kept };
    for (const [slot, entry] of Object.entries(wins))
      merged[Number(slot)] = { ...kept[Number(slot)], ...entry };
    setFormation(next);
    setOverrides(merged);
    writeStoredXi(scope, nextResolved.key, xi);
    writeRoleOverrides(scope, nextResolved.key, merged);
  };

  // ---- Roles and fits ----

  function roleIdsOf(cell: PitchCell, p: Phase): string[] {
    return cellRoles(cell)[p].map((role) => role.id);
  }
  const hidden = (uid: number) => lens === 'scout' && !isFullyKnown(byUid.get(uid) ?? { is_ours: false });
  // Without the host's lens fits, a player the Scout lens hides shows no fit rather than his true one.
  const fitsHidden = (uid: number) => hidden(uid) && !(hostFitOf && hostSide.has(uid));

  const roleFitAt = (uid: number, cell: PitchCell, roleId: string): number | null => {
    const data = side.get(uid);
    if (!data) return null;
    const fit = fitOf(uid, data, roleId);
    if (fit === null) return null;
    return Math.round(fit * familiarityFactor(familiarityAtCell(data, cell)));
  };
  const bestRoleAtCell = (uid: number, cell: PitchCell, p: Phase): { roleId: string; pct: number } | null => {
    const data = side.get(uid);
    if (!data) return null;
    let best: { roleId: string; pct: number } | null = null;
    for (const position of PITCH_CELLS[cell].natural) {
      const familiarity = data.familiarity[position] ?? 0;
      const factor = familiarityFactor(familiarity);
      for (const role of cellRoles(cell)[p]) {
        const fit = fitOf(uid, data, role.id);
        if (fit === null) continue;
        const pct = fit * factor;
        if (!best || pct > best.pct) best = { roleId: role.id, pct };
      }
    }
    return best ? { roleId: best.roleId, pct: Math.round(best.pct) } : null;
  };
  const roleMemo = new Map<string, { roleId: string; pct: number | null; set: boolean } | null>();
  const slotRole = (
    slot: number,
    uid: number,
    p: Phase,
  ): { roleId: string; pct: number | null; set: boolean } | null => {
    const memoKey = `${slot}:${uid}:${p}`;
    if (roleMemo.has(memoKey)) return roleMemo.get(memoKey)!;
    const found = slotRoleOf(slot, uid, p);
    roleMemo.set(memoKey, found);
    return found;
  };
  const slotRoleOf = (
    slot: number,
    uid: number,
    p: Phase,
  ): { roleId: string; pct: number | null; set: boolean } | null => {
    const cells = p === 'IP' ? resolved.ipCells : resolved.oopCells;
    const cell = cells[slot];
    if (!cell) return null;
    const override = overrides[slot]?.[p === 'IP' ? 'ipRoleId' : 'oopRoleId'];
    if (override && roleIdsOf(cell, p).includes(override))
      return { roleId: override, pct: roleFitAt(uid, cell, override), set: true };
    const best = bestRoleAtCell(uid, cell, p);
    return best ? { ...best, set: false } : null;
  };
  const fitText = (uid: number, pct: number | null, at?: { cell: PitchCell; roleId: string }): FitText => {
    // In the Scout lens a player who is not the user's shows the range his scouted attributes allow.
    const range = at && hidden(uid) ? (props.fitRangeOf?.(uid, at.roleId) ?? null) : null;
    if (range) {
      const factor = familiarityFactor(familiarityAtCell(side.get(uid), at!.cell));
      const lo = Math.round(range.lo * factor);
      const hi = Math.round(range.hi * factor);
      return { pct: lo, text: lo === hi ? `${lo}%` : `${lo}–${hi}%` };
    }
    if (fitsHidden(uid)) return { pct: null, text: '–' };
    return { pct, text: pct === null ? '–' : `${pct}%` };
  };
  const cellOf = (slot: number, p: Phase) => (p === 'IP' ? resolved.ipCells : resolved.oopCells)[slot]!;
  const roleText = (uid: number, slot: number, p: Phase, r: { roleId: string; pct: number | null } | null) =>
    r
      ? `${roleName(r.roleId)} ${fitText(uid, r.pct, { cell: cellOf(slot, p), roleId: r.roleId }).text}`
      : '–';
  const meanFitAt = (uid: number, slot: number): number | null => {
    if (fitsHidden(uid)) return null;
    const ip = slotRole(slot, uid, 'IP')?.pct ?? null;
    const oop = slotRole(slot, uid, 'OOP')?.pct ?? null;
    if (ip === null && oop === null) return null;
    return Math.round(((ip ?? 0) + (oop ?? 0)) / (ip !== null && oop !== null ? 2 : 1));
  };

  const chooseRole = (slot: number, p: Phase, roleId: string) => {
    const key = p === 'IP' ? 'ipRoleId' : 'oopRoleId';
    const entry: RoleOverride = { ...overrides[slot] };
    if (roleId === '') delete entry[key];
    else entry[key] = roleId;
    const next = { ...overrides };
    if (entry.ipRoleId || entry.oopRoleId) next[slot] = entry;
    else delete next[slot];
    setOverrides(next);
    if (editable) writeRoleOverrides(scope, resolved.key, next);
  };

  // ---- The eleven as shown (trialists laid over it) ----

  const shownUid = (slot: number): number | null => shadow?.[slot] ?? xi[slot] ?? null;
  const famLevel = (uid: number, cell: PitchCell): FamiliarityLevel =>
    familiarityLevel(byUid.get(uid) ?? { best_position_short: null }, side.get(uid), cell);

  const visible = (uid: number) => {
    const row = byUid.get(uid);
    if (!matchesSearch(row?.common_name, search)) return false;
    if (posFilter === '') return true;
    const cell = (posFilter === 'DM' ? 'DMC' : posFilter === 'ST' ? 'STC' : posFilter) as PitchCell;
    return famLevel(uid, cell) === 'natural';
  };

  const candidatesFor = (slot: number) => {
    const list: { uid: number; swapsWith: number | null; trialist: boolean }[] = [];
    if (shadowOn)
      for (const tr of pool ?? []) list.push({ uid: tr.row.uid, swapsWith: null, trialist: true });
    else {
      for (const uid of bench) list.push({ uid, swapsWith: null, trialist: false });
      xi.forEach((uid, other) => {
        if (uid !== null && other !== slot) list.push({ uid, swapsWith: other, trialist: false });
      });
    }
    const cell = shownCells[slot]!;
    return orderCandidates(
      list
        .filter((c) => visible(c.uid))
        .map((c) => ({
          ...c,
          fit: meanFitAt(c.uid, slot),
          marked: props.mark?.has(c.uid) ?? false,
          familiarity: side.get(c.uid) ? familiarityAtCell(side.get(c.uid), cell) : null,
          ca: hidden(c.uid) ? 0 : (byUid.get(c.uid)?.ca ?? null),
        })),
    );
  };

  const assign = (slot: number, uid: number) => {
    if (shadowOn) {
      if (!pool?.some((tr) => tr.row.uid === uid)) return;
      const next = Object.fromEntries(Object.entries(shadow!).filter(([, v]) => v !== uid));
      next[slot] = uid;
      setShadow(next);
      return;
    }
    if (!editable && !canEdit) {
      // A workbench that is not editable still lets the user try players while the page is open.
    }
    const benchIndex = bench.indexOf(uid);
    if (benchIndex >= 0) commit(benchIn(xi, bench, benchIndex, slot).xi);
    else {
      const other = xi.indexOf(uid);
      if (other >= 0 && other !== slot) commit(swapSlots(xi, slot, other));
    }
  };
  const removeFrom = (slot: number) => {
    if (shadowOn) {
      if (shadow![slot] === undefined) return;
      const next = { ...shadow! };
      delete next[slot];
      setShadow(next);
      return;
    }
    if (xi[slot] !== null) commit(benchOut(xi, slot));
  };

  const clickSlot = (slot: number) => {
    if (armed !== null) {
      assign(slot, armed);
      setArmed(null);
      return;
    }
    setSelected(selected === slot ? null : slot);
  };
  const keyOnSlot = (event: KeyboardEvent, slot: number) => {
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      clickSlot(slot);
    } else if (event.key === 'Delete' || event.key === 'Backspace') {
      event.preventDefault();
      removeFrom(slot);
    } else if (event.key === 'Escape') {
      setArmed(null);
      setSelected(null);
    }
  };

  // ---- Drag and drop ----

  const dragData = useRef<{ kind: 'slot' | 'bench' | 'trialist'; id: number } | null>(null);
  const startDrag = (event: DragEvent, kind: 'slot' | 'bench' | 'trialist', id: number) => {
    dragData.current = { kind, id };
    setDragging({ kind, id });
    // A synthetic drag (keyboard tools, tests) may come without a data transfer.
    if (event.dataTransfer) {
      event.dataTransfer.effectAllowed = 'move';
      event.dataTransfer.setData('text/plain', `${kind}:${id}`);
    }
  };
  const endDrag = () => {
    dragData.current = null;
    setDragging(null);
  };
  const dropOnSlot = (slot: number) => {
    const drag = dragData.current;
    endDrag();
    if (!drag) return;
    if (drag.kind === 'bench' || drag.kind === 'trialist') assign(slot, drag.id);
    else if (shadowOn) {
      const uid = shadow?.[drag.id];
      if (uid === undefined || drag.id === slot) return;
      const next = { ...shadow! };
      delete next[drag.id];
      next[slot] = uid;
      setShadow(next);
    } else if (drag.id !== slot) commit(swapSlots(xi, drag.id, slot));
  };
  const dropOnSide = () => {
    const drag = dragData.current;
    endDrag();
    if (drag?.kind === 'slot') removeFrom(drag.id);
  };
  const moveTargets =
    canEdit && dragging?.kind === 'slot' && shownCells[dragging.id] !== 'GK'
      ? PITCH_CELL_NAMES.filter((cell) => cell !== 'GK' && !shownCells.includes(cell))
      : [];

  // ---- Shadow eleven ----

  const startShadow = () => {
    setShadow({});
    setSelected(null);
    setArmed(null);
  };

  // ---- Rendering ----

  const tokenShown = shownTokenView(tokenView, abilityShown);
  const tokenOf = (uid: number | null, slot: number) => {
    if (uid === null) return '–';
    const row = byUid.get(uid);
    const p = PHASES[phase];
    switch (tokenShown) {
      case 'ca':
        return typeof row?.ca === 'number' ? String(Math.round(row.ca)) : '–';
      case 'face':
        return <FacePicture uid={uid} name={nameOf(row)} size={30} />;
      case 'pos':
        return row?.positions_short?.split(',')[0]?.trim() || row?.best_position_short || '–';
      case 'role': {
        const role = slotRole(slot, uid, p);
        return role ? roleAbbreviation(role.roleId) : '–';
      }
      case 'fit': {
        const role = slotRole(slot, uid, p);
        return role && role.pct !== null && !fitsHidden(uid) ? `${role.pct}%` : '–';
      }
    }
  };
  const famLabels = useMemo(
    () => ({
      natural: t('xi.fam.natural'),
      adjacent: t('xi.fam.adjacent'),
      makeshift: t('xi.fam.makeshift'),
    }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [i18n.language],
  );
  const famLabel = (level: FamiliarityLevel) => famLabels[level];
  const roleName = (roleId: string) => {
    try {
      return gameTerm(catalogueRole(roleId).name);
    } catch {
      return roleId;
    }
  };
  const slotTooltip = (slot: number, uid: number) => {
    const cell = shownCells[slot]!;
    const p = PHASES[phase];
    const other: Phase = p === 'IP' ? 'OOP' : 'IP';
    const primary = slotRole(slot, uid, p);
    const secondary = slotRole(slot, uid, other);
    const roles = t(phase === 'ip' ? 'xi.tipRolesIp' : 'xi.tipRolesOop', {
      primary: primary ? roleName(primary.roleId) : '–',
      secondary: secondary ? roleName(secondary.roleId) : '–',
    });
    return `${t('xi.tip', { name: nameOf(byUid.get(uid)), fam: famLabel(famLevel(uid, cell)), slot: cell })} · ${roles}`;
  };

  const xiAvg = useMemo(() => {
    let sum = 0;
    for (let slot = 0; slot < 11; slot += 1) {
      const uid = shownUid(slot);
      const ca = uid === null ? null : byUid.get(uid)?.ca;
      sum += typeof ca === 'number' ? ca : 0;
    }
    return Math.round(sum / 11);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [xi, shadow, byUid]);

  const adviceFigure = props.advice?.current
    ? t('xi.adviceFigure', {
        pct: Math.round(props.advice.current.score),
        rank: props.advice.current.rank,
        n: props.advice.ip.length,
      })
    : null;

  const transition = xi
    .map((uid, slot) => ({ uid, slot }))
    .filter(({ uid, slot }) => uid !== null && resolved.ipCells[slot] !== resolved.oopCells[slot]);

  const formationSelect = (which: FormationPhase) => (
    <label className="xi-select">
      <span>{t(which === 'ip' ? 'xi.ip' : 'xi.oop')}</span>
      <select
        value={formation.names[which]}
        disabled={shadowOn}
        aria-label={t(which === 'ip' ? 'xi.ip' : 'xi.oop')}
        onChange={(e) => chooseFormation(which, e.target.value)}
      >
        <optgroup label={t('xi.groupFormations')}>
          {FORMATIONS.map((f) => (
            <option key={f.name} value={f.name}>
              {f.name}
            </option>
          ))}
        </optgroup>
        {formation.presets.length > 0 && (
          <optgroup label={t('xi.groupSaved')}>
            {formation.presets.map((p) => (
              <option key={`preset:${p.name}`} value={p.name}>
                {presetLabelNeedsSaved(p.name) ? t('xi.savedSuffix', { name: p.name }) : p.name}
              </option>
            ))}
          </optgroup>
        )}
        <optgroup label={t('xi.groupEdited')}>
          <option value={CUSTOM_FORMATION}>{t('xi.customEdited')}</option>
        </optgroup>
      </select>
    </label>
  );

  const selectedUid = selected === null ? null : shownUid(selected);
  const selectedCell = selected === null ? null : shownCells[selected]!;

  const slotPanel = () =>
    selected !== null && selectedCell ? (
      <div className="xi-slot-panel" data-testid="xi-slot-panel">
        {selectedUid === null ? (
          <>
            <b>{t('xi.emptySlot')}</b>
            <p className="empty">{t('xi.noOneAt', { slot: selectedCell })}</p>
          </>
        ) : (
          <SlotDetails
            uid={selectedUid}
            slot={selected}
            cell={selectedCell}
            row={byUid.get(selectedUid)}
            abilityShown={abilityShown}
            ip={slotRole(selected, selectedUid, 'IP')}
            oop={slotRole(selected, selectedUid, 'OOP')}
            ipText={roleText(selectedUid, selected, 'IP', slotRole(selected, selectedUid, 'IP'))}
            oopText={roleText(selectedUid, selected, 'OOP', slotRole(selected, selectedUid, 'OOP'))}
            roleName={roleName}
            onRemove={() => removeFrom(selected)}
            trialistAgainst={
              shadow?.[selected] !== undefined
                ? {
                    real: xi[selected] ?? null,
                    realName: nameOf(byUid.get(xi[selected] ?? -1)),
                    mine: slotRole(selected, selectedUid, PHASES[phase])?.pct ?? null,
                    theirs:
                      xi[selected] !== null
                        ? (slotRole(selected, xi[selected]!, PHASES[phase])?.pct ?? null)
                        : null,
                    hidden: hidden(selectedUid),
                  }
                : null
            }
            considered={
              props.consideredScope
                ? {
                    value: props.considered?.get(selectedUid) ?? null,
                    onChange: (pos) => props.onConsidered?.(selectedUid, pos),
                  }
                : null
            }
          />
        )}
        <div className="xi-candidates">
          <h4>{t('xi.assignTo', { slot: selectedCell })}</h4>
          {(() => {
            const list = candidatesFor(selected);
            if (list.length === 0) return <p className="empty">{t('xi.noCandidates')}</p>;
            return (
              <ul>
                {list.map((c) => (
                  <li key={c.uid}>
                    <button type="button" className="xi-cand" onClick={() => assign(selected, c.uid)}>
                      <span className="n">{nameOf(byUid.get(c.uid))}</span>
                      {c.swapsWith !== null && (
                        <span className="tag">{t('xi.swapsWith', { slot: shownCells[c.swapsWith] })}</span>
                      )}
                      <span className="fam">{famLabel(famLevel(c.uid, selectedCell))}</span>
                      <span className="fit">{c.fit === null ? '–' : `${c.fit}%`}</span>
                      {abilityShown && !hidden(c.uid) && (
                        <span className="ca">{byUid.get(c.uid)?.ca ?? '–'}</span>
                      )}
                    </button>
                  </li>
                ))}
              </ul>
            );
          })()}
        </div>
      </div>
    ) : null;

  const benchList = (shadowOn ? (pool ?? []).map((tr) => tr.row.uid) : bench).filter(visible);
  const playersPanel = () => (
    <div
      className="xi-players"
      onDragOver={(e) => e.preventDefault()}
      onDrop={(e) => {
        e.preventDefault();
        dropOnSide();
      }}
    >
      <div className="xi-side-tools">
        <input
          type="search"
          value={search}
          placeholder={t('xi.searchPlaceholder')}
          aria-label={t('xi.searchPlaceholder')}
          onChange={(e) => setSearch(e.target.value)}
        />
        <select
          value={posFilter}
          onChange={(e) => setPosFilter(e.target.value as CoarsePosition | '')}
          aria-label={t('xi.allPositions')}
        >
          <option value="">{t('xi.allPositions')}</option>
          {PITCH_POSITION_ORDER.map((pos) => (
            <option key={pos} value={pos}>
              {COARSE_LABELS[pos]}
            </option>
          ))}
        </select>
      </div>
      {shadowOn && pool === null && <p className="empty">{t('xi.findingTrialists')}</p>}
      {shadowOn && pool !== null && pool.length === 0 && <p className="empty">{t('xi.noTrialists')}</p>}
      {!shadowOn && bench.length === 0 && <p className="empty">{t('xi.noCover')}</p>}
      {(shadowOn ? (pool ?? []).length > 0 : bench.length > 0) && benchList.length === 0 && (
        <p className="empty">{t('xi.noMatch')}</p>
      )}
      <ul className="xi-bench">
        {benchList.map((uid) => {
          const row = byUid.get(uid);
          const tr = pool?.find((p) => p.row.uid === uid);
          return (
            <li key={uid}>
              <button
                type="button"
                className={`xi-bench-row${armed === uid ? ' armed' : ''}`}
                draggable={shadowOn || true}
                onDragStart={(e) => startDrag(e, shadowOn ? 'trialist' : 'bench', uid)}
                onDragEnd={endDrag}
                onClick={() => setArmed(armed === uid ? null : uid)}
                onDoubleClick={() => props.onOpenPlayer?.(uid)}
              >
                {tr && <span className="tag">{tr.tag === 'shortlist' ? '★' : '◇'}</span>}
                <span className="n">{nameOf(row)}</span>
                {props.mark?.has(uid) && <span className="mark">●</span>}
                <span className="pos">{row?.best_position_short ?? ''}</span>
                {abilityShown && !hidden(uid) && typeof row?.ca === 'number' && (
                  <span className="ca">{row.ca}</span>
                )}
              </button>
            </li>
          );
        })}
      </ul>
    </div>
  );

  const rolesPanel = () => (
    <div className="xi-roles">
      {side.size === 0 ? (
        <p className="empty">{t('xi.loadingRoles')}</p>
      ) : (
        <table>
          <tbody>
            {xi.map((realUid, slot) => {
              const uid = shownUid(slot);
              if (uid === null) return null;
              const p = PHASES[phase];
              const other: Phase = p === 'IP' ? 'OOP' : 'IP';
              const mine = slotRole(slot, uid, p);
              const theirs = slotRole(slot, uid, other);
              return (
                <tr key={slot}>
                  <th>{shownCells[slot]}</th>
                  <td>{nameOf(byUid.get(uid))}</td>
                  <td>
                    {roleText(uid, slot, p, mine)}{' '}
                    <span className="grey">{theirs ? roleText(uid, slot, other, theirs) : ''}</span>
                  </td>
                  {canEdit && realUid === uid && (
                    <td className="xi-role-pick">
                      {(['IP', 'OOP'] as const).map((ph) => {
                        const cell = (ph === 'IP' ? resolved.ipCells : resolved.oopCells)[slot]!;
                        const current = overrides[slot]?.[ph === 'IP' ? 'ipRoleId' : 'oopRoleId'] ?? '';
                        return (
                          <select
                            key={ph}
                            aria-label={t('xi.roleFor', { phase: ph, slot: cell })}
                            value={roleIdsOf(cell, ph).includes(current) ? current : ''}
                            onChange={(e) => chooseRole(slot, ph, e.target.value)}
                          >
                            <option value="">{t('xi.autoRole', { phase: ph })}</option>
                            {roleIdsOf(cell, ph).map((roleId) => (
                              <option key={roleId} value={roleId}>
                                {t('xi.roleOption', {
                                  role: roleName(roleId),
                                  pct: fitText(uid, roleFitAt(uid, cell, roleId), { cell, roleId }).text,
                                })}
                              </option>
                            ))}
                          </select>
                        );
                      })}
                    </td>
                  )}
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
    </div>
  );

  return (
    <section className="panel xi-workbench" data-testid="xi-workbench">
      <header className="panel-head">
        <h3>{t('xi.title')}</h3>
        <span className="sub">
          {t('xi.avg')} <b>{abilityShown ? (xiAvg === 0 ? '—' : xiAvg) : '—'}</b>
          {!abilityShown && ` ${t('xi.avgHidden')}`}
        </span>
      </header>
      {shadowOn && (
        <div className="xi-shadow-banner">
          <b>{t('xi.shadowBanner')}</b>
          <button type="button" className="btn" title={t('xi.resetTitle')} onClick={() => setShadow({})}>
            {t('xi.reset')}
          </button>
          <button type="button" className="btn" onClick={() => setShadow(null)}>
            {t('xi.exit')}
          </button>
        </div>
      )}
      <div className="xi-toolbar">
        {formationSelect('ip')}
        {adviceFigure && <span className="xi-advice-fig">{adviceFigure}</span>}
        {formationSelect('oop')}
        <div className="xi-switch" role="group">
          {(['ip', 'oop'] as const).map((ph) => (
            <button key={ph} type="button" className={phase === ph ? 'on' : ''} onClick={() => setPhase(ph)}>
              {t(ph === 'ip' ? 'xi.inPoss' : 'xi.outPoss')}
            </button>
          ))}
        </div>
        <div className="xi-switch" role="group">
          {TOKEN_VIEWS.map((view) => (
            <button
              key={view}
              type="button"
              className={tokenShown === view ? 'on' : ''}
              disabled={view === 'ca' && !abilityShown}
              title={view === 'ca' && !abilityShown ? t('xi.caHidden') : undefined}
              onClick={() => {
                setTokenView(view);
                writeTokenView(saveId, view);
              }}
            >
              {t(`xi.token.${view}`)}
            </button>
          ))}
        </div>
        {!shadowOn && (
          <>
            <button
              type="button"
              className="btn"
              title={t('xi.undoTitle')}
              disabled={history.length === 0}
              onClick={undo}
            >
              {t('xi.undo')}
            </button>
            <button
              type="button"
              className="btn"
              title={t('xi.autoTitle')}
              onClick={() => commit(autoPick(resolved.ipCells))}
            >
              {t('xi.auto')}
            </button>
          </>
        )}
        {canEdit && (
          <button type="button" className="btn" onClick={() => void startImport()}>
            {t('xi.import')}
          </button>
        )}
        {canEdit && props.trialistSource && (
          <button type="button" className="btn" title={t('xi.tryTitle')} onClick={startShadow}>
            {t('xi.try')}
          </button>
        )}
        {canEdit && deletablePreset && (
          <button
            type="button"
            className="btn"
            title={t('xi.deleteTitle', { name: deletablePreset.name })}
            onClick={deletePreset}
          >
            {t('xi.delete')}
          </button>
        )}
      </div>
      {canEdit && importNote !== null && (
        <p className="notice" role="alert">
          {importNote}
        </p>
      )}
      {canEdit && overwrite !== null && (
        <div className="notice xi-overwrite" role="alertdialog" aria-label={t('xi.overwriteTitle')}>
          <b>{t('xi.overwriteTitle')}</b>
          <span>
            {t('xi.overwriteExists', { name: overwrite.presetName ?? '' })} {t('xi.overwriteAsk')}
          </span>
          <button type="button" className="btn btn-sm" onClick={() => setOverwrite(null)}>
            {t('common.cancel')}
          </button>
          <button type="button" className="btn btn-sm btn-primary" onClick={() => applyImport(overwrite)}>
            {t('xi.overwrite')}
          </button>
        </div>
      )}
      {canEdit && (formation.names.ip === CUSTOM_FORMATION || formation.names.oop === CUSTOM_FORMATION) && (
        <div className="xi-save-preset">
          <b>{t('xi.saveTactic')}</b> <span className="sub">{t('xi.saveTacticSub')}</span>
          <input
            value={presetName}
            placeholder={t('xi.presetPlaceholder')}
            aria-label={t('xi.presetPlaceholder')}
            onChange={(e) => {
              setPresetName(e.target.value);
              setPresetError(false);
            }}
            onKeyDown={(e) => {
              if (e.key === 'Enter') savePreset();
            }}
          />
          <button type="button" className="btn" onClick={savePreset}>
            {t('xi.saveFormation')}
          </button>
          {presetError && <p className="error">{t('xi.presetRefused')}</p>}
        </div>
      )}
      {armed !== null && (
        <div className="xi-armed">
          {t('xi.armed', { name: nameOf(byUid.get(armed)) })}{' '}
          <button type="button" className="btn" onClick={() => setArmed(null)}>
            {t('xi.cancel')}
          </button>
        </div>
      )}
      <div className={`xi-body${wide ? ' wide' : ''}`}>
        <div className="xi-pitch-wrap">
          <div className="xi-pitch" data-testid="xi-pitch">
            {moveTargets.map((cell) => (
              <div
                key={`target:${cell}`}
                className="xi-move-target"
                data-cell={cell}
                title={t('xi.moveTo', { from: shownCells[dragging!.id], to: cell })}
                style={{ left: `${PITCH_CELLS[cell].x}%`, top: `${PITCH_CELLS[cell].y}%` }}
                onDragOver={(e) => e.preventDefault()}
                onDrop={(e) => {
                  e.preventDefault();
                  const from = dragData.current?.id;
                  endDrag();
                  if (from !== undefined) moveCell(from, cell);
                }}
              >
                {cell}
              </div>
            ))}
            {shownCells.map((cell, slot) => {
              const uid = shownUid(slot);
              const row = uid === null ? undefined : byUid.get(uid);
              const trial = shadow?.[slot] !== undefined;
              const level = uid === null ? null : famLevel(uid, cell);
              const ca = row?.ca;
              const coloured = tokenShown === 'ca' && abilityShown && typeof ca === 'number';
              return (
                <div
                  key={slot}
                  role="button"
                  tabIndex={0}
                  data-slot={slot}
                  data-cell={cell}
                  className={`xi-slot${selected === slot ? ' selected' : ''}${trial ? ' trialist' : ''}${uid === null ? ' empty' : ''}`}
                  style={{ left: `${PITCH_CELLS[cell].x}%`, top: `${PITCH_CELLS[cell].y}%` }}
                  // The tooltip names roles of both phases; it is worked out when the pointer or focus arrives.
                  onMouseEnter={(e) => {
                    e.currentTarget.title = uid === null ? cell : slotTooltip(slot, uid);
                  }}
                  onFocus={(e) => {
                    e.currentTarget.title = uid === null ? cell : slotTooltip(slot, uid);
                  }}
                  draggable={uid !== null && (!shadowOn || trial)}
                  onDragStart={(e) => startDrag(e, 'slot', slot)}
                  onDragEnd={endDrag}
                  onDragOver={(e) => e.preventDefault()}
                  onDrop={(e) => {
                    e.preventDefault();
                    dropOnSlot(slot);
                  }}
                  onClick={() => clickSlot(slot)}
                  onDoubleClick={() => uid !== null && props.onOpenPlayer?.(uid)}
                  onKeyDown={(e) => keyOnSlot(e, slot)}
                >
                  <span
                    className="xi-token"
                    style={coloured ? { background: bandColour(abilityBand(ca as number)) } : undefined}
                  >
                    {tokenOf(uid, slot)}
                  </span>
                  <span className="xi-name">
                    {nameOf(row)}
                    {uid !== null && props.mark?.has(uid) && <span className="mark"> ●</span>}
                  </span>
                  {trial && xi[slot] !== null && (
                    <span className="xi-displaced">
                      {t('xi.displaces', { name: nameOf(byUid.get(xi[slot]!)) })}
                    </span>
                  )}
                  {level && <span className={`xi-fam ${level}`} title={famLabel(level)} />}
                  <span className="xi-cell">{cell}</span>
                </div>
              );
            })}
          </div>
          <p className="xi-key">
            <span className="xi-fam natural" /> {famLabels.natural} <span className="xi-fam adjacent" />{' '}
            {famLabels.adjacent} <span className="xi-fam makeshift" /> {famLabels.makeshift}
          </p>
          <p className="hint">{t(shadowOn ? 'xi.hintShadow' : 'xi.hint')}</p>
          {transition.length > 0 && (
            <div className="xi-transition">
              <b>{t('xi.transition')}</b>{' '}
              {transition.map(({ uid, slot }) => (
                <span key={slot}>
                  {nameOf(byUid.get(uid!))}: {resolved.ipCells[slot]} → {resolved.oopCells[slot]}
                </span>
              ))}
            </div>
          )}
          {slotPanel()}
        </div>
        {wide ? (
          <div className="xi-side">
            <div>
              <h4>{t('xi.playersTab', { n: benchList.length })}</h4>
              <h5>{t('xi.bench')}</h5>
              {playersPanel()}
            </div>
            <div>
              <h4>{t('xi.rolesTab')}</h4>
              {rolesPanel()}
            </div>
          </div>
        ) : (
          <div className="xi-side">
            <div className="xi-switch" role="tablist">
              <button
                type="button"
                role="tab"
                className={sideTab === 'players' ? 'on' : ''}
                onClick={() => setSideTab('players')}
              >
                {t('xi.playersTab', { n: benchList.length })}
              </button>
              <button
                type="button"
                role="tab"
                className={sideTab === 'roles' ? 'on' : ''}
                onClick={() => setSideTab('roles')}
              >
                {t('xi.rolesTab')}
              </button>
            </div>
            {sideTab === 'players' ? playersPanel() : rolesPanel()}
          </div>
        )}
      </div>
    </section>
  );
}

interface SlotDetailsProps {
  uid: number;
  slot: number;
  cell: PitchCell;
  row: PlayerListRow | undefined;
  abilityShown: boolean;
  ip: { roleId: string; pct: number | null } | null;
  oop: { roleId: string; pct: number | null } | null;
  ipText: string;
  oopText: string;
  roleName: (roleId: string) => string;
  onRemove: () => void;
  trialistAgainst: {
    real: number | null;
    realName: string;
    mine: number | null;
    theirs: number | null;
    hidden: boolean;
  } | null;
  considered: { value: CoarsePosition | null; onChange: (pos: CoarsePosition | null) => void } | null;
}

function SlotDetails(props: SlotDetailsProps) {
  const { t } = useTranslation();
  const { uid, cell, row, abilityShown } = props;
  let compare: string | null = null;
  const against = props.trialistAgainst;
  if (against && !against.hidden) {
    if (against.real === null) compare = t('xi.fillsEmpty');
    else if (against.mine !== null && against.theirs !== null) {
      const delta = against.mine - against.theirs;
      compare =
        delta >= 0
          ? t('xi.deltaUp', { delta, name: against.realName })
          : t('xi.deltaDown', { delta: -delta, name: against.realName });
    }
  }
  return (
    <div className="xi-slot-details">
      <FacePicture uid={uid} name={row?.common_name} big size={40} />
      <b>{row?.common_name || `#${uid}`}</b>
      <span className="sub">
        {t('xi.slotMeta', { age: row?.age ?? '—', pos: row?.best_position_short ?? '—', slot: cell })}
        {abilityShown && typeof row?.ca === 'number' ? ` · ${t('xi.slotCa', { ca: row.ca })}` : ''}
      </span>
      <span>{t('xi.slotRoles', { ip: props.ipText, oop: props.oopText })}</span>
      {compare && <span className="xi-compare">{compare}</span>}
      <button
        type="button"
        className="btn"
        title={t('xi.removeTitle', { slot: cell })}
        onClick={props.onRemove}
      >
        {t('xi.remove')}
      </button>
      {props.considered && (
        <label>
          {t('xi.considered')}
          <select
            value={props.considered.value ?? ''}
            onChange={(e) => props.considered!.onChange((e.target.value || null) as CoarsePosition | null)}
          >
            <option value="">{t('xi.consideredAuto')}</option>
            {COARSE_POSITIONS.map((pos) => (
              <option key={pos} value={pos}>
                {COARSE_LABELS[pos]}
              </option>
            ))}
          </select>
        </label>
      )}
    </div>
  );
}

/** The trialist pool of the club page: the active shortlist's players outside the squad, then the gap targets. */
export function shortlistTrialists(uids: readonly number[]): Promise<PlayerListRow[]> {
  if (uids.length === 0) return Promise.resolve([]);
  return invoke<PlayerListRow[]>('db_query_players', {
    filter: { ...basePlayerFilter(), uids: [...uids], limit: uids.length, hide_retiring: false },
  }).then((rows) => (Array.isArray(rows) ? rows : []));
}
