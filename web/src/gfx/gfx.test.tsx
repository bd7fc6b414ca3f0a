import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setTransport, type InvokeArgs } from '../ipc';
import { NO_FACE_IMAGE } from '../shared/images';
import { useTestRoot } from '../test/reactRoot';
import { deferred, flushPromises, scriptedBackEnd, type BackEndScript } from '../test/scriptedTransport';
import { FacePicture, initialsOf, LogoImage } from './pictures';
import {
  applyDetection,
  applyMasterConfig,
  faceSrcAsync,
  facesEnabled,
  flatFaceSrc,
  clubLogoSrc,
  logosConfig,
  logosEnabled,
  MISSING_WARNING,
  reallowFacesDir,
  resetGraphicsForTests,
  scanGraphicsRoot,
  startGraphics,
  storedFaces,
  storedGraphicsRoot,
  type GfxFolderInfo,
} from './sources';

const view = useTestRoot();

const folder = (path: string, flat = true, png_count = 3): GfxFolderInfo => ({
  path,
  png_count,
  capped: false,
  flat,
});

/** A scripted back end whose transport also turns file paths into addresses. */
function backEnd(script: BackEndScript) {
  const transport = scriptedBackEnd(script);
  Object.assign(transport, { assetUrl: (path: string) => `asset:${path}` });
  return transport;
}

const commands = (transport: { calls: Array<{ command: string; args: InvokeArgs }> }) =>
  transport.calls.map((call) => [call.command, call.args]);

const store = (key: string, value: unknown) =>
  window.localStorage.setItem(key, typeof value === 'string' ? value : JSON.stringify(value));

beforeEach(() => {
  window.localStorage.clear();
  resetGraphicsForTests();
});

afterEach(() => {
  setTransport(undefined);
  vi.restoreAllMocks();
});

describe('start-up', () => {
  it('scans the stored root again, takes the stored switch and re-sends the master file', async () => {
    store('fmt_gfx_root', 'D:\\gfx');
    store('fmt_gfx_master', 'D:\\m\\config.xml');
    store('fmt_gfx_on', '1');
    const transport = backEnd({
      gfx_set_graphics_root: () => ({ faces: folder('D:\\gfx\\faces'), club_logos: null, comp_logos: null }),
      gfx_set_master_config: () => 4,
    });
    const setSwitch = vi.fn();
    await startGraphics(setSwitch);
    expect(commands(transport)).toEqual([
      ['gfx_set_graphics_root', { path: 'D:\\gfx' }],
      ['gfx_set_master_config', { path: 'D:\\m\\config.xml' }],
    ]);
    expect(setSwitch).toHaveBeenCalledWith(true);
    expect(storedFaces()).toEqual({ path: 'D:\\gfx\\faces', pngCount: 3, capped: false, flat: true });
  });

  it('falls back to detection and the single folders when the root scan fails', async () => {
    store('fmt_gfx_root', 'D:\\gone');
    store('fmt_faces', { path: 'D:\\faces', pngCount: 1, capped: false });
    const transport = backEnd({
      gfx_set_graphics_root: () => {
        throw "That folder doesn't exist — pick your FM graphics folder.";
      },
      gfx_detect_graphics: () => ({
        faces: folder('C:\\other\\faces'),
        club_logos: folder('C:\\clubs', false),
      }),
      gfx_set_faces_dir: () => folder('D:\\faces', true, 9),
      gfx_set_logo_dir: () => folder('C:\\clubs', false),
    });
    const setSwitch = vi.fn();
    await startGraphics(setSwitch);
    expect(commands(transport)).toEqual([
      ['gfx_set_graphics_root', { path: 'D:\\gone' }],
      ['gfx_detect_graphics', {}],
      ['gfx_set_faces_dir', { path: 'D:\\faces' }],
      ['gfx_set_logo_dir', { path: 'C:\\clubs', kind: 'club' }],
    ]);
    // The stored faces folder stays; only the missing club logos were filled in.
    expect(storedFaces()).toEqual({ path: 'D:\\faces', pngCount: 9, capped: false, flat: true });
    expect(logosConfig()).toEqual({ clubDir: 'C:\\clubs', clubFlat: false });
    expect(window.localStorage.getItem('fmt_gfx_autotried')).toBe('1');
    expect(window.localStorage.getItem('fmt_gfx_root')).toBe('D:\\gone');
    expect(setSwitch).toHaveBeenCalledWith(true);
  });

  it('without a root detects once and leaves the switch alone when nothing is found', async () => {
    const transport = backEnd({ gfx_detect_graphics: () => ({}) });
    const setSwitch = vi.fn();
    await startGraphics(setSwitch);
    expect(commands(transport)).toEqual([['gfx_detect_graphics', {}]]);
    expect(setSwitch).not.toHaveBeenCalled();
    expect(window.localStorage.getItem('fmt_gfx_on')).toBeNull();
  });

  it('does not detect again when faces and logos are both stored', async () => {
    store('fmt_faces', { path: '/p/faces', pngCount: 1, capped: false });
    store('fmt_logos', { compDir: '/p/comps' });
    store('fmt_gfx_root', '');
    const transport = backEnd({
      gfx_set_graphics_root: () => {
        throw 'gone';
      },
      gfx_set_faces_dir: () => {
        throw 'gone';
      },
      gfx_set_logo_dir: () => folder('/p/comps'),
    });
    await startGraphics(vi.fn());
    expect(commands(transport).map(([command]) => command)).toEqual([
      'gfx_set_graphics_root',
      'gfx_set_faces_dir',
      'gfx_set_logo_dir',
    ]);
    expect(storedFaces()?.path).toBe('/p/faces');
  });

  it.each([
    { faces: 'D:\\Packs\\graphics\\faces\\', root: 'D:\\Packs\\graphics' },
    { faces: '/home/me/gfx/FACES', root: '/home/me/gfx' },
    { faces: 'faces', root: 'faces' },
    { faces: 'D:\\Packs\\myfaces', root: 'D:\\Packs\\myfaces' },
  ])('takes the root of the faces folder $faces as $root', ({ faces, root }) => {
    store('fmt_faces', { path: faces, pngCount: 1, capped: false });
    expect(storedGraphicsRoot()).toBe(root);
  });

  it('has no root without a stored root or faces folder', () => {
    expect(storedGraphicsRoot()).toBeNull();
    store('fmt_faces', 'not json');
    expect(storedGraphicsRoot()).toBeNull();
  });
});

