// Draws the product's two raster pictures from the mark's vector drawing, in Debian's Chromium:
// the product mark (512 by 512) and the large logo (720 by 188, the mark beside the word mark in
// Space Grotesk). Run again when the drawing changes; the PNG files are kept in the repository.
//   node scripts/draw-brand-pictures.mjs
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const GREEN = '#1fe07f';
const TEXT = '#e8edf2';
const folder = fileURLToPath(new URL('../src/shared/images/', import.meta.url));
const font = readFileSync(
  fileURLToPath(
    new URL(
      '../node_modules/@fontsource/space-grotesk/files/space-grotesk-latin-600-normal.woff2',
      import.meta.url,
    ),
  ),
).toString('base64');

// The same four tiles as the page's vector mark: the brightest at the top left.
const mark = (size) => `
  <svg width="${size}" height="${size}" viewBox="0 0 24 24" xmlns="http://www.w3.org/2000/svg">
    <rect x="2" y="2" width="9" height="9" rx="2.2" fill="${GREEN}" />
    <rect x="13" y="2" width="9" height="9" rx="2.2" fill="${GREEN}" fill-opacity="0.6" />
    <rect x="2" y="13" width="9" height="9" rx="2.2" fill="${GREEN}" fill-opacity="0.6" />
    <rect x="13" y="13" width="9" height="9" rx="2.2" fill="${GREEN}" fill-opacity="0.28" />
  </svg>`;

const page = (body, width, height) => `<!doctype html><html><head><style>
  @font-face { font-family: 'Space Grotesk'; font-weight: 600; src: url(data:font/woff2;base64,${font}) format('woff2'); }
  html, body { margin: 0; width: ${width}px; height: ${height}px; background: transparent; overflow: hidden; }
  .logo { display: flex; align-items: center; gap: 28px; height: ${height}px; padding-inline: 14px; }
  .word { font: 600 90px/1 'Space Grotesk'; letter-spacing: -0.02em; white-space: pre; }
</style></head><body>${body}</body></html>`;

const pictures = [
  { file: 'mark-green.png', width: 512, height: 512, html: mark(512) },
  {
    file: 'logo-large.png',
    width: 720,
    height: 188,
    html: `<div class="logo">${mark(150)}<span class="word"><span style="color:${GREEN}">FM </span><span style="color:${TEXT}">Tessary</span></span></div>`,
  },
];

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox'],
});
try {
  for (const picture of pictures) {
    const tab = await browser.newPage({ viewport: { width: picture.width, height: picture.height } });
    await tab.setContent(page(picture.html, picture.width, picture.height));
    await tab.evaluate(() => document.fonts.ready);
    await tab.screenshot({ path: `${folder}${picture.file}`, omitBackground: true });
    await tab.close();
    console.log(`drew ${picture.file}`);
  }
} finally {
  await browser.close();
}
