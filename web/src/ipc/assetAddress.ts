/**
 * Local files (the pictures of the user's graphics packs) are loaded by their absolute path, carried as one
 * percent-encoded path segment. The back end serves only files of the folders it granted.
 */

/** The browser mode's address of a file: `/asset/{path}?token=TOKEN`. */
export function browserAssetUrl(path: string, token: string): string {
  return `/asset/${encodeURIComponent(path)}?token=${encodeURIComponent(token)}`;
}

/** The desktop window's address of a file, on its `asset` scheme. */
export function desktopAssetUrl(path: string): string {
  return `asset://localhost/${encodeURIComponent(path)}`;
}
