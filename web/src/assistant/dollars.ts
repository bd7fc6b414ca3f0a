/** US dollars as the assistant shows them: "<0.01" for less than a cent (but more than nothing), else cents. */
export function formatUsd(amount: number): string {
  return amount > 0 && amount < 0.01 ? '<0.01' : amount.toFixed(2);
}
