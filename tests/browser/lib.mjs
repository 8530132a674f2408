// What the viewer's browser tests share: `crewsim serve` started on a free port, and Debian's
// Chromium, headless, driven by Playwright.
import { spawn, execFileSync } from 'node:child_process';
import { resolve } from 'node:path';
import { chromium } from 'playwright-core';

export const crewsim = resolve(process.env.CREWSIM || 'build/dev/crewsim');

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try { return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim(); } catch { /* next */ }
  }
  throw new Error('no chromium on PATH: install Debian\'s chromium or set CHROMIUM');
}

export function launch() {
  return chromium.launch({
    executablePath: findChromium(),
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
}

// Starts `crewsim serve ARGS --port 0` and resolves once it prints its address: { server, url,
// exited } (exited resolves to the exit code).
export async function serve(args, options = {}) {
  const server = spawn(crewsim, ['serve', '--port', '0', ...args], { stdio: ['ignore', 'pipe', 'inherit'], ...options });
  const exited = new Promise((done) => server.on('exit', done));
  const url = await new Promise((done, fail) => {
    let out = '';
    server.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (m) done(m[0]);
    });
    exited.then((code) => fail(new Error(`crewsim serve exited ${code}: ${out}`)));
    setTimeout(() => fail(new Error(`no address from crewsim serve: ${out}`)), 30000);
  });
  return { server, url, exited };
}
