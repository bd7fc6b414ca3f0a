import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { isDiscordSeen, setDiscordSeen } from '../prefs';
import { openCommunity } from '../shared';
import { CommunityIcon } from '../shared/frameIcons';

/**
 * A one-time invitation to the community. Joining and dismissing both end it for good; the frame holds it back
 * while one of its notice bars needs the room.
 */
export function CommunityNotice({ heldBack }: { heldBack: boolean }) {
  const { t } = useTranslation();
  const [seen, setSeen] = useState(isDiscordSeen);
  if (seen || heldBack) return null;

  const finish = () => {
    setDiscordSeen(true);
    setSeen(true);
  };

  return (
    <section className="community-notice" role="region" aria-label={t('discord.announceTitle')}>
      <CommunityIcon />
      <strong>{t('discord.announceTitle')}</strong>
      <span>{t('discord.announceBody')}</span>
      <button type="button" onClick={finish}>
        {t('discord.announceDismiss')}
      </button>
      <button
        type="button"
        onClick={() => {
          void openCommunity('announce');
          finish();
        }}
      >
        <CommunityIcon />
        {t('discord.cta')}
      </button>
    </section>
  );
}
