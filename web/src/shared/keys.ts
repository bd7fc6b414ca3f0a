/** Apple keyboards name the modifier ⌘; every other keyboard Ctrl (in the language's own key name). */
export function isApplePlatform(): boolean {
  return /Mac|iPhone|iPad/.test(navigator.platform || navigator.userAgent);
}

/** The command palette's shortcut as this keyboard names it: "⌘K" on Apple keyboards, else `ctrlK` ("Ctrl K"). */
export function paletteShortcutLabel(ctrlK: string): string {
  return isApplePlatform() ? '⌘K' : ctrlK;
}
