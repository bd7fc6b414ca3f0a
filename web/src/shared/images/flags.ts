/**
 * Which flag a nation shows: by the game's nation id, which does not depend on the language of the save, or by
 * the nation's name as the game spells it in English, folded so accents and punctuation do not matter.
 */

// Game nation id, a blank, the flag code; entries separated by commas.
const NATION_ID_TABLE = `
  2 sx, 4 mf, 5 dz, 6 ao, 7 bj, 8 bw, 9 bf, 10 bi, 11 cm, 12 cv, 13 cf, 14 td, 15 dj, 16 eg, 17 gq,
  18 et, 19 ga, 20 gm, 21 gh, 22 gn, 23 gw, 24 ci, 25 ke, 26 ls, 27 lr, 28 ly, 30 mw, 31 ml, 32 mr,
  33 mu, 34 ma, 35 mz, 36 na, 37 ne, 38 ng, 39 rw, 40 st, 41 sn, 42 sc, 43 sl, 45 za, 46 sd, 47 sz,
  48 tz, 49 cg, 50 tg, 51 tn, 52 ug, 53 cd, 54 zm, 55 zw, 106 af, 107 bh, 108 bd, 109 bn, 110 cn, 111 hk,
  112 in, 113 id, 114 ir, 115 iq, 116 jp, 117 jo, 119 kz, 121 kg, 122 la, 123 lb, 125 my, 126 mv, 128 np,
  130 om, 131 pk, 132 qa, 133 sa, 134 sg, 135 kr, 137 sy, 138 tw, 139 tj, 140 th, 141 ph, 143 ae, 144 uz,
  145 vn, 146 ye, 359 ag, 360 aw, 361 bb, 362 bz, 363 bm, 364 ca, 365 ky, 366 cr, 368 dm, 370 sv, 371 gd,
  373 gt, 374 gy, 375 ht, 376 hn, 377 jm, 379 mx, 380 cw, 381 ni, 382 pa, 383 pr, 384 lc, 385 kn, 386 vc,
  387 sr, 388 bs, 389 tt, 390 us, 752 al, 753 ad, 754 am, 755 at, 756 az, 757 be, 758 by, 759 ba, 760 bg,
  761 hr, 762 cy, 763 cz, 764 dk, 765 gb-eng, 766 ee, 767 fo, 768 fi, 769 fr, 770 ge, 771 de, 772 gr,
  773 hu, 774 is, 775 il, 776 it, 777 lv, 778 li, 779 lt, 780 lu, 781 mk, 782 mt, 783 md, 784 nl,
  785 gb-nir, 786 no, 787 pl, 788 pt, 789 ie, 790 ro, 791 ru, 793 gb-sct, 794 sk, 795 si, 796 es, 797 se,
  798 ch, 799 tr, 800 ua, 801 gb-wls, 802 rs, 1241 wf, 1435 au, 1437 fj, 1438 nz, 1441 pf, 1443 vu,
  1444 ws, 1649 ar, 1650 bo, 1651 br, 1652 cl, 1653 co, 1654 ec, 1655 py, 1656 pe, 1657 uy, 1658 ve,
  1662 ps, 2082 km, 5071 me, 6020 ss, 11455 do, 17786 gi, 17787 bq, 21337 xk, 31454 bl, 56277 tl,
  56899 fm, 58439 tz
`;

