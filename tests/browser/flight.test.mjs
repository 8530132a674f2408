// The viewer as a companion for a flight, in a real browser: the aircraft at a glance follows the
// flight and its timeline grows; a scenario that fails says so in a banner (which step, which line,
// what differed); the keyboard runs and steps the clock; and when the server stops, the page says
// so and turns its controls off.
//   CREWSIM=build/dev/crewsim node --test tests/browser/
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve, launch } from './lib.mjs';

const flightDir = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'scenarios', 'fly');
const top = mkdtempSync(join(tmpdir(), 'crewsim-flight-'));
const servers = [];
let browser;

after(async () => {
  if (browser) await browser.close();
  for (const s of servers) if (s.exitCode === null) s.kill('SIGINT');
  rmSync(top, { recursive: true, force: true });
});

// The default flight up to and including the segment `last`, as a flight folder of its own.
function flightUpTo(last, extra = {}) {
  const dir = mkdtempSync(join(top, 'flight-'));
  for (const f of readdirSync(flightDir).sort()) if (f.endsWith('.toml') && f <= last) copyFileSync(join(flightDir, f), join(dir, f));
  for (const [name, text] of Object.entries(extra)) writeFileSync(join(dir, name), text);
  return dir;
}

async function open(args) {
  const { server, url, exited } = await serve(args);
  servers.push(server);
  browser ??= await launch();
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
  await page.goto(url);
  return { page, server, exited };
}

const item = (page, name) => page.locator(`#strip dd[data-item="${name}"]`);
const feet = async (page) => Number((await item(page, 'alt').textContent()).replace(/[^0-9]/g, ''));

test('the aircraft at a glance follows the flight, and its timeline grows', async () => {
  const { page } = await open([flightUpTo('42-climb.toml'), '--run']);
  await item(page, 'alt').waitFor();
  await page.waitForFunction(() => document.querySelector('#strip dd[data-item="gear"]').textContent === 'UP');
  assert.equal(await item(page, 'engines').textContent(), '1:RUN 2:RUN 3:RUN');
  assert.equal(await item(page, 'flaps').textContent(), 'UP');
  const first = await feet(page);
  const drawn = await page.locator('#timeline polyline.alt').getAttribute('points');
  await page.selectOption('#speed', '10');
  await page.click('#run');
  await page.waitForFunction((before) => Number(document.querySelector('#strip dd[data-item="alt"]').textContent
    .replace(/[^0-9]/g, '')) > before + 500, first, { timeout: 15000 });
  assert.match(await item(page, 'vs').textContent(), /^\+\d+ fpm$/);
  // The timeline took the new seconds of the flight, and names the phases behind it.
  await page.waitForFunction((old) => document.querySelector('#timeline polyline.alt').getAttribute('points').length
    > old.length, drawn);
  const bands = await page.locator('#timeline rect.band title').allTextContents();
  assert.ok(bands.includes('TAXI') && bands.includes('TAKEOFF'), bands.join(', '));

  // The transcript reaches back, a page at a time, to the flight's first record.
  const log = page.locator('#transcript');
  const shown = await log.locator('.line').count();
  for (let i = 0; i < 200 && await log.locator('.line[data-i="0"]').count() === 0; ++i) {
    await log.evaluate((n) => { n.scrollTop = 0; });
    await page.waitForTimeout(50);
  }
  assert.equal(await log.locator('.line[data-i="0"]').count(), 1);
  assert.ok(await log.locator('.line').count() > shown + 1000);
});

test('a click the crew posts into the add-on\'s panel flashes on the switch it hits, which shows its new position', async () => {
  const { page } = await open([flightUpTo('05-start.toml')]);
  await page.locator('body[data-ready="1"]').waitFor();
  const battery = page.locator('.addon-box', { has: page.locator('.addon[data-title="Electrical Panel"]') })
    .locator('li', { hasText: 'BATTERY' });
  assert.equal(await battery.locator('.pos').textContent(), 'OFF');
  // The ground set-up's START begins the cockpit preparation, in which the battery goes on.
  await page.locator('.window[data-window="32000"] .title button').click();
  await page.waitForFunction(() => !document.querySelector('.window[data-window="32000"]').classList.contains('closed'));
  const now = () => Number(document.querySelector('#time').textContent.match(/update (\d+)/)[1]);
  const opened = await page.evaluate(now);
  await page.click('#second');  // the panel's first draws, as a captain's eye takes it in
  await page.waitForFunction(`(${now})() >= ${opened + 18}`);
  await page.locator('.gauge[data-gauge="rampdesk"] .area[data-area="START"]').click();
  await page.selectOption('#speed', '5');
  await page.click('#run');
  await page.waitForFunction(() => [...document.querySelectorAll('.switches li.hit')]
    .some((li) => li.textContent.startsWith('BATTERY')), null, { timeout: 20000 });
  assert.equal(await page.locator('.addon[data-title="Electrical Panel"] .flash').count() > 0, true);
  await battery.locator('.pos', { hasText: 'ON' }).waitFor({ timeout: 20000 });
});

test('a failing scenario says in a banner which step failed, where, and what differed', async () => {
  const failing = flightUpTo('05-start.toml', {
    '99-wrong.toml': '[[step]]\ntick = 2\n\n[[step]]\nnote = "the crew bar counts a press nobody made"\n' +
                     'expect = { vars = { green = 5 } }\n',
  });
  const { page, server, exited } = await open([failing]);
  const b = page.locator('#banners .banner.fail');
  await b.waitFor();
  const text = await b.textContent();
  assert.match(text, /The scenario failed: FAIL step \d+ \(.*99-wrong\.toml:4\): expect vars/);
  assert.match(text, /expected:\s+5/);
  assert.match(text, /seen:\s+0/);
  assert.match(text, /exits 1/);
  // The failure is the exit code.
  server.kill('SIGINT');
  assert.equal(await exited, 1);
});

test('the keyboard runs, pauses and steps the clock; a stopped server turns the controls off', async () => {
  const { page, server, exited } = await open([]);
  await page.locator('#keys-help').getByText('step').waitFor();
  await page.locator('body[data-ready="1"]').waitFor();
  const update = async () => Number((await page.locator('#time').textContent()).match(/update (\d+)/)[1]);
  await page.keyboard.press('n');
  await page.waitForFunction(() => /update 1 /.test(document.querySelector('#time').textContent));
  await page.keyboard.press('m');
  await page.waitForFunction(() => /update 19 /.test(document.querySelector('#time').textContent));
  await page.keyboard.press(' ');
  await page.waitForFunction(() => document.querySelector('#run').classList.contains('on'));
  await page.waitForFunction(() => Number(document.querySelector('#time').textContent.match(/update (\d+)/)[1]) > 19);
  await page.keyboard.press(' ');
  await page.waitForFunction(() => document.querySelector('#pause').classList.contains('on'));
  // Typing in a field is not a shortcut.
  const before = await update();
  await page.click('#search');
  await page.keyboard.type('n');
  await page.waitForTimeout(300);
  assert.equal(await update(), before);

  server.kill('SIGINT');
  await exited;
  await page.locator('#banners #offline').waitFor();
  assert.match(await page.locator('#offline').textContent(), /server has stopped/);
  assert.ok(await page.locator('#step').isDisabled());
  assert.ok(await page.locator('#run').isDisabled());
});
