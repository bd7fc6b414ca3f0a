import type { RefObject } from 'react';
import { useTranslation } from 'react-i18next';
import { attributeTerm } from '../i18n';
import { useFlag } from '../prefs';
import { derivedStatisticLabel, DERIVED_STATISTICS } from '../profile';
import type { Lens } from '../store';
import {
  ColumnPicker,
  ColumnPickerPopover,
  pickerWithheld,
  reasonText,
  type ColumnPickerItem,
} from '../table';
import { MONEYBALL_PICKER_IDS, fullPickerIds } from './columnCatalogue';

const DERIVED = new Set(DERIVED_STATISTICS.map((stat) => stat.key));

export interface ColumnChooserProps {
  lens: Lens;
  hideAbility: boolean;
  visibleFull: readonly string[];
  onVisibleFull: (ids: string[]) => void;
  visibleMoneyball: readonly string[];
  onVisibleMoneyball: (ids: string[]) => void;
  /** The active role's attribute columns that are not in the visible set. */
  roleDomain: readonly string[];
  roleExcluded: readonly string[];
  onRoleExcluded: (ids: string[]) => void;
  /** The chooser's attributes: the role's, then the standard list. */
  attributes: readonly string[];
  /** Columns the lens never shows (CA and PA outside Full with ability shown). */
  forcedHidden: readonly string[];
  /** Columns width fitting hides. */
  hiddenAtWidth: ReadonlySet<string>;
  interestOffered: boolean;
  onResetFull: () => void;
  onResetMoneyball: () => void;
  onClose: () => void;
  openerRef?: RefObject<HTMLElement | null>;
}

function toggled(ids: readonly string[], id: string): string[] {
  return ids.includes(id) ? ids.filter((other) => other !== id) : [...ids, id];
}

/**
 * The player table's column chooser: the Moneyball set, or the Full/Scout set with its attributes; an overlay
 * with the next overlays, else a popover under its opener.
 */
export function ColumnChooser(props: ColumnChooserProps) {
  const { t } = useTranslation();
  const overlay = useFlag('ui.next.overlays');
  const lenses = { full: t('mode.full'), scout: t('mode.scout'), moneyball: t('mode.moneyball') };
  const label = (id: string) => (DERIVED.has(id) ? derivedStatisticLabel(id) : t(`picker.${id}`));
  const note = (id: string) => (props.hiddenAtWidth.has(id) ? t('picker.hiddenAtWidth') : undefined);
  const item = (id: string, text: string, checked: boolean, onToggle: () => void): ColumnPickerItem => {
    const entry: ColumnPickerItem = { id, label: text, checked, onToggle };
    const hint = note(id);
    if (hint) entry.note = hint;
    return entry;
  };
  const withheld = pickerWithheld(props.lens, props.hideAbility).map((entry) => ({
    label: t(entry.labelKey),
    reason: reasonText(t, entry.reason),
  }));
  const common = {
    title: t('picker.title', { lens: lenses[props.lens] }),
    alwaysShown: [t('columns.player'), t('columns.pos'), t('columns.age')],
    withheld,
    onClose: props.onClose,
    ...(props.openerRef ? { openerRef: props.openerRef } : {}),
  };

  const popover = { onClose: props.onClose, ...(props.openerRef ? { openerRef: props.openerRef } : {}) };

  if (props.lens === 'moneyball') {
    const items = MONEYBALL_PICKER_IDS.map((id) =>
      item(id, label(id), props.visibleMoneyball.includes(id), () =>
        props.onVisibleMoneyball(toggled(props.visibleMoneyball, id)),
      ),
    );
    if (!overlay)
      return (
        <ColumnPickerPopover
          {...popover}
          title={t('picker.popoverTitle')}
          note={t('picker.moneyballNote', {
            grade: t('columns.grade'),
            output: t('columns.output'),
            eff: t('columns.efficiency'),
            asking: t('columns.asking'),
            verdict: t('columns.verdict'),
            attrs: t('picker.attributes'),
            ca: t('columns.ca'),
          })}
          sections={[{ heading: t('picker.moneyballSection'), items }]}
          onReset={props.onResetMoneyball}
        />
      );
    return (
      <ColumnPicker
        {...common}
        sections={[{ items }]}
        footer={t('picker.moneyballFooter', { moneyball: lenses.moneyball })}
        onReset={props.onResetMoneyball}
      />
    );
  }

  const forced = new Set(props.forcedHidden);
  // The overlay leaves out the columns this lens never shows; the popover shows them dimmed and disabled.
  const identity = fullPickerIds(props.interestOffered)
    .filter((id) => !overlay || !forced.has(id))
    .map((id) => {
      const entry = item(id, label(id), props.visibleFull.includes(id), () =>
        props.onVisibleFull(toggled(props.visibleFull, id)),
      );
      if (forced.has(id)) {
        entry.disabled = true;
        entry.title = t('picker.fullOnlyTip');
      }
      return entry;
    });
  const attributes = props.attributes.map((key) => {
    const id = `a:${key}`;
    const name = attributeTerm(key);
    if (props.roleDomain.includes(id)) {
      const entry = item(id, name, !props.roleExcluded.includes(id), () =>
        props.onRoleExcluded(toggled(props.roleExcluded, id)),
      );
      entry.tag = <span className="picker-role-tag">{t('picker.roleTag')}</span>;
      entry.title = t('picker.roleTip');
      return entry;
    }
    return item(id, name, props.visibleFull.includes(id), () =>
      props.onVisibleFull(toggled(props.visibleFull, id)),
    );
  });
  const sections = [
    { heading: t('picker.identity'), items: identity },
    { heading: t('picker.attributes'), items: attributes },
  ];
  if (!overlay)
    return (
      <ColumnPickerPopover
        {...popover}
        title={t('picker.popoverTitle')}
        sections={sections}
        onReset={props.onResetFull}
      />
    );
  return (
    <ColumnPicker
      {...common}
      sections={sections}
      footer={t('picker.fullFooter', lenses)}
      onReset={props.onResetFull}
    />
  );
}
