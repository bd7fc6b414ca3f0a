import { Minus, Square } from 'lucide-react';
import { AppIcons, fromLucide } from './icons';
import { AppMark } from './images';

// The shell's names for the page's shared icons, so the shell's screens read as before.

export const MinimizeIcon = fromLucide(Minus);
export const MaximizeIcon = fromLucide(Square);
export const CloseIcon = AppIcons.x;
export const BackIcon = AppIcons.back;
export const AnalysisIcon = AppIcons.analysis;
export const PlayerIcon = AppIcons.player;
export const TeamIcon = AppIcons.team;
export const StaffIcon = AppIcons.staff;
export const NationIcon = AppIcons.nation;
export const TacticsIcon = AppIcons.tactics;
export const MenuIcon = AppIcons.menu;
export const CommunityIcon = AppIcons.discord;

/** The product mark at the small size the title bar and header use. */
export function BrandMark({ size = 18 }: { size?: number }) {
  return <AppMark size={size} />;
}
