import { useEffect, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { REC_GRADES } from '../data/recommendation';
import { BODY_TYPES } from '../data/bodyTypes';
import { attributeTerm, bodyTypeLabel, contractTypeTerm, gameTerm } from '../i18n/terms';
import { invoke } from '../ipc';
import { currencySymbol, formatMoney, wagePeriodLabel } from '../money';
import { PrefStore } from '../prefs';
import { foldSlot } from '../roles/familiarity';
import { roleCatalogue } from '../roles/catalogue';
import { interestErrorCode, INTEREST_EXPERIMENTAL_KEY } from '../shared/interestCheck';
import type { PanelContext, PanelState, ReachKindChoice } from './panelMapping';
import type { PanelChange } from './panelPickers';

// The filter panel's rows that are plain controls: labels with their descriptions, toggles and button groups.

/** A row label with its description under it, then its controls. */
export function Row({ label, desc, children }: { label: string; desc?: string; children: ReactNode }) {
  return (
    <div className="fmt-fp-field">
      <div className="fmt-fp-label">
        <span>{label}</span>
        {desc && <small className="fmt-fp-desc">{desc}</small>}
      </div>
      <div className="fmt-fp-controls">{children}</div>
    </div>
  );
}

/** A text box for a number, labelled for assistive technology by its own label. */
export function NumberBox({
  label,
  placeholder,
  value,
  onChange,
  decimal = false,
}: {
  label: string;
  placeholder: string;
  value: string;
  onChange(text: string): void;
  decimal?: boolean;
}) {
  return (
    <input
      inputMode={decimal ? 'decimal' : 'numeric'}
      aria-label={label}
      placeholder={placeholder}
      value={value}
      onChange={(e) => onChange(e.target.value)}
    />
  );
}

/** A switch with its label and, where given, its description. */
export function Toggle({
  label,
  desc,
  checked,
  onChange,
  disabled = false,
}: {
  label: string;
  desc?: string;
  checked: boolean;
  onChange(on: boolean): void;
  disabled?: boolean;
}) {
  return (
    <label className="fmt-fp-toggle">
      <input
        type="checkbox"
        checked={checked}
        disabled={disabled}
        onChange={(e) => onChange(e.target.checked)}
      />{' '}
      <span>{label}</span>
      {desc && <small className="fmt-fp-desc">{desc}</small>}
    </label>
  );
}

/** A group of buttons of which one is pressed. */
export function Choices<T>({
  label,
  value,
  choices,
  onChange,
  isDisabled,
}: {
  label: string;
  value: T;
  choices: ReadonlyArray<{ value: T; text: string; title?: string }>;
  onChange(value: T): void;
  isDisabled?: (value: T) => boolean;
}) {
  return (
    <div role="group" aria-label={label} className="fmt-fp-choices">
      {choices.map((choice) => (
        <button
          key={choice.text}
          type="button"
          aria-pressed={value === choice.value}
          disabled={isDisabled?.(choice.value) ?? false}
          {...(choice.title ? { title: choice.title } : {})}
          onClick={() => onChange(choice.value)}
        >
          {choice.text}
        </button>
      ))}
    </div>
  );
}

export interface BlockProps {
  panel: PanelState;
  change: PanelChange;
  context: PanelContext;
}

/** The contract expiry, release clause and mood rows of "Value & wage". */
export function ContractRows({ panel, change, context }: BlockProps) {
  const { t } = useTranslation();
  return (
    <>
      {context.gameDate != null && (
        <Row label={t('filter.expiry')} desc={t('filter.expiryDesc')}>
          <NumberBox
            label={t('filter.expiry')}
            placeholder="∞"
            value={panel.expiryMonths}
            onChange={(v) => change((d) => (d.expiryMonths = v))}
          />
        </Row>
      )}
      {context.showClause && (
        <>
          <Row label={t('filter.clause')} desc={t('filter.clauseDesc')}>
            <Toggle
              label={t('filter.hasClause')}
              checked={panel.hasClause}
              onChange={(on) => change((d) => (d.hasClause = on))}
            />
            <NumberBox
              decimal
              label={t('filter.clauseMax')}
              placeholder="∞"
              value={panel.clauseMax}
              onChange={(v) => change((d) => (d.clauseMax = v))}
            />
          </Row>
          <Row label={t('filter.mood')} desc={t('filter.moodDesc')}>
            <Toggle
              label={t('filter.unsettled')}
              checked={panel.mood.unsettled}
              onChange={(on) => change((d) => (d.mood.unsettled = on))}
            />
            <Toggle
              label={t('filter.futureMove')}
              checked={panel.mood.has_future_transfer}
              onChange={(on) => change((d) => (d.mood.has_future_transfer = on))}
            />
            <Toggle
              label={t('filter.sellOn')}
              checked={panel.mood.has_sell_on}
              onChange={(on) => change((d) => (d.mood.has_sell_on = on))}
            />
          </Row>
        </>
      )}
    </>
  );
}

/** The wage cap's description: thousands in the chosen currency and period. */
export function wageCapDesc(t: (key: string, options?: Record<string, unknown>) => string): string {
  return t('filter.wageCapDesc', { sym: currencySymbol(), suffix: wagePeriodLabel() });
}

/** The gems description with its price ceiling. */
export const GEM_VALUE_MAX = 8_000_000;

export function GemsRow({ panel, change }: BlockProps) {
  const { t } = useTranslation();
  return (
    <Toggle
      label={t('filter.gems')}
      desc={t('filter.gemsDesc', { max: formatMoney(GEM_VALUE_MAX) })}
      checked={panel.flags.gem_only}
      onChange={(on) => change((d) => (d.flags.gem_only = on))}
    />
  );
}

export const CONTRACT_TYPES = ['', 'Free Agent', 'Permanent', 'Loan', 'Youth', 'Amateur', 'Non-Contract'];

export function ContractTypeBlock({ panel, change }: BlockProps) {
  const { t } = useTranslation();
  return (
    <>
      <h4>{t('filter.contractType')}</h4>
      <Choices
        label={t('filter.contractType')}
        value={panel.contractType}
        choices={CONTRACT_TYPES.map((type) => ({
          value: type,
          text: type === '' ? t('filter.any') : contractTypeTerm(type),
        }))}
        onChange={(v) => change((d) => (d.contractType = v))}
      />
      <Toggle
        label={t('filter.showRetiring')}
        desc={t('filter.showRetiringDesc')}
        checked={panel.showRetiring}
        onChange={(on) => change((d) => (d.showRetiring = on))}
      />
      <Toggle
        label={t('filter.showStaff')}
        desc={t('filter.showStaffDesc')}
        checked={panel.showStaff}
        onChange={(on) => change((d) => (d.showStaff = on))}
      />
    </>
  );
}

/** "Availability & minutes", "Production (this season)", the recommendation and the per-90 minimums. */
export function PerformanceBlock({ panel, change, context }: BlockProps) {
  const { t } = useTranslation();
  const number = (key: keyof PanelState['numbers'], label: string) => (
    <NumberBox
      label={label}
      placeholder={t('filter.none')}
      value={panel.numbers[key]}
      onChange={(v) => change((d) => (d.numbers[key] = v))}
    />
  );
  const rate = (key: keyof PanelState['rates'], label: string, placeholder: string) => (
    <NumberBox
      decimal
      label={label}
      placeholder={placeholder}
      value={panel.rates[key]}
      onChange={(v) => change((d) => (d.rates[key] = v))}
    />
  );
  return (
    <>
      <h4>{t('filter.availability')}</h4>
      <Toggle
        label={t('filter.transferListed')}
        desc={t('filter.transferListedDesc')}
        checked={panel.flags.transfer_listed_only}
        onChange={(on) => change((d) => (d.flags.transfer_listed_only = on))}
      />
      <Toggle
        label={t('filter.loanListed')}
        desc={t('filter.loanListedDesc')}
        checked={panel.flags.loan_listed_only}
        onChange={(on) => change((d) => (d.flags.loan_listed_only = on))}
      />
      <Toggle
        label={t('filter.hideNfs')}
        desc={t('filter.hideNfsDesc')}
        checked={panel.hideNotForSale}
        onChange={(on) => change((d) => (d.hideNotForSale = on))}
      />
      <Toggle
        label={t('filter.newgens')}
        desc={t('filter.newgensDesc')}
        checked={panel.flags.is_regen}
        onChange={(on) => change((d) => (d.flags.is_regen = on))}
      />
      <Row label={t('filter.matches')} desc={t('filter.matchesDesc')}>
        {number('apps_min', t('filter.matchesFrom'))}
        {number('apps_max', t('filter.matchesTo'))}
      </Row>
      <Row label={t('filter.minutes')} desc={t('filter.minutesDesc')}>
        {number('minutes_min', t('filter.minutesFrom'))}
        {number('minutes_max', t('filter.minutesTo'))}
      </Row>
      <h4>{t('filter.production')}</h4>
      <Row label={t('filter.goals')} desc={t('filter.goalsDesc')}>
        {number('goals_min', t('filter.goals'))}
      </Row>
      <Row label={t('filter.assists')} desc={t('filter.assistsDesc')}>
        {number('assists_min', t('filter.assists'))}
      </Row>
      <Row label={t('filter.rating')} desc={t('filter.ratingDesc')}>
        {rate('avg_rating_min', t('filter.rating'), t('filter.none'))}
      </Row>
      {context.recShown && (
        <Row label={t('filter.rec')} desc={t('filter.recDesc')}>
          <select
            aria-label={t('filter.rec')}
            value={panel.recGrade ?? ''}
            onChange={(e) => change((d) => (d.recGrade = e.target.value === '' ? null : e.target.value))}
          >
            <option value="">{t('filter.any')}</option>
            {REC_GRADES.map(({ grade }) => (
              <option key={grade} value={grade}>
                {t('filter.recOrBetter', { grade })}
              </option>
            ))}
          </select>
        </Row>
      )}
      {(
        [
          ['goals_per90_min', 'filter.goalsPer90'],
          ['assists_per90_min', 'filter.assistsPer90'],
          ['ga_per90_min', 'filter.gaPer90'],
        ] as const
      ).map(([key, label]) => (
        <Row key={key} label={t(label)} desc={t('filter.per90Desc')}>
          {rate(key, t(label), t('filter.none'))}
        </Row>
      ))}
    </>
  );
}

const HOMEGROWN_CHOICES: ReadonlyArray<[string | null, string]> = [
  [null, 'filter.any'],
  ['club', 'filter.hgClub'],
  ['nation', 'filter.hgNation'],
  ['either', 'filter.hgEither'],
  ['none', 'filter.hgNone'],
];

export function homegrownChoices(t: (key: string) => string) {
  return HOMEGROWN_CHOICES.map(([value, key]) => ({ value, text: t(key) }));
}

/** The role select's text of a role: phase, name and its positions folded. */
export function roleOptionText(role: { phase: string; name: string; slots: readonly string[] }): string {
  const slots = [...new Set(role.slots.map(foldSlot))].join('/');
  return `${role.phase} · ${gameTerm(role.name)} (${slots})`;
}

/** A fit number as typed: clamped to 0..100 and rounded; empty gives the stand-in. */
export function fitNumber(text: string, empty: number): number {
  if (text.trim() === '') return empty;
  const value = Number(text);
  if (!Number.isFinite(value)) return empty;
  return Math.min(100, Math.max(0, Math.round(value)));
}

/** "Role fit (current or projected — matches the table %)". */
export function RoleBlock({ panel, change }: BlockProps) {
  const { t } = useTranslation();
  const roles = roleCatalogue();
  const role = roles.find((r) => r.id === panel.roleId);
  const noRole = !role;
  return (
    <>
      <h4>{t('filter.roleFit')}</h4>
      <select
        aria-label={t('filter.role')}
        value={panel.roleId}
        onChange={(e) => change((d) => (d.roleId = e.target.value))}
      >
        <option value="">{t('filter.noRole')}</option>
        {roles.map((r) => (
          <option key={r.id} value={r.id}>
            {roleOptionText(r)}
          </option>
        ))}
      </select>
      <div className="fmt-fp-row">
        <span>{t('filter.fitFrom')}</span>
        <input
          type="number"
          min={0}
          max={100}
          aria-label={t('filter.fitFrom')}
          disabled={noRole}
          value={panel.fitFrom}
          onChange={(e) => change((d) => (d.fitFrom = fitNumber(e.target.value, 0)))}
        />
        <span>{t('filter.fitTo')}</span>
        <input
          type="number"
          min={0}
          max={100}
          aria-label={t('filter.fitTo')}
          disabled={noRole}
          value={panel.fitTo}
          onChange={(e) => change((d) => (d.fitTo = fitNumber(e.target.value, 100)))}
        />
        <span>{panel.fitTo >= 100 ? t('filter.fitAnyMax') : '%'}</span>
      </div>
      <input
        type="range"
        min={0}
        max={100}
        step={1}
        aria-label={t('filter.fitSlider')}
        disabled={noRole}
        value={panel.fitFrom}
        onChange={(e) => change((d) => (d.fitFrom = fitNumber(e.target.value, 0)))}
      />
      {role && (
        <div className="fmt-fp-picked">
          <span>{t('filter.key')}</span>
          {role.key.map((a) => (
            <span key={a} className="fmt-chip">
              {attributeTerm(a)}
            </span>
          ))}
        </div>
      )}
    </>
  );
}

export function BuildBlock({ panel, change }: BlockProps) {
  const { t } = useTranslation();
  return (
    <>
      <h4>{t('filter.build')}</h4>
      <Choices<number | null>
        label={t('filter.build')}
        value={panel.build}
        choices={[
          { value: null, text: t('filter.any') },
          ...BODY_TYPES.map((type, index) => ({
            value: index,
            text: bodyTypeLabel(index) ?? type.label,
            title: gameTerm(type.gameName),
          })),
        ]}
        onChange={(v) => change((d) => (d.build = v))}
      />
    </>
  );
}

interface InterestSupport {
  build?: string;
  experimental?: boolean;
  enabled?: boolean;
}

/** Support codes under which FM27 cannot be asked at all. */
const BLOCKING_CODES = new Set(['buildUnsupported', 'notFm27', 'experimentalOff']);

const VERDICT_CLASSES: ReadonlyArray<[string | null, (t: (key: string) => string) => string]> = [
  [null, (t) => t('filter.any')],
  ['interested', () => gameTerm('Interested')],
  ['notInterested', () => gameTerm('Not Interested')],
  ['unknown', (t) => t('verdicts.interest.unknown')],
];

/** "Will they join you?" on an FM27 save in live mode: FM27's own verdicts, once its support is known. */
export function VerdictBlock({ panel, change, lensFull }: BlockProps & { lensFull: boolean }) {
  const { t } = useTranslation();
  const [support, setSupport] = useState<InterestSupport | null>(null);
  const [code, setCode] = useState<string | null>(null);
  const [experimental, setExperimental] = useState(() => PrefStore.flag(INTEREST_EXPERIMENTAL_KEY));
  useEffect(() => {
    if (!lensFull) return;
    let current = true;
    setCode(null);
    invoke<InterestSupport>('fm27_interest_support', { experimental }).then(
      (answer) => {
        if (!current) return;
        const known = typeof answer === 'object' && answer !== null ? answer : {};
        setSupport(known);
        setCode(known.enabled === false ? 'experimentalOff' : null);
      },
      (reason: unknown) => {
        if (current) setCode(interestErrorCode(reason));
      },
    );
    return () => {
      current = false;
    };
  }, [lensFull, experimental]);
  if (!lensFull) return <p className="fmt-fp-desc">{t('filter.fullOnly')}</p>;
  const blocked = code !== null && BLOCKING_CODES.has(code);
  const classes = VERDICT_CLASSES.map(([value, text]) => ({ value, text: text(t) }));
  return (
    <>
      <Choices
        label={t('filter.interest27')}
        value={panel.interest27}
        choices={classes}
        isDisabled={(v) => blocked && v !== null}
        onChange={(v) => change((d) => (d.interest27 = v))}
      />
      <p className="fmt-fp-desc">{t('filter.interest27Note')}</p>
      <Choices
        label={gameTerm('Loan only')}
        value={panel.loan27}
        choices={classes}
        isDisabled={(v) => blocked && v !== null}
        onChange={(v) => change((d) => (d.loan27 = v))}
      />
      <p className="fmt-fp-desc">{t('filter.loan27Note')}</p>
      <Toggle
        label={t('filter.withinReach')}
        desc={t('filter.withinReachDesc')}
        checked={panel.withinReach27}
        disabled={blocked}
        onChange={(on) => change((d) => (d.withinReach27 = on))}
      />
      {support?.experimental === true && (
        <Toggle
          label={t('filter.useExperimental', { build: support.build ?? '' })}
          checked={experimental}
          onChange={(on) => {
            PrefStore.setFlag(INTEREST_EXPERIMENTAL_KEY, on);
            if (!on) change((d) => (d.interest27 = null));
            setExperimental(on);
          }}
        />
      )}
      {code !== null && (
        <p className="fmt-fp-error" role="status">
          {t('filter.supportError', { code })}
        </p>
      )}
    </>
  );
}

/** "Will they join you?" outside FM27's own verdicts: the reputation-based reach, or its note on FM27. */
export function ReachBlock({ panel, change, context }: BlockProps) {
  const { t } = useTranslation();
  const fm27 = context.fm27;
  return (
    <>
      <Choices<ReachKindChoice>
        label={t('filter.willTheyJoin')}
        value={panel.reachKind}
        choices={[
          ...(fm27 ? [] : [{ value: 'any' as const, text: t('filter.any') }]),
          { value: 'transfer', text: t('filter.reachTransfer') },
          { value: 'loan', text: t('filter.reachLoan') },
        ]}
        isDisabled={() => fm27}
        onChange={(v) => change((d) => (d.reachKind = v))}
      />
      <p className="fmt-fp-desc">{fm27 ? t('filter.reachFm27Note') : t('filter.reachNote')}</p>
    </>
  );
}
