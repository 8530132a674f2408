// The viewer in a real browser: Debian's Chromium, headless, driven by Playwright. Starts
// `crewsim serve` on a free port with the default flight's set-up, then works the page as a user:
// the crew bar's phase shows, GREEN presses advance it and the transcript says so, a briefing
// panel opens and a selector steps, and a screenshot of the page is saved.
//   CREWSIM=build/dev/crewsim SCREENSHOT=out.png node --test tests/browser/
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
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
  const transcript = await page.locator('#transcript').textContent();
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
  const file = screenshot || 'viewer.png';
  await page.screenshot({ path: file });
  assert.ok(file);
});
