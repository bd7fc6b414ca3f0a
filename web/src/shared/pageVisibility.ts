/**
 * Marks the document while the window is hidden (minimised, covered on another workspace), so the stylesheet
 * pauses every animation and a hidden window draws nothing. Returns the function that stops the marking.
 */
export function installVisibilitySync(doc: Document): () => void {
  const apply = () => {
    if (doc.visibilityState === 'hidden') doc.documentElement.dataset.pageHidden = 'true';
    else delete doc.documentElement.dataset.pageHidden;
  };
  apply();
  doc.addEventListener('visibilitychange', apply);
  return () => {
    doc.removeEventListener('visibilitychange', apply);
    delete doc.documentElement.dataset.pageHidden;
  };
}
