import { assetUrl, invoke } from '../ipc';
import { PrefStore } from '../prefs';

// The user's graphics choices live in local storage: the back end keeps its folders in memory only, so the page
// applies them again at every start. Uids and ids become picture addresses here, through caches that forget
// everything whenever the folders or the mappings change.

/** One scanned graphics folder as the back end describes it. */
export interface GfxFolderInfo {
  path: string;
  png_count: number;
  capped: boolean;
  flat: boolean;
}

/** What a detection or a root scan found; a kind it did not find is absent or null. */
export interface GfxDetection {
  faces?: GfxFolderInfo | null;
  club_logos?: GfxFolderInfo | null;
  comp_logos?: GfxFolderInfo | null;
}

/** The faces folder; `flat` false means a mapping pack, anything else a folder of numbered pictures. */
export interface FacesRecord {
  path: string;
  pngCount: number;
  capped: boolean;
  flat?: boolean;
}

export interface LogosRecord {
  clubDir?: string;
  clubFlat?: boolean;
  compDir?: string;
  compFlat?: boolean;
}

export type LogoKind = 'club' | 'comp';

export interface FoundKinds {
  faces: boolean;
  club: boolean;
  comp: boolean;
}

const GFX_ON = 'fmt_gfx_on';
const FACES = 'fmt_faces';
const LOGOS = 'fmt_logos';
const ROOT = 'fmt_gfx_root';
const MASTER = 'fmt_gfx_master';
const AUTOTRIED = 'fmt_gfx_autotried';

export const MISSING_WARNING =
  '[gfx] missing graphics files detected — each will be requested at most once per session';

// Storage failures never reach the caller: a failed read counts as absent, a failed write is skipped.
function read(key: string): string | null {
  try {
    return PrefStore.get(key);
  } catch {
    return null;
  }
}

function write(key: string, value: string | null): void {
  try {
    PrefStore.set(key, value);
  } catch {
    // Storage full or refused: the choice lasts for this page load only.
  }
  changed();
}

function readObject(key: string): Record<string, unknown> | null {
  const text = read(key);
  if (text === null || text === '') return null;
  try {
    const value: unknown = JSON.parse(text);
    return value !== null && typeof value === 'object' && !Array.isArray(value)
      ? (value as Record<string, unknown>)
      : null;
  } catch {
    return null;
  }
}

const text = (value: unknown): string | undefined =>
  typeof value === 'string' && value !== '' ? value : undefined;
const bool = (value: unknown): boolean | undefined => (typeof value === 'boolean' ? value : undefined);

// --- Change notification, for the picture components -------------------------------------------------------

let version = 0;
const listeners = new Set<() => void>();

function changed(): void {
  version += 1;
  for (const listener of listeners) listener();
}

