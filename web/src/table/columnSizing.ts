// The widths the data tables start from and the floors width fitting keeps, by column id or class.

/** A column can never be narrower than this by hand. */
export const MIN_COLUMN_WIDTH = 48;
/** Auto-fit stops at this width, and pads the widest content by this much. */
export const AUTO_FIT_MAX = 600;
export const AUTO_FIT_PADDING = 26;

/** A column as the sizing rules see it: its id and its class names. */
export interface SizedColumn {
  id: string;
  classes?: readonly string[];
}

function hasClass(column: SizedColumn, name: string): boolean {
  return column.classes?.includes(name) ?? false;
}

function isAttributeColumn(id: string): boolean {
  return id.startsWith('a:');
}

/** The width a column starts at; the position column is wider where the AMC label runs past three characters. */
export function defaultColumnWidth(column: SizedColumn, longPositionLabels = false): number {
  const { id } = column;
  switch (id) {
    case 'rank':
      return 46;
    case 'player':
      return 250;
    case 'role':
      return 220;
    case 'roles':
      return 210;
    case 'fit':
    case 'rolefit':
      return 86;
    case 'pos':
      return longPositionLabels ? 128 : 92;
    case 'nat':
      return 56;
    case 'verdict':
    case 'vsnat':
    case 'grade':
      return 96;
  }
  if (isAttributeColumn(id)) return 64;
  if (hasClass(column, 'num')) return 84;
  return 112;
}

/** The narrowest a column may be dragged; only the position column has a floor of its own. */
export function minimumColumnWidth(column: SizedColumn, longPositionLabels = false): number {
  if (column.id === 'pos') return longPositionLabels ? 96 : 68;
  return MIN_COLUMN_WIDTH;
}

/** The width below which width fitting does not shrink a column. */
export function baseMinimumWidth(column: SizedColumn): number {
  const { id } = column;
  switch (id) {
    case 'player':
      return 210;
    case 'value':
    case 'wage':
    case 'clause':
      return 96;
    case 'pos':
      return 80;
    case 'role':
      return 150;
    case 'rank':
    case 'nat':
      return 44;
    case 'verdict':
    case 'grade':
    case 'rec':
      return 72;
  }
  if (isAttributeColumn(id)) return 44;
  if (hasClass(column, 'num')) return 56;
  return 72;
}

/** Money columns never shrink below their natural width. */
export const KEEP_NATURAL_WIDTH: ReadonlySet<string> = new Set(['value', 'wage', 'clause']);

/**
 * 1 hides first (`col-hide-sm`), 2 next (`col-hide-xs`), then the attribute columns (`a:` ids, the longest
 * run of narrow columns), 0 never.
 */
export function hidePriority(column: SizedColumn): number {
  if (hasClass(column, 'col-hide-sm')) return 1;
  if (hasClass(column, 'col-hide-xs')) return 2;
  if (column.id.startsWith('a:')) return 3;
  return 0;
}
