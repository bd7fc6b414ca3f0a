import {
  Database,
  Download,
  Image,
  Info,
  Lock,
  Palette,
  Pencil,
  RefreshCw,
  RotateCcw,
  Scan,
  ShieldCheck,
  SlidersHorizontal,
  Trash2,
} from 'lucide-react';
import { fromLucide, ownIcon, type IconComponent } from './iconKit';

const coin = ownIcon(
  <>
    <circle cx="12" cy="12" r="8.5" />
    <circle cx="12" cy="12" r="5" />
  </>,
);

/** The settings page's own icons, drawn with the same stroke as the page's line icons. */
export const SettingsIcons = {
  image: fromLucide(Image),
  database: fromLucide(Database),
  palette: fromLucide(Palette),
  shield: fromLucide(ShieldCheck),
  download: fromLucide(Download),
  sliders: fromLucide(SlidersHorizontal),
  scan: fromLucide(Scan),
  reset: fromLucide(RotateCcw),
  lock: fromLucide(Lock),
  trash: fromLucide(Trash2),
  pencil: fromLucide(Pencil),
  info: fromLucide(Info),
  refresh: fromLucide(RefreshCw),
  coin,
} as const satisfies Record<string, IconComponent>;

export type SettingsIconName = keyof typeof SettingsIcons;
