// A session in the browser becomes a scenario: GREEN and RED presses, a pop-up window opened and a
// selector stepped, the clock run and paused, then "Save as scenario". The saved file, moved with
// its sound folder to another folder, passes `crewsim run` there with the session's own trace, and
// one expected sound edited makes it fail.
//   CREWSIM=build/dev/crewsim node --test tests/browser/
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync, renameSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { crewsim, serve, launch } from './lib.mjs';

const top = mkdtempSync(join(tmpdir(), 'crewsim-record-'));
const dir = join(top, 'made'), moved = join(top, 'elsewhere');
const recorded = join(dir, 'recorded.toml'), sessionTrace = join(top, 'session.jsonl');
let server, exited, browser, page;

before(async () => {
  mkdirSync(join(dir, 'voices', 'sound'), { recursive: true });
  // Started in the folder of the recording, with the sound folder named relative to it.
  const served = await serve(['--sound-root', 'voices', '--record', 'recorded.toml', '--trace', sessionTrace],
                             { cwd: dir });
  ({ server, exited } = served);
  const url = served.url;
  browser = await launch();
  page = await browser.newPage({ acceptDownloads: true });
  await page.goto(url);
  await page.locator('.gauge[data-gauge="deckbar"]').waitFor();
});

after(async () => {
  if (browser) await browser.close();
  if (server && server.exitCode === null) server.kill('SIGINT');
  rmSync(top, { recursive: true, force: true });
});

const area = (g, a) => page.locator(`.gauge[data-gauge="${g}"] .area[data-area="${a}"]`);
const transcriptHas = (re) => page.waitForFunction((src) => new RegExp(src).test(
  document.querySelector('#transcript').textContent), re.source);

test('a session recorded in the page replays as itself', async () => {
  await page.click('#step');
  await page.click('#run');
  for (let i = 0; i < 3; ++i) {
    await area('deckbar', 'GREEN').click();
    await page.waitForTimeout(120);
  }
  await area('deckbar', 'RED').click();
  await transcriptHas(/left click RED/);
  await page.locator('.window[data-window="32000"] .title button').click();
  await page.waitForFunction(() => !document.querySelector('.window[data-window="32000"]').classList.contains('closed'));
  await area('arrbrief', 'STAR').click({ button: 'right' });
  await transcriptHas(/right click STAR/);
  await page.waitForTimeout(300);
  await page.click('#pause');
  await page.waitForFunction(() => document.querySelector('#pause').classList.contains('on'));

  const download = page.waitForEvent('download');
  await page.click('#save');
  const saved = readFileSync(await (await download).path(), 'utf8');
  assert.match(saved, /click = \{ area = 'deckbar\.RED', button = "left" \}/);
  assert.match(saved, /open = 32000/);
  assert.match(saved, /click = \{ area = 'arrbrief\.STAR', button = "right" \}/);

  server.kill('SIGINT');
  assert.equal(await exited, 0);
  assert.equal(readFileSync(recorded, 'utf8'), saved, 'the file written at the end is the one saved');

  assert.match(saved, /sound_root = 'voices'/);
  assert.doesNotMatch(saved, new RegExp(dir.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')));

  // The recording and its sound folder moved elsewhere, replayed from yet another folder.
  renameSync(dir, moved);
  const replayTrace = join(top, 'replay.jsonl');
  const replay = spawnSync(crewsim, ['run', '--quiet', '--trace', replayTrace, join(moved, 'recorded.toml')],
                           { encoding: 'utf8', cwd: top });
  assert.equal(replay.status, 0, replay.stderr);
  assert.equal(readFileSync(replayTrace, 'utf8'), readFileSync(sessionTrace, 'utf8'));

  const heard = saved.match(/sounds = \['(sound\\jumpseat\\md11\\[^']+)'/);
  assert.ok(heard, 'the session heard the crew');
  const edited = join(moved, 'edited.toml');
  writeFileSync(edited, saved.replace(heard[1], 'sound\\jumpseat\\md11\\fcp\\none.wav'));
  const failing = spawnSync(crewsim, ['run', '--quiet', edited], { encoding: 'utf8' });
  assert.equal(failing.status, 1, failing.stderr);
  assert.match(failing.stderr, /FAIL step \d+ \(.*edited\.toml:\d+\): expect sounds/);
});