describe('the pictures switch', () => {
  it.each([
    { stored: null, faces: false, logos: true },
    { stored: '1', faces: true, logos: true },
    { stored: '0', faces: false, logos: false },
  ])('with fmt_gfx_on $stored faces are $faces and logos $logos', ({ stored, faces, logos }) => {
    backEnd({});
    if (stored !== null) store('fmt_gfx_on', stored);
    store('fmt_faces', { path: '/f', pngCount: 1, capped: false });
    store('fmt_logos', { clubDir: '/c' });
    expect(facesEnabled()).toBe(faces);
    expect(logosEnabled()).toBe(logos);
    expect(flatFaceSrc(7)).toBe(faces ? 'asset:/f/7.png' : null);
    expect(clubLogoSrc(9)).toBe(logos ? 'asset:/c/9.png' : null);
  });

  it('is kept off by a root rescan at start and turned on by a scan of the settings', async () => {
    store('fmt_gfx_on', '0');
    backEnd({ gfx_set_graphics_root: () => ({ faces: folder('/g/faces') }) });
    await scanGraphicsRoot('/g', { rescan: true });
    expect(window.localStorage.getItem('fmt_gfx_on')).toBe('0');
    await scanGraphicsRoot('/g', { rescan: false });
    expect(window.localStorage.getItem('fmt_gfx_on')).toBe('1');
  });

  it('stores nothing when the root scan is refused', async () => {
    backEnd({
      gfx_set_graphics_root: () => {
        throw 'No FM faces or logos found in that folder.';
      },
    });
    await expect(scanGraphicsRoot('/g', { rescan: false })).rejects.toBe(
      'No FM faces or logos found in that folder.',
    );
    expect(window.localStorage.length).toBe(0);
  });
});

describe('applyDetection', () => {
  it('replaces only the kinds it found', () => {
    store('fmt_faces', { path: '/old/faces', pngCount: 5, capped: true, flat: false });
    store('fmt_logos', { clubDir: '/old/clubs', clubFlat: true, compDir: '/old/comps', compFlat: false });
    expect(applyDetection({ club_logos: folder('/new/clubs', false) }, false)).toEqual({
      faces: false,
      club: true,
      comp: false,
    });
    expect(storedFaces()).toEqual({ path: '/old/faces', pngCount: 5, capped: true, flat: false });
    expect(logosConfig()).toEqual({
      clubDir: '/new/clubs',
      clubFlat: false,
      compDir: '/old/comps',
      compFlat: false,
    });
  });

  it('treats records without flat flags as numbered folders', () => {
    backEnd({});
    store('fmt_gfx_on', '1');
    store('fmt_faces', { path: 'D:\\f', pngCount: 1, capped: false });
    store('fmt_logos', { clubDir: 'D:\\c' });
    expect(flatFaceSrc(3)).toBe('asset:D:\\f\\3.png');
    expect(clubLogoSrc(4)).toBe('asset:D:\\c\\4.png');
    expect(clubLogoSrc(null)).toBeNull();
  });
});

