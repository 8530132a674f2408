// The viewer in a real browser: Debian's Chromium, headless, driven by Playwright. Starts
// `crewsim serve` on a free port with the default flight's set-up, then works the page as a user:
// the crew bar's phase shows, GREEN presses advance it and the transcript says so, a briefing
// panel opens and a selector steps, and a screenshot of the page is saved.
//   CREWSIM=build/dev/crewsim SCREENSHOT=out.png node --test tests/browser/
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { chromium } from 'playwright-core';

const crewsim = process.env.CREWSIM || 'build/dev/crewsim';
const screenshot = process.env.SCREENSHOT || '';
let server, url, browser, page;

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try { return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim(); } catch { /* next */ }
  }
  throw new Error('no chromium on PATH: install Debian\'s chromium or set CHROMIUM');
}

before(async () => {
  server = spawn(crewsim, ['serve', '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  url = await new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (m) resolve(m[0]);
    });
    server.on('exit', (code) => reject(new Error(`crewsim serve exited ${code}: ${out}`)));
    setTimeout(() => reject(new Error(`no address from crewsim serve: ${out}`)), 20000);
  });
  browser = await chromium.launch({
    executablePath: findChromium(),
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  page = await browser.newPage({ viewport: { width: 1700, height: 1000 } });
  await page.goto(url);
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
