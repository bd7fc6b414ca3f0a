import { afterEach, describe, expect, it } from 'vitest';
import { BrowserTransport } from './browserTransport';
import { DesktopTransport } from './desktopTransport';
import { assetUrl } from './assetUrl';
import { setTransport } from './select';

const bridge = { invoke: () => Promise.resolve('onull'), onEvent: () => () => undefined };

describe('asset addresses', () => {
  afterEach(() => setTransport(undefined));

  it.each([
    ['/home/u/faces/12345.png', '%2Fhome%2Fu%2Ffaces%2F12345.png'],
    ['/packs/A & B/#1 ?.png', '%2Fpacks%2FA%20%26%20B%2F%231%20%3F.png'],
    ['/p/../etc/passwd', '%2Fp%2F..%2Fetc%2Fpasswd'],
    ['/fotos/Müller.png', '%2Ffotos%2FM%C3%BCller.png'],
  ])('carries %s as one segment on both transports', (path, segment) => {
    setTransport(new BrowserTransport({ token: 'ab12' }));
    expect(assetUrl(path)).toBe(`/asset/${segment}?token=ab12`);
    setTransport(new DesktopTransport(bridge));
    expect(assetUrl(path)).toBe(`asset://localhost/${segment}`);
  });

  it('has no address without a back end', () => {
    setTransport(null);
    expect(assetUrl('/a.png')).toBeNull();
  });
});
