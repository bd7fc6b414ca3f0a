/** A nation's flag by its two-letter picture code; drawn as a small code badge. */
export function NationFlag({ code, className }: { code: string; className?: string }) {
  return (
    <span
      className={className ? `nation-flag ${className}` : 'nation-flag'}
      data-flag={code}
      aria-hidden="true"
    >
      {code.toUpperCase()}
    </span>
  );
}
