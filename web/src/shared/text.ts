// Letters that Unicode decomposition leaves whole, spelled as a searcher without them would type them.
const LETTER_FOLDS: Readonly<Record<string, string>> = {
  ø: 'o',
  đ: 'd',
  ð: 'd',
  ł: 'l',
  æ: 'ae',
  œ: 'oe',
  ß: 'ss',
  þ: 'th',
  ħ: 'h',
  ŋ: 'n',
  ə: 'e',
  ı: 'i',
  ĸ: 'k',
  ŧ: 't',
};

const FOLDED_LETTERS = new RegExp(`[${Object.keys(LETTER_FOLDS).join('')}]`, 'g');

/** Accent- and case-insensitive form of a name, so "Ødegaard" is found by "odegaard". */
export function foldForMatch(text: string): string {
  return text
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase()
    .replace(FOLDED_LETTERS, (letter) => LETTER_FOLDS[letter] ?? letter);
}

export function nameMatches(text: string, query: string): boolean {
  if (query === '') return true;
  return foldForMatch(text).includes(foldForMatch(query));
}
