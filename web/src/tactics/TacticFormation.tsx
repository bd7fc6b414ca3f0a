import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { gameTerm } from '../i18n';
import { roleAbbreviation, roleIdByName } from '../roles';
import { labelWidths, slotPlaces, type TacticPhase } from './formationPlaces';
import type { DecodedSlot, ImportedTactic } from './tacticData';

// A tactic's formation: its slots on a pitch in one phase, then every slot of both phases in a table.

const PHASE_TEXTS = {
  ip: { label: 'tactic.inPossession', title: 'tactic.inPossessionTitle' },
  oop: { label: 'tactic.outOfPossession', title: 'tactic.outOfPossessionTitle' },
} as const;

export function TacticFormation({ tactic }: { tactic: ImportedTactic }) {
  const { t } = useTranslation();
  const [phase, setPhase] = useState<TacticPhase>('ip');
  const slots = tactic.slots;
  if (slots.length === 0) return <p className="note">{t('tactics.formation.noSlots')}</p>;

  const roleText = (role: string | null) => (role ? gameTerm(role) : t('tactics.fit.roleNotRecognized'));
  const places = slotPlaces(slots, phase);
  const widths = labelWidths(places);
  const shownSlot = (slot: DecodedSlot) => (phase === 'ip' ? slot.slot : slot.oopSlot);
  const shownRole = (slot: DecodedSlot) => (phase === 'ip' ? slot.ipRole : slot.oopRole);

  return (
    <div className="tc-formation">
      <div className="seg" role="group" aria-label={t('pitch.phaseAria')}>
        {(['ip', 'oop'] as const).map((which) => (
          <button
            key={which}
            type="button"
            aria-pressed={phase === which}
            title={t(PHASE_TEXTS[which].title)}
            onClick={() => setPhase(which)}
          >
            {t(PHASE_TEXTS[which].label)}
          </button>
        ))}
      </div>
      <div className="tc-pitch" data-testid="tactic-pitch">
        {slots.map((slot, index) => {
          const place = places[index]!;
          const width = widths[index]!;
          const role = shownRole(slot);
          const roleId = roleIdByName(role, phase === 'ip' ? 'IP' : 'OOP');
          return (
            <div
              key={index}
              className="tc-slot"
              data-slot={index}
              data-label-width={width}
              style={{ left: `${place.x}%`, top: `${place.y}%`, width: `${Math.max(0, width)}%` }}
              title={t('tactics.formation.slotTitle', {
                pos: gameTerm(shownSlot(slot)),
                ip: roleText(slot.ipRole),
                oop: roleText(slot.oopRole),
              })}
            >
              <span className="tc-token">
                <b>{roleId ? roleAbbreviation(roleId) : '–'}</b>
                <span className="tc-pos">{gameTerm(place.cell ?? shownSlot(slot))}</span>
              </span>
              <span className="tc-label">{roleText(role)}</span>
            </div>
          );
        })}
      </div>
      <table className="tc-table">
        <caption>{t('tactics.formation.allSlots')}</caption>
        <thead>
          <tr>
            <th>{t('tactics.fit.col.position')}</th>
            <th>{t('tactics.fit.col.ipRole')}</th>
            <th>{t('tactics.fit.col.oopRole')}</th>
          </tr>
        </thead>
        <tbody>
          {slots.map((slot, index) => (
            <tr key={index}>
              <td>{slot.slot ? gameTerm(slot.slot) : '—'}</td>
              <td>{roleText(slot.ipRole)}</td>
              <td>
                {slot.oopSlot !== slot.slot && (
                  <span className="tc-faint">
                    {gameTerm(slot.slot)} → {gameTerm(slot.oopSlot)}
                  </span>
                )}
                {roleText(slot.oopRole)}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
