// The rating engine owns the catalogue of attribute names; until it is installed (and for keys it lacks) a
// label is made from the key itself, which is already the English name written in CamelCase.
let attributeLabels: Readonly<Record<string, string>> = {};

export function installAttributeLabels(labels: Readonly<Record<string, string>>): void {
  attributeLabels = labels;
}

/** "WeakFoot" → "Weak Foot": a blank between each small letter and the capital after it. */
export function splitAttributeKey(key: string): string {
  return key.replace(/(\p{Ll})(\p{Lu})/gu, '$1 $2');
}

/** The English label of an attribute key. */
export function attributeLabel(key: string): string {
  return attributeLabels[key] ?? splitAttributeKey(key);
}
