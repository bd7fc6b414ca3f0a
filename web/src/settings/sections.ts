import { SettingsIcons, type SettingsIconName } from '../shared/icons';
import { AppIcons, type IconComponent } from '../shared/icons';

export type SettingsSectionId =
  'graphics' | 'data' | 'appearance' | 'ratings' | 'privacy' | 'updates' | 'manage' | 'about';

export interface SettingsSection {
  id: SettingsSectionId;
  icon: IconComponent;
  /** English, whatever the page's language: the section search matches these. */
  searchTitle: string;
  keywords: readonly string[];
}

const icon = (name: SettingsIconName) => SettingsIcons[name];

/** The sections in rail and page order. */
export const SETTINGS_SECTIONS: readonly SettingsSection[] = [
  {
    id: 'graphics',
    icon: icon('image'),
    searchTitle: 'Graphics packs',
    keywords: ['graphics', 'faces', 'logos', 'pictures', 'config.xml', 'master'],
  },
  {
    id: 'data',
    icon: icon('database'),
    searchTitle: 'Save & data',
    keywords: [
      'save',
      'data',
      'game',
      'reveal',
      'scout',
      'switch',
      'freshness',
      'reference',
      'league',
      'grades',
      'ability',
      'potential',
      'hide',
    ],
  },
  {
    id: 'appearance',
    icon: icon('palette'),
    searchTitle: 'Appearance',
    keywords: [
      'appearance',
      'density',
      'text size',
      'font',
      'scale',
      'zoom',
      'bigger',
      'currency',
      'money',
      'wage',
      'period',
      'height',
      'units',
      'columns',
      'reset columns',
      'language',
      'idioma',
      'sprache',
      'classic',
      'layout',
      'design',
    ],
  },
  {
    id: 'ratings',
    icon: icon('sliders'),
    searchTitle: 'Role ratings',
    keywords: ['ratings', 'role', 'position', 'weights', 'custom rating'],
  },
  {
    id: 'privacy',
    icon: icon('shield'),
    searchTitle: 'Privacy',
    keywords: ['privacy', 'telemetry', 'usage', 'crash', 'install id'],
  },
  {
    id: 'updates',
    icon: icon('download'),
    searchTitle: 'Updates',
    keywords: ['updates', 'version', 'check', 'release channel', 'stable'],
  },
  {
    id: 'manage',
    icon: icon('reset'),
    searchTitle: 'Data & reset',
    keywords: ['data management', 'reset', 'mode', 'shortlist', 'formation', 'reset all', 'clear'],
  },
  {
    id: 'about',
    icon: AppIcons.feedback,
    searchTitle: 'Ideas & bugs',
    keywords: [
      'feedback',
      'ideas',
      'bugs',
      'support',
      'ko-fi',
      'donate',
      'discord',
      'community',
      'chat',
      'football manager 27',
      'fm27',
      'referral',
    ],
  },
];

/** Whether a section shows for the search text: its title or one of its keywords contains the trimmed query. */
export function sectionMatches(section: SettingsSection, searchText: string): boolean {
  const query = searchText.trim().toLowerCase();
  if (query === '') return true;
  return (
    section.searchTitle.toLowerCase().includes(query) ||
    section.keywords.some((keyword) => keyword.includes(query))
  );
}

export interface SectionPlace {
  id: SettingsSectionId;
  /** The section's top edge relative to the top of the pane's visible area, in pixels. */
  top: number;
  hidden: boolean;
}

export interface PaneScroll {
  scrollTop: number;
  clientHeight: number;
  scrollHeight: number;
}

/** A section counts as reached once its top is this close under the pane's top. */
const REACHED_LINE = 96;

/**
 * The section to mark in the rail: the last visible one whose top has come up to the line under the pane's top
 * (the first section before any has), or the last visible one once the pane is scrolled to its end.
 */
export function activeSection(places: readonly SectionPlace[], pane: PaneScroll): SettingsSectionId | null {
  if (places.length === 0) return null;
  let active = places[0]!.id;
  for (const place of places) {
    if (place.hidden) continue;
    if (place.top - REACHED_LINE > 1) break;
    active = place.id;
  }
  if (pane.scrollTop + pane.clientHeight >= pane.scrollHeight - 4) {
    const visible = places.filter((place) => !place.hidden);
    if (visible.length > 0) active = visible[visible.length - 1]!.id;
  }
  return active;
}
