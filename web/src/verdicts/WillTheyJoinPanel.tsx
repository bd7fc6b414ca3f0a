import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useAppStore } from '../store';
import {
  interestClassColour,
  interestClassText,
  interestVerdictTitle,
  type InterestVerdict,
} from './interest';
import {
  askInterestVerdicts,
  askLoanVerdicts,
  interestSupportExperimental,
  loanAskable,
  type AskedVerdicts,
} from './playerVerdicts';
import { checkErrorText } from './statusLines';
import { verdictReadKey } from './verdictBars';

/** The player the panel asks about: a loan only when he has a club and is not on loan there. */
export interface JoinCandidate {
  uid: number;
  club_id: number | null;
  contract_type: string | null;
}

type Asked = { verdict: InterestVerdict; failure: string | null } | 'checking';

function oneOf(answers: AskedVerdicts, uid: number): Asked {
  return {
    verdict: answers.verdicts.get(uid) ?? { cls: 'unknown', reason: 'notRead' },
    failure: answers.failure,
  };
}

function VerdictChip({ asked }: { asked: Asked }) {
  const { t } = useTranslation();
  if (asked === 'checking') return <span className="chip">{t('verdicts.line.checking')}</span>;
  const { verdict, failure } = asked;
  return (
    <span
      className="chip"
      data-class={verdict.cls}
      style={{ color: interestClassColour(verdict.cls) }}
      title={failure !== null ? checkErrorText(t, failure) : interestVerdictTitle(verdict)}
    >
      {interestClassText(verdict.cls)}
    </span>
  );
}

/**
 * "Will they join you?" on a player's profile (FM27 save, Full lens, a player not ours): FM27's transfer
 * interest for the managed club, and for a player with a club who is not on loan the stored loan verdict.
 * Asked again for every read.
 */
export function WillTheyJoinPanel({ player }: { player: JoinCandidate }) {
  const { t } = useTranslation();
  const readKey = useAppStore((s) => verdictReadKey(s.readStatus));
  const loan = loanAskable(player);
  const [experimental, setExperimental] = useState(false);
  const [transfer, setTransfer] = useState<Asked>('checking');
  const [loanVerdict, setLoanVerdict] = useState<Asked>('checking');
  const { uid } = player;

  useEffect(() => {
    let live = true;
    setExperimental(false);
    setTransfer('checking');
    setLoanVerdict('checking');
    void interestSupportExperimental().then((on) => live && setExperimental(on));
    void askInterestVerdicts([uid]).then((answers) => live && setTransfer(oneOf(answers, uid)));
    if (loan) void askLoanVerdicts([uid]).then((answers) => live && setLoanVerdict(oneOf(answers, uid)));
    return () => {
      live = false;
    };
  }, [uid, loan, readKey]);

  return (
    <section className="panel" data-testid="join-panel">
      <header className="panel-head">
        <h3>{t('filter.willTheyJoin')}</h3>
      </header>
      <div className="join-row" data-kind="transfer">
        <span className="join-label">{t('filter.interest27')}</span>
        {experimental && <span className="badge">{t('club.plan.experimental')}</span>}
        <VerdictChip asked={transfer} />
      </div>
      {loan && (
        <div className="join-row" data-kind="loan">
          <span className="join-label">{t('club.plan.loanLabel')}</span>
          <VerdictChip asked={loanVerdict} />
        </div>
      )}
    </section>
  );
}
