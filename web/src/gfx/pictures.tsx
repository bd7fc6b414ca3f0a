import { useEffect, useState, useSyncExternalStore, type CSSProperties, type ReactNode } from 'react';
import { NO_FACE_IMAGE } from '../shared/images';
import {
  clubLogoSrc,
  compLogoSrc,
  faceSrcAsync,
  facesEnabled,
  flatFaceSrc,
  graphicsVersion,
  isMissing,
  logoMapped,
  logoSrcAsync,
  markMissing,
  storedFaces,
  subscribeGraphics,
  type LogoKind,
} from './sources';

/** A person's initials: first and last word's first letters, else the first two characters. */
export function initialsOf(name: string | null | undefined, uid: number): string {
  if (!name) return `#${uid}`.slice(0, 2);
  const words = name
    .trim()
    .split(/\s+/)
    .filter((word) => word !== '');
  const first = words[0]?.[0] ?? '';
  const last = words.length >= 2 ? (words[words.length - 1]?.[0] ?? '') : '';
  const initials = (first + last).toUpperCase();
  return initials !== '' ? initials : name.slice(0, 2).toUpperCase();
}

/** Re-renders the caller whenever the stored graphics choices or the caches change. */
function useGraphicsVersion(): number {
  return useSyncExternalStore(subscribeGraphics, graphicsVersion);
}

/** Whether faces show now (switch on and a faces folder), following every change of the choices. */
export function useFacesEnabled(): boolean {
  useGraphicsVersion();
  return facesEnabled();
}

/** The address a mapped picture answers, kept only while the picture it was asked for is still shown. */
function useMappedAddress(key: string, mapped: boolean, ask: () => Promise<string | null>, version: number) {
  const [answer, setAnswer] = useState<{ key: string; address: string | null } | null>(null);
  const fullKey = `${mapped ? 'm' : 'd'}|${key}|${version}`;
  useEffect(() => {
    if (!mapped) return;
    let live = true;
    void ask().then((address) => {
      if (live) setAnswer({ key: fullKey, address });
    });
    return () => {
      live = false;
    };
    // `ask` follows from the key.
  }, [fullKey, mapped]);
  return answer !== null && answer.key === fullKey ? answer.address : null;
}

/**
 * Remembers a load failure of one address, forgotten when the address changes; after a re-apply the missing
 * set is empty again and the picture is asked for once more.
 */
function useFailed(address: string | null, version: number): [boolean, () => void] {
  const [failed, setFailed] = useState<string | null>(null);
  const key = `${address ?? ''}|${version}`;
  return [
    address !== null && failed === key,
    () => {
      if (address === null) return;
      markMissing(address);
      setFailed(key);
    },
  ];
}

export interface FacePictureProps {
  uid: number;
  name?: string | null | undefined;
  big?: boolean;
  /** Width and height in pixels, where the view sets them. */
  size?: number;
}

/** A player's face from the user's graphics pack, or the neutral placeholder. */
export function FacePicture({ uid, name, big = false, size }: FacePictureProps) {
  const version = useGraphicsVersion();
  const direct = flatFaceSrc(uid);
  const mapped = facesEnabled() && storedFaces()?.flat === false;
  const mappedAddress = useMappedAddress(String(uid), mapped, () => faceSrcAsync(uid), version);
  const address = direct ?? mappedAddress;
  const [failed, fail] = useFailed(address, version);
  const style = size === undefined ? undefined : { width: size, height: size };
  const shown = address === null || failed || isMissing(address) ? null : address;
  return (
    <span className={big ? 'face' : 'pic'} data-uid={uid} style={style}>
      {shown === null ? (
        <img src={NO_FACE_IMAGE} alt={initialsOf(name, uid)} loading="lazy" style={{ objectFit: 'cover' }} />
      ) : (
        <img
          src={shown}
          alt={name || `#${uid}`}
          loading="lazy"
          style={{ objectFit: 'cover' }}
          onError={fail}
        />
      )}
    </span>
  );
}

export interface LogoImageProps {
  kind: LogoKind;
  id: number | null | undefined;
  size?: number;
  className?: string;
  /** The badge's content when there is no picture, mostly the name's first two letters. */
  children?: ReactNode;
}

/** A club's or competition's logo from the user's graphics pack, or the children in a badge. */
export function LogoImage({ kind, id, size = 22, className, children }: LogoImageProps) {
  const version = useGraphicsVersion();
  const direct = kind === 'club' ? clubLogoSrc(id) : compLogoSrc(id);
  const mapped = logoMapped(kind);
  const mappedAddress = useMappedAddress(
    `${kind}:${id ?? ''}`,
    mapped,
    () => logoSrcAsync(kind, id),
    version,
  );
  const address = direct ?? mappedAddress;
  const [failed, fail] = useFailed(address, version);
  if (address === null || failed || isMissing(address)) {
    if (children === undefined || children === null || children === false) return null;
    return (
      <span
        className="crestbadge"
        data-kind={kind}
        data-id={id ?? undefined}
        aria-hidden="true"
        style={{ '--crest-size': `${size}px` } as CSSProperties}
      >
        {children}
      </span>
    );
  }
  return (
    <img
      src={address}
      alt=""
      loading="lazy"
      className={className}
      data-kind={kind}
      data-id={id ?? undefined}
      width={size}
      height={size}
      style={{ objectFit: 'contain', display: 'inline-block', verticalAlign: 'middle' }}
      onError={fail}
    />
  );
}
