export { AppIcons, type AppIconName } from './AppIcons';
export { SettingsIcons, type SettingsIconName } from './SettingsIcons';
export { ICON_STROKE, fromLucide, ownIcon, type IconComponent, type IconProps } from './iconKit';
