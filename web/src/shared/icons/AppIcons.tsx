import {
  ArrowLeftRight,
  ChevronDown,
  ChevronLeft,
  CirclePlus,
  ClipboardList,
  Check,
  ExternalLink,
  FileText,
  Folder,
  Funnel,
  Gauge,
  Globe,
  Heart,
  Lightbulb,
  Menu,
  MessageSquareText,
  Plus,
  RotateCw,
  Rows2,
  Columns2,
  Search,
  Settings,
  Star,
  Trash2,
  TriangleAlert,
  Upload,
  User,
  Users,
  X,
} from 'lucide-react';
import { fromLucide, ownIcon, type IconComponent } from './iconKit';

// Drawings the lucide set has no match for: the two community marks, and a few shapes of this page's own.

const twitch = ownIcon(
  <path
    fillRule="evenodd"
    d="M4.3 2 3 5.5V20h5v2.5h2.8l2.7-2.5h4.3l5.2-5.2V2H4.3zM21 13.8 17.8 17h-5l-2.8 2.8V17H6V4h15v9.8zM11 7h2v5h-2V7zm5 0h2v5h-2V7z"
  />,
  { filled: true },
);

const discord = ownIcon(
  <path
    fillRule="evenodd"
    d="M19.3 5.3A16.6 16.6 0 0 0 15.2 4l-.5 1.1a15.4 15.4 0 0 0-4.6 0L9.6 4a16.5 16.5 0 0 0-4.1 1.3C2.9 9.2 2.2 13 2.5 16.8a16.7 16.7 0 0 0 5 2.5l1.1-1.7c-.6-.2-1.2-.5-1.7-.8l.4-.3a11.8 11.8 0 0 0 10.1 0l.4.3c-.5.3-1.1.6-1.7.8l1.1 1.7a16.6 16.6 0 0 0 5-2.5c.4-4.4-.7-8.2-2.9-11.5zM9 14.8a1.7 1.8 0 1 1 0-3.6 1.7 1.8 0 0 1 0 3.6zm6 0a1.7 1.8 0 1 1 0-3.6 1.7 1.8 0 0 1 0 3.6z"
  />,
  { filled: true },
);

const pos = ownIcon(
  <>
    <rect x="3.5" y="3.5" width="17" height="17" rx="2" />
    <circle cx="12" cy="12" r="3" />
  </>,
);

const attr = ownIcon(<path d="M5 20v-7M10 20V6M15 20v-10M20 20V9" />);

const assistant = ownIcon(
  <>
    <path d="M5 3.5h14a2 2 0 0 1 2 2v9a2 2 0 0 1-2 2h-7l-4.5 4v-4H5a2 2 0 0 1-2-2v-9a2 2 0 0 1 2-2z" />
    <path d="M7.5 8.5h9M7.5 12h5.5" />
  </>,
);

const more = ownIcon(
  <>
    <circle cx="12" cy="5" r="1.8" />
    <circle cx="12" cy="12" r="1.8" />
    <circle cx="12" cy="19" r="1.8" />
  </>,
  { filled: true },
);

const tactics = ownIcon(
  <>
    <rect x="3.5" y="3.5" width="17" height="17" rx="2" />
    <circle cx="8" cy="8.5" r="1.2" fill="currentColor" />
    <circle cx="16" cy="10" r="1.2" fill="currentColor" />
    <circle cx="10.5" cy="16" r="1.2" fill="currentColor" />
  </>,
);

/** The page's line icons, one drawing component per name; each draws in the current text colour. */
export const AppIcons = {
  analysis: fromLucide(Gauge),
  player: fromLucide(User),
  team: fromLucide(Users),
  nation: fromLucide(Globe),
  staff: fromLucide(ClipboardList),
  reload: fromLucide(RotateCw),
  filter: fromLucide(Funnel),
  export: fromLucide(Upload),
  settings: fromLucide(Settings),
  heart: fromLucide(Heart),
  twitch,
  discord,
  search: fromLucide(Search),
  check: fromLucide(Check, 2.4),
  x: fromLucide(X, 1.9),
  plus: fromLucide(Plus, 2),
  back: fromLucide(ChevronLeft, 1.9),
  warn: fromLucide(TriangleAlert),
  cols: fromLucide(Columns2),
  rows: fromLucide(Rows2),
  pos,
  contract: fromLucide(FileText),
  attr,
  gen: fromLucide(CirclePlus),
  compare: fromLucide(ArrowLeftRight),
  bulb: fromLucide(Lightbulb),
  feedback: fromLucide(MessageSquareText),
  folder: fromLucide(Folder),
  assistant,
  menu: fromLucide(Menu),
  more,
  ext: fromLucide(ExternalLink),
  star: fromLucide(Star, undefined, 'currentColor'),
  starOff: fromLucide(Star, 1.6),
  caret: fromLucide(ChevronDown, 2),
  tactics,
  trash: fromLucide(Trash2),
} as const satisfies Record<string, IconComponent>;

export type AppIconName = keyof typeof AppIcons;
