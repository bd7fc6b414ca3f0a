import type { ReactNode } from 'react';
import { NO_FACE_IMAGE } from '../shared/images';

// Faces and logos come from the user's graphics packs; until those are scanned every person shows the neutral
// face and every club its round badge.

/** A player's face picture: the neutral placeholder while no graphics pack knows him. */
export function faceElement(uid: number, name: string, size = 28): ReactNode {
  return (
    <img
      className="face"
      data-uid={uid}
      src={NO_FACE_IMAGE}
      alt=""
      title={name}
      width={size}
      height={size}
      loading="lazy"
    />
  );
}

/** A club's logo at the given size, or the fallback content in a round badge; nothing without a fallback. */
export function crestElement(kind: 'club', id: number | null, size: number, fallback?: ReactNode): ReactNode {
  if (fallback === undefined || fallback === null) return null;
  return (
    <span
      className="club-crest fallback"
      data-kind={kind}
      data-id={id ?? undefined}
      aria-hidden="true"
      style={{ width: size, height: size, fontSize: Math.round(size * 0.5) }}
    >
      {fallback}
    </span>
  );
}
