/**
 * Saves a text as a file through the browser's own download: a link to the text as a blob, clicked once and
 * removed. Used where the page has no save dialog of the shell (the browser mode).
 */
export function downloadText(fileName: string, text: string, type = 'text/plain;charset=utf-8'): void {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.rel = 'noopener';
  link.style.display = 'none';
  document.body.append(link);
  try {
    link.click();
  } finally {
    link.remove();
    // The download has taken the blob once the click has run; a moment later nothing needs it.
    window.setTimeout(() => URL.revokeObjectURL(url), 1000);
  }
}
