// The viewer in a real browser: Debian's Chromium, headless, driven by Playwright. Starts
// `crewsim serve` on a free port with the default flight's set-up, then works the page as a user:
// the crew bar's phase shows, GREEN presses advance it and the transcript says so, a briefing
// panel opens and a selector steps, and a screenshot of the page is saved.
//   CREWSIM=build/dev/crewsim SCREENSHOT=out.png node --test tests/browser/
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serve, launch } from './lib.mjs';

const screenshot = process.env.SCREENSHOT || '';
let server, browser, page;

before(async () => {
  const served = await serve([]);
  server = served.server;
  browser = await launch();
  page = await browser.newPage({ viewport: { width: 1700, height: 1000 } });
  await page.goto(served.url);
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill('SIGINT');
});

const gauge = (name) => page.locator(`.gauge[data-gauge="${name}"]`);
const area = (g, a) => page.locator(`.gauge[data-gauge="${g}"] .area[data-area="${a}"]`);

test('one step of the clock draws the crew bar with its phase', async () => {
  await page.click('#step');
  await gauge('deckbar').getByText('FINAL COCKPIT PREP').waitFor({ timeout: 10000 });
});

test('each gauge is drawn with its own face and lamps from the artwork, its areas named in full', async () => {
  // The crew bar's day face at its design size, made from the gauge's own picture.
  const face = gauge('deckbar').locator('img.face');
  await page.waitForFunction(() => {
    const img = document.querySelector('.gauge[data-gauge="deckbar"] img.face');
    return img && img.complete && img.naturalWidth > 0 && img.src.startsWith('data:image/png');
  });
  assert.deepEqual(await face.evaluate((img) => [img.naturalWidth, img.naturalHeight]), [944, 56]);
  // Its GREEN lamp shows one of its four images, the lamp's own picture.
  const lamps = await gauge('deckbar').locator('img.lamp').evaluateAll((ns) => ns.filter((n) => !n.hidden)
    .map((n) => Number(n.dataset.id) - Number(n.dataset.first)));
  assert.ok(lamps.length > 0 && lamps.every((i) => i >= 0 && i <= 3), String(lamps));
  const shown = await page.evaluate(async () => (await fetch('/artwork/deckbar/5632.png')).headers.get('content-type'));
  assert.equal(shown, 'image/png');
  // Hovering an area names it in full.
  const call = area('deckbar', 'CALL_ENG');
  await call.hover();
  assert.equal(await call.evaluate((n) => getComputedStyle(n, '::after').content), '"CALL_ENG · deckbar"');
});

test('the add-on\'s panels are plates of their switches, each with its position', async () => {
  const plates = page.locator('.addon[data-title="Electrical Panel"] .plate');
  assert.ok(await plates.count() >= 5);
  const battery = page.locator('.addon-box', { has: page.locator('.addon[data-title="Electrical Panel"]') })
    .locator('li', { hasText: 'BATTERY' });
  assert.equal(await battery.locator('.pos').textContent(), 'OFF');
  // A window of the panel that holds none of the crew's gauges says whose it is.
  assert.match(await page.locator('.window[data-window="39000"] .foreign').textContent(), /add-on's own window/);
});

test('a shared variable edited in the page reaches the host', async () => {
  // The departure briefing's flaps, which the cockpit preparation's flaps item reads.
  await page.click('aside nav button[data-tab="vars"]');
  const input = page.locator('#vars input[data-var="toflap"]');
  await input.fill('15');
  await input.press('Enter');
  await page.click('aside nav button[data-tab="history"]');
  await page.waitForFunction(() => /toflap 0 -> 15/.test(document.querySelector('#transcript').textContent));
});

test('GREEN presses advance the phase and the transcript tells each press', async () => {
  await page.click('#run');
  for (let i = 0; i < 12; ++i) {
    await area('deckbar', 'GREEN').click();
    await page.waitForTimeout(150);  // an update or two between presses, as a captain's hand gives
  }
  await gauge('deckbar').getByText('BEFORE START FLOW').waitFor({ timeout: 10000 });
  // The crew's answers come as captions: the speaker and the words.
  const caption = page.locator('#captions .caption', { hasText: 'Parking brake, set.' });
  await caption.first().waitFor({ state: 'attached' });
  assert.equal(await caption.first().locator('.speaker').textContent(), 'first officer');
  const transcript = await page.locator('#transcript').textContent();
  assert.match(transcript, /first officer\s*Final cockpit preparation checklist complete\./);
  assert.match(transcript, /deckbar\s+left click GREEN/);
  assert.match(transcript, /plays sound\\jumpseat\\md11\\fcp\\1\.wav/);
});

test('the crew view holds what the crew says and the captain presses, and a search finds in all of it', async () => {
  await page.click('aside nav button[data-tab="crew"]');
  const crew = page.locator('#crew');
  await crew.getByText('left click GREEN').first().waitFor();
  const lines = await crew.locator('.line').allTextContents();
  assert.ok(lines.some((l) => /plays sound\\jumpseat\\md11\\fcp\\1\.wav/.test(l)), lines.join('\n'));
  assert.ok(lines.every((l) => /left click|left release|right click|plays/.test(l)), lines.join('\n'));
  await page.click('aside nav button[data-tab="history"]');
  await page.fill('#search', 'FCP\\3');
  await page.waitForFunction(() => {
    const found = [...document.querySelectorAll('#transcript .line')].map((n) => n.textContent);
    return found.length > 0 && found.every((l) => l.toLowerCase().includes('fcp\\3'));
  });
  await page.fill('#search', '');
  await page.waitForFunction(() => /left click GREEN/.test(document.querySelector('#transcript').textContent));
});

test('a briefing panel opens and its selector steps', async () => {
  const popups = page.locator('.window[data-window="32000"]');
  if (await popups.evaluate((n) => n.classList.contains('closed'))) await popups.locator('.title button').click();
  await page.waitForFunction(() => !document.querySelector('.window[data-window="32000"]').classList.contains('closed'));
  const star = gauge('arrbrief').locator('.text').first();
  await page.waitForFunction(() => [...document.querySelectorAll('.gauge[data-gauge="arrbrief"] .text')]
    .some((t) => !t.hidden && t.textContent === 'GENERIC'));
  await area('arrbrief', 'STAR').click({ button: 'right' });
  await page.waitForFunction(() => [...document.querySelectorAll('.gauge[data-gauge="arrbrief"] .text')]
    .some((t) => !t.hidden && t.textContent === 'CYUL'));
  assert.equal(await star.textContent(), 'CYUL');
});

test('a screenshot of the page', async () => {
  await page.click('#pause');
  await page.evaluate(() => { document.querySelector('#panels').scrollTop = 0; });
  const file = screenshot || join(tmpdir(), 'crewsim-viewer.png');
  await page.screenshot({ path: file });
  assert.ok(file);
});