// Folded nation name, a blank, the flag code; entries separated by semicolons. Several spellings the game
// uses across editions and languages lead to one flag.
const NATION_NAME_TABLE = `
  algeria dz; angola ao; benin bj; botswana bw; burkina faso bf; burundi bi; cameroon cm;
  cape verde islands cv; cape verde cv; central african republic cf; chad td; djibouti dj; egypt eg;
  equatorial guinea gq; ethiopia et; gabon ga; gambia gm; ghana gh; guinea gn; guinea bissau gw;
  ivory coast ci; cote d ivoire ci; kenya ke; lesotho ls; liberia lr; libya ly; malawi mw; mali ml;
  mauritania mr; mauritius mu; morocco ma; mozambique mz; namibia na; niger ne; nigeria ng; rwanda rw;
  sao tome and principe st; senegal sn; seychelles sc; sierra leone sl; south africa za; sudan sd;
  eswatini sz; swaziland sz; tanzania tz; congo cg; togo tg; tunisia tn; uganda ug;
  democratic republic of congo cd; dr congo cd; zambia zm; zimbabwe zw; comoros km; south sudan ss;
  zanzibar tz; madagascar mg; eritrea er; somalia so; afghanistan af; bahrain bh; bangladesh bd;
  brunei darussalam bn; brunei bn; china pr cn; china cn; hong kong china pr hk; hong kong hk; india in;
  indonesia id; iran ir; iraq iq; japan jp; jordan jo; kazakhstan kz; kyrgyzstan kg; laos la; lebanon lb;
  malaysia my; maldives mv; nepal np; oman om; pakistan pk; qatar qa; saudi arabia sa; singapore sg;
  south korea kr; korea republic kr; north korea kp; korea dpr kp; syria sy; chinese taipei china pr tw;
  chinese taipei tw; taiwan tw; tajikistan tj; thailand th; philippines ph; united arab emirates ae;
  uzbekistan uz; vietnam vn; yemen ye; east timor tl; timor leste tl; macau mo; mongolia mn; myanmar mm;
  cambodia kh; sri lanka lk; bhutan bt; turkmenistan tm; kuwait kw; guam gu; antigua and barbuda ag;
  aruba aw; barbados bb; belize bz; bermuda bm; canada ca; cayman islands ky; costa rica cr; dominica dm;
  el salvador sv; grenada gd; guatemala gt; guyana gy; haiti ht; honduras hn; jamaica jm; mexico mx;
  curacao cw; nicaragua ni; panama pa; puerto rico pr; saint lucia lc; st lucia lc;
  saint kitts and nevis kn; st kitts and nevis kn; saint vincent and the grenadines vc;
  st vincent and the grenadines vc; suriname sr; bahamas bs; trinidad and tobago tt; united states us;
  usa us; united states of america us; dominican republic do; sint maarten sx; saint martin mf;
  bonaire bq; saint barthelemy bl; st barthelemy bl; cuba cu; montserrat ms; anguilla ai;
  british virgin islands vg; us virgin islands vi; turks and caicos islands tc; greenland gl; albania al;
  andorra ad; armenia am; austria at; azerbaijan az; belgium be; belarus by; bosnia and herzegovina ba;
  bulgaria bg; croatia hr; cyprus cy; czechia cz; czech republic cz; denmark dk; england gb-eng;
  estonia ee; faroe islands fo; finland fi; france fr; georgia ge; germany de; greece gr; hungary hu;
  iceland is; israel il; italy it; latvia lv; liechtenstein li; lithuania lt; luxembourg lu;
  north macedonia mk; macedonia mk; malta mt; moldova md; netherlands nl; holland nl;
  northern ireland gb-nir; n ireland gb-nir; norway no; poland pl; portugal pt; republic of ireland ie;
  ireland ie; romania ro; russia ru; scotland gb-sct; slovakia sk; slovenia si; spain es; sweden se;
  switzerland ch; turkiye tr; turkey tr; ukraine ua; wales gb-wls; serbia rs; montenegro me; kosovo xk;
  gibraltar gi; san marino sm; monaco mc; vatican city va; united kingdom gb; great britain gb;
  wallis and futuna islands wf; wallis and futuna wf; australia au; fiji fj; new zealand nz; tahiti pf;
  french polynesia pf; vanuatu vu; samoa ws; micronesia fm; american samoa as; cook islands ck;
  new caledonia nc; papua new guinea pg; solomon islands sb; tonga to; kiribati ki; tuvalu tv; palau pw;
  marshall islands mh; nauru nr; niue nu; argentina ar; bolivia bo; brazil br; chile cl; colombia co;
  ecuador ec; paraguay py; peru pe; uruguay uy; venezuela ve; palestine ps
`;

function parseTable<K>(table: string, separator: string, key: (text: string) => K): ReadonlyMap<K, string> {
  const map = new Map<K, string>();
  for (const entry of table.split(separator)) {
    const text = entry.trim().replace(/\s+/g, ' ');
    const blank = text.lastIndexOf(' ');
    map.set(key(text.slice(0, blank)), text.slice(blank + 1));
  }
  return map;
}

export const NATION_ID_FLAGS: ReadonlyMap<number, string> = parseTable(NATION_ID_TABLE, ',', Number);

export const NATION_NAME_FLAGS: ReadonlyMap<string, string> = parseTable(
  NATION_NAME_TABLE,
  ';',
  (name) => name,
);

/**
 * A nation name as the flag table keys it: accents dropped, lower case, and every run of other characters
 * than a-z, 0-9 and the space turned into one space. Spaces already there are kept and nothing is trimmed,
 * so "St. Lucia" keeps two spaces and does not match "st lucia".
 */
export function foldNationName(name: string): string {
  return name
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase()
    .replace(/[^a-z0-9 ]+/g, ' ');
}

export function flagCodeForNationId(id: number): string | undefined {
  return NATION_ID_FLAGS.get(id);
}

export function flagCodeForName(name: string): string | undefined {
  return NATION_NAME_FLAGS.get(foldNationName(name));
}

export interface FlagChoice {
  code?: string | null | undefined;
  nationId?: number | null | undefined;
  nation?: string | null | undefined;
}

/**
 * The flag code to show: an explicit code first, then the game nation id, then the name. The name is only a
 * fallback for ids the table does not know (and for callers without an id), so a save in another language
 * cannot move a known nation to another flag.
 */
export function chooseFlagCode({ code, nationId, nation }: FlagChoice): string | undefined {
  if (code) return code;
  const byId = nationId === undefined || nationId === null ? undefined : flagCodeForNationId(nationId);
  if (byId) return byId;
  return nation ? flagCodeForName(nation) : undefined;
}

/** "The Gambia" reads "Gambia": a leading "the" and the blanks after it go, in any case. */
export function stripLeadingThe(name: string | null | undefined): string {
  if (!name) return '';
  return name.replace(/^the\s+/i, '');
}