describe('mapped addresses', () => {
  beforeEach(() => {
    store('fmt_gfx_on', '1');
    store('fmt_faces', { path: '/pack', pngCount: 1, capped: false, flat: false });
  });

  it('caches an answer once per configuration', async () => {
    const transport = backEnd({ gfx_face_files: () => [[7, '/pack/a/7.png']] });
    expect(await faceSrcAsync(7)).toBe('asset:/pack/a/7.png');
    expect(await faceSrcAsync(7)).toBe('asset:/pack/a/7.png');
    expect(transport.calls).toHaveLength(1);
  });

  it('gives a late answer to its caller but keeps it out of the cache', async () => {
    const late = deferred<unknown>();
    let answers = 0;
    const transport = backEnd({
      gfx_face_files: () => (answers++ === 0 ? late.promise : [[7, '/pack/b/7.png']]),
      gfx_set_master_config: () => 2,
    });
    const first = faceSrcAsync(7);
    await applyMasterConfig(' /m/config.xml ');
    late.resolve([[7, '/pack/a/7.png']]);
    expect(await first).toBe('asset:/pack/a/7.png');
    expect(await faceSrcAsync(7)).toBe('asset:/pack/b/7.png');
    expect(transport.calls.filter((call) => call.command === 'gfx_face_files')).toHaveLength(2);
    expect(window.localStorage.getItem('fmt_gfx_master')).toBe('/m/config.xml');
  });

  it('caches a failed or empty answer as nothing found', async () => {
    const transport = backEnd({
      gfx_face_files: () => {
        throw 'busy';
      },
    });
    expect(await faceSrcAsync(7)).toBeNull();
    expect(await faceSrcAsync(7)).toBeNull();
    expect(transport.calls).toHaveLength(1);
  });

  it('removes the master key when the text is empty', async () => {
    store('fmt_gfx_master', '/m/config.xml');
    const transport = backEnd({ gfx_set_master_config: () => 0 });
    expect(await applyMasterConfig('  ')).toBe(0);
    expect(commands(transport)).toEqual([['gfx_set_master_config', { path: '' }]]);
    expect(window.localStorage.getItem('fmt_gfx_master')).toBeNull();
  });
});

describe('picture components', () => {
  const render = async (node: React.ReactNode) => {
    await act(async () => {
      view.root.render(node);
      await flushPromises();
    });
  };
  const images = () => [...view.container.querySelectorAll('img')];

  it('asks for a failing picture once until the next re-apply', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    store('fmt_gfx_on', '1');
    store('fmt_faces', { path: '/f', pngCount: 1, capped: false });
    backEnd({ gfx_set_faces_dir: () => folder('/f') });
    await render(<FacePicture uid={5} name="Ann Lee" />);
    expect(images()[0]!.getAttribute('src')).toBe('asset:/f/5.png');
    await act(async () => {
      images()[0]!.dispatchEvent(new Event('error'));
    });
    expect(images()[0]!.getAttribute('src')).toBe(NO_FACE_IMAGE);
    expect(images()[0]!.alt).toBe('AL');
    await render(
      <>
        <FacePicture uid={5} name="Ann Lee" />
        <FacePicture uid={5} name="Ann Lee" big />
      </>,
    );
    expect(images().map((img) => img.getAttribute('src'))).toEqual([NO_FACE_IMAGE, NO_FACE_IMAGE]);
    expect(view.container.querySelector('span.face')).not.toBeNull();
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn).toHaveBeenCalledWith(MISSING_WARNING);
    await act(async () => {
      await reallowFacesDir();
      await flushPromises();
    });
    expect(images().map((img) => img.getAttribute('src'))).toEqual(['asset:/f/5.png', 'asset:/f/5.png']);
  });

  it('shows a mapped logo, and the badge for an unknown id or no pack', async () => {
    store('fmt_logos', { clubDir: '/c', clubFlat: false });
    backEnd({
      gfx_logo_files: (args) => ((args as { ids: number[] }).ids[0] === 1 ? [[1, '/c/x/1.png']] : []),
    });
    await render(
      <>
        <LogoImage kind="club" id={1} size={30}>
          AR
        </LogoImage>
        <LogoImage kind="club" id={2}>
          CH
        </LogoImage>
        <LogoImage kind="comp" id={3} />
      </>,
    );
    const img = view.container.querySelector('img')!;
    expect([img.getAttribute('src'), img.width]).toEqual(['asset:/c/x/1.png', 30]);
    const badges = [...view.container.querySelectorAll('.crestbadge')] as HTMLElement[];
    expect(badges.map((badge) => [badge.textContent, badge.style.getPropertyValue('--crest-size')])).toEqual([
      ['CH', '22px'],
    ]);
  });
});

describe('initialsOf', () => {
  it.each([
    { name: 'Ann Lee', uid: 1, initials: 'AL' },
    { name: '  marta  de la  cruz ', uid: 1, initials: 'MC' },
    { name: 'Pelé', uid: 1, initials: 'P' },
    { name: '', uid: 42, initials: '#4' },
    { name: null, uid: 7, initials: '#7' },
    { name: '   ', uid: 7, initials: '  ' },
  ])('of $name is $initials', ({ name, uid, initials }) => {
    expect(initialsOf(name, uid)).toBe(initials);
  });
});