/** Calls `listener` after every change of the stored choices or of the caches. */
export function subscribeGraphics(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** A number that changes with every change `subscribeGraphics` reports. */
export function graphicsVersion(): number {
  return version;
}

// --- Stored choices ------------------------------------------------------------------------------------------

export function gfxSwitchState(): '1' | '0' | null {
  const stored = read(GFX_ON);
  return stored === '1' || stored === '0' ? stored : null;
}

export function setGfxOn(on: boolean): void {
  write(GFX_ON, on ? '1' : '0');
}

export function storedFaces(): FacesRecord | null {
  const stored = readObject(FACES);
  const path = text(stored?.path);
  if (!stored || !path) return null;
  const count = stored.pngCount;
  const record: FacesRecord = {
    path,
    pngCount: typeof count === 'number' && Number.isFinite(count) ? count : 0,
    capped: stored.capped === true,
  };
  const flat = bool(stored.flat);
  if (flat !== undefined) record.flat = flat;
  return record;
}

export function storeFaces(record: FacesRecord | null): void {
  write(FACES, record ? JSON.stringify(record) : null);
}

export function logosConfig(): LogosRecord {
  const stored = readObject(LOGOS);
  const record: LogosRecord = {};
  const clubDir = text(stored?.clubDir);
  const compDir = text(stored?.compDir);
  const clubFlat = bool(stored?.clubFlat);
  const compFlat = bool(stored?.compFlat);
  if (clubDir !== undefined) record.clubDir = clubDir;
  if (clubFlat !== undefined) record.clubFlat = clubFlat;
  if (compDir !== undefined) record.compDir = compDir;
  if (compFlat !== undefined) record.compFlat = compFlat;
  return record;
}

export function setLogosConfig(record: LogosRecord): void {
  write(LOGOS, JSON.stringify(record));
}

const trimSeparators = (path: string) => path.replace(/[\\/]+$/, '');

/** The root to scan again at start: the stored one, else the faces folder less a last "faces" part. */
export function storedGraphicsRoot(): string | null {
  const root = read(ROOT);
  if (root) return root;
  const faces = storedFaces();
  if (!faces) return null;
  const trimmed = trimSeparators(faces.path.trim());
  const parent = /^(.+)[\\/]faces$/i.exec(trimmed);
  return parent ? parent[1]! : trimmed;
}

export function storedMasterPath(): string {
  return read(MASTER) ?? '';
}

/** Faces show only once the switch was turned on, and need a faces folder. */
export function facesEnabled(): boolean {
  return gfxSwitchState() === '1' && storedFaces() !== null;
}

/** Logos show unless the switch was turned off. */
export function logosEnabled(): boolean {
  return gfxSwitchState() !== '0';
}

// --- Caches and missing pictures -----------------------------------------------------------------------------

let faceGeneration = 0;
let logoGeneration = 0;
const faceCache = new Map<number, string | null>();
const logoCache = new Map<string, string | null>();
const missing = new Set<string>();
let warned = false;

export function isMissing(address: string): boolean {
  return missing.has(address);
}

export function markMissing(address: string): void {
  missing.add(address);
  if (!warned) {
    warned = true;
    console.warn(MISSING_WARNING);
  }
}

export function resetMissing(): void {
  missing.clear();
  warned = false;
}

function invalidateFaces(): void {
  faceGeneration += 1;
  faceCache.clear();
  resetMissing();
  changed();
}

function invalidateLogos(): void {
  logoGeneration += 1;
  logoCache.clear();
  resetMissing();
  changed();
}

/** Forgets the caches, the generations and the missing set, as a page reload would. */
export function resetGraphicsForTests(): void {
  faceCache.clear();
  logoCache.clear();
  resetMissing();
  faceGeneration = 0;
  logoGeneration = 0;
  started = false;
}

// --- Addresses -----------------------------------------------------------------------------------------------

const separatorOf = (folder: string) => (folder.includes('\\') ? '\\' : '/');
const numbered = (folder: string, id: number) => assetUrl(`${folder}${separatorOf(folder)}${id}.png`);

export function flatFaceSrc(uid: number): string | null {
  const faces = storedFaces();
  if (!facesEnabled() || !faces || faces.flat === false) return null;
  return numbered(faces.path, uid);
}

const firstPath = (pairs: unknown): string | null => {
  if (!Array.isArray(pairs) || pairs.length === 0) return null;
  const first: unknown = pairs[0];
  return Array.isArray(first) && typeof first[1] === 'string' ? assetUrl(first[1]) : null;
};

export async function faceSrcAsync(uid: number): Promise<string | null> {
  const faces = storedFaces();
  if (!facesEnabled() || !faces) return null;
  if (faces.flat !== false) return flatFaceSrc(uid);
  if (faceCache.has(uid)) return faceCache.get(uid)!;
  const generation = faceGeneration;
  let address: string | null = null;
  try {
    address = firstPath(await invoke('gfx_face_files', { uids: [uid] }));
  } catch {
    address = null;
  }
  if (generation === faceGeneration) faceCache.set(uid, address);
  return address;
}

const kindFields = (kind: LogoKind, logos: LogosRecord) =>
  kind === 'club'
    ? { dir: logos.clubDir, flat: logos.clubFlat }
    : { dir: logos.compDir, flat: logos.compFlat };

function numberedLogo(kind: LogoKind, id: number | null | undefined): string | null {
  if (id === null || id === undefined) return null;
  const { dir, flat } = kindFields(kind, logosConfig());
  if (!dir || flat === false || !logosEnabled()) return null;
  return numbered(dir, id);
}

export const clubLogoSrc = (id: number | null | undefined) => numberedLogo('club', id);
export const compLogoSrc = (id: number | null | undefined) => numberedLogo('comp', id);

export function logoMapped(kind: LogoKind): boolean {
  const { dir, flat } = kindFields(kind, logosConfig());
  return logosEnabled() && dir !== undefined && flat === false;
}

export async function logoSrcAsync(kind: LogoKind, id: number | null | undefined): Promise<string | null> {
  if (id === null || id === undefined || !logoMapped(kind)) return null;
  const key = `${kind}:${id}`;
  if (logoCache.has(key)) return logoCache.get(key)!;
  const generation = logoGeneration;
  let address: string | null = null;
  try {
    address = firstPath(await invoke('gfx_logo_files', { kind, ids: [id] }));
  } catch {
    address = null;
  }
  if (generation === logoGeneration) logoCache.set(key, address);
  return address;
}

// --- Applying the folders ------------------------------------------------------------------------------------

const facesFrom = (info: GfxFolderInfo): FacesRecord => ({
  path: info.path,
  pngCount: info.png_count,
  capped: info.capped,
  flat: info.flat,
});

/** Stores what a detection found, keeping the kinds it did not find. */
export function applyDetection(detection: GfxDetection, rescan: boolean): FoundKinds {
  const { faces, club_logos: club, comp_logos: comp } = detection;
  if (faces) storeFaces(facesFrom(faces));
  const logos = logosConfig();
  if (club) {
    logos.clubDir = club.path;
    logos.clubFlat = club.flat;
  }
  if (comp) {
    logos.compDir = comp.path;
    logos.compFlat = comp.flat;
  }
  if (club || comp) setLogosConfig(logos);
  const found = { faces: !!faces, club: !!club, comp: !!comp };
  if ((found.faces || found.club || found.comp) && !(rescan && gfxSwitchState() === '0')) setGfxOn(true);
  invalidateFaces();
  return found;
}

/** Scans a graphics root and stores what it found and the root; rejects with the back end's text. */
export async function scanGraphicsRoot(path: string, options: { rescan: boolean }): Promise<FoundKinds> {
  const detection = await invoke<GfxDetection>('gfx_set_graphics_root', { path });
  const found = applyDetection(detection, options.rescan);
  write(ROOT, path);
  return found;
}

export async function autoDetectGraphics(): Promise<FoundKinds> {
  return applyDetection(await invoke<GfxDetection>('gfx_detect_graphics', {}), false);
}

/** The start's detection: fills only what is not stored yet; answers whether it filled anything. */
export async function autoDetectOnce(): Promise<boolean> {
  const faces = storedFaces();
  const logos = logosConfig();
  if (faces && (logos.clubDir || logos.compDir)) return false;
  try {
    write(AUTOTRIED, '1');
    const detection = await invoke<GfxDetection>('gfx_detect_graphics', {});
    let filled = false;
    if (!faces && detection.faces) {
      storeFaces(facesFrom(detection.faces));
      filled = true;
    }
    if (!logos.clubDir && detection.club_logos) {
      logos.clubDir = detection.club_logos.path;
      logos.clubFlat = detection.club_logos.flat;
      filled = true;
    }
    if (!logos.compDir && detection.comp_logos) {
      logos.compDir = detection.comp_logos.path;
      logos.compFlat = detection.comp_logos.flat;
      filled = true;
    }
    if (logos.clubDir || logos.compDir) setLogosConfig(logos);
    if (filled && gfxSwitchState() !== '0') setGfxOn(true);
    return filled;
  } catch {
    return false;
  }
}

export async function reallowFacesDir(): Promise<void> {
  const faces = storedFaces();
  if (!faces) return;
  try {
    storeFaces(facesFrom(await invoke<GfxFolderInfo>('gfx_set_faces_dir', { path: faces.path })));
  } catch {
    // The folder is gone or refused for now: keep the record for the next start.
  }
  invalidateFaces();
}

export async function reallowLogoDirs(): Promise<void> {
  const logos = logosConfig();
  for (const kind of ['club', 'comp'] as const) {
    const dir = kind === 'club' ? logos.clubDir : logos.compDir;
    if (!dir) continue;
    try {
      const info = await invoke<GfxFolderInfo>('gfx_set_logo_dir', { path: dir, kind });
      if (kind === 'club') logos.clubFlat = info.flat;
      else logos.compFlat = info.flat;
    } catch {
      // Keep the stored folder as it was.
    }
  }
  if (logos.clubDir || logos.compDir) setLogosConfig(logos);
  invalidateLogos();
}

/** Sets or, with an empty text, clears the master mapping; answers the number of mapped faces. */
export async function applyMasterConfig(path: string): Promise<number> {
  const trimmed = path.trim();
  const count = await invoke<number>('gfx_set_master_config', { path: trimmed });
  write(MASTER, trimmed === '' ? null : trimmed);
  invalidateFaces();
  return count;
}

export async function reapplyMasterConfig(): Promise<void> {
  const master = storedMasterPath();
  if (master === '') return;
  try {
    await invoke('gfx_set_master_config', { path: master });
    invalidateFaces();
  } catch {
    // A master file that went away leaves the packs' own faces.
  }
}

let started = false;

/**
 * Applies the stored choices to the back end once per page load; `setSwitch` sets the app's pictures switch to
 * what is stored once the folders are known again.
 */
export async function startGraphics(setSwitch: (on: boolean) => void): Promise<void> {
  if (started) return;
  started = true;
  const root = storedGraphicsRoot();
  if (root !== null) {
    try {
      await scanGraphicsRoot(root, { rescan: true });
      setSwitch(gfxSwitchState() === '1');
      await reapplyMasterConfig();
      return;
    } catch {
      // The root is gone: fall back to detection and the single folders.
    }
  }
  const found = await autoDetectOnce();
  await reallowFacesDir();
  await reallowLogoDirs();
  await reapplyMasterConfig();
  if (found) setSwitch(gfxSwitchState() === '1');
}
