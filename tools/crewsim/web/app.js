// The live panel: draws every panel window of the loaded panel at its design size from /api/layout,
// follows the host through /api/events, and sends the user's clicks and edits back as JSON.
'use strict';

const $ = (sel, root = document) => root.querySelector(sel);
const el = (tag, cls, text) => {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
};

const STATIC = 0, STRING = 2, SLIDER = 3, ICON = 4;
let layout = null;
let soundOn = false;
const elementNodes = {};  // gauge -> index -> node
const gaugeNodes = {};
const windowNodes = {};
const addonNodes = {};
const varCells = {};

let token = '';
let tokenKnown;
const tokenReady = new Promise((done) => { tokenKnown = done; });  // a command waits for the session's token
let online = true;

// Short-lived word from a command that went wrong; banners say what lasts.
function status(text) { $('#status').textContent = text || ''; }

async function post(route, body) {
  if (!online) return {};
  await tokenReady;
  try {
    const res = await fetch(route, {method: 'POST', headers: {'Content-Type': 'application/json', 'X-Crewsim-Token': token},
                                    body: JSON.stringify(body)});
    const reply = await res.json().catch(() => ({}));
    status(res.ok ? '' : `${route}: ${reply.error || res.status}`);
    return reply;
  } catch (e) {
    status(`${route}: the server does not answer`);
    return {};
  }
}

// Windows colours are 0x00BBGGRR.
function cssColour(bgr) {
  const r = bgr & 0xff, g = (bgr >> 8) & 0xff, b = (bgr >> 16) & 0xff;
  return `rgb(${r},${g},${b})`;
}

function time(seconds) {
  const m = Math.floor(seconds / 60), s = (seconds - 60 * m).toFixed(2).padStart(5, '0');
  return `${m}:${s}`;
}

// A gauge's own box comes from its artwork; without artwork (a test's own gauges) it spans its
// areas and texts.
function extent(g) {
  if (g.width > 0 && g.height > 0) return {w: g.width, h: g.height};
  let w = 40, h = 20;
  for (const a of g.areas) { w = Math.max(w, a.x + a.w); h = Math.max(h, a.y + a.h); }
  for (const e of g.elements) {
    if (e.type === STRING && e.x > 1) { w = Math.max(w, e.x + e.w); h = Math.max(h, e.y + e.h); }
    if (e.type === ICON) { w = Math.max(w, e.x + 16); h = Math.max(h, e.y + 16); }
  }
  return {w, h};
}

// The gauges' pictures, with pure black, the simulator's transparent colour, made transparent as
// the simulator draws them. Each picture is keyed once.
const pictures = new Map();
function picture(gauge, id) {
  const url = `/artwork/${gauge}/${id}.png`;
  if (!pictures.has(url)) {
    pictures.set(url, new Promise((done) => {
      const img = new Image();
      img.onload = () => {
        const c = document.createElement('canvas');
        c.width = img.naturalWidth;
        c.height = img.naturalHeight;
        const ctx = c.getContext('2d');
        ctx.drawImage(img, 0, 0);
        const data = ctx.getImageData(0, 0, c.width, c.height);
        const px = data.data;
        for (let i = 0; i < px.length; i += 4) if (px[i] === 0 && px[i + 1] === 0 && px[i + 2] === 0) px[i + 3] = 0;
        ctx.putImageData(data, 0, 0);
        done(c.toDataURL());
      };
      img.onerror = () => done(null);
      img.src = url;
    }));
  }
  return pictures.get(url);
}
function showPicture(img, gauge, id) {
  if (img.dataset.id === String(id)) return;
  img.dataset.id = id;
  picture(gauge, id).then((src) => { if (img.dataset.id === String(id) && src) img.src = src; });
}

function drawGauge(g, parent) {
  const size = extent(g);
  const drawn = layout.artwork && g.width > 0;
  const node = el('div', drawn ? 'gauge drawn' : 'gauge');
  node.dataset.gauge = g.name;
  Object.assign(node.style, {left: `${g.x}px`, top: `${g.y}px`, width: `${size.w}px`, height: `${size.h}px`});
  if (!drawn) node.appendChild(el('span', 'name', g.name));
  elementNodes[g.name] = {};
  const place = (n, e) => Object.assign(n.style, {left: `${e.x}px`, top: `${e.y}px`});
  for (const e of g.elements) {
    let n = null;
    if (e.type === STRING) {
      n = el('span', 'text');
      place(n, e);
      Object.assign(n.style, {color: cssColour(e.colour), fontSize: `${Math.max(8, e.font_height * 0.8)}px`});
    } else if (drawn && (e.type === STATIC || e.type === SLIDER) && e.resource >= 0) {
      // The day face, and over it the lit face while the gauge shows it.
      n = el('img', e.type === STATIC ? 'face' : 'litface');
      n.alt = '';
      place(n, e);
      showPicture(n, g.name, e.resource);
      if (e.type === SLIDER) n.slider = true;
    } else if (e.type === ICON) {
      n = el(drawn ? 'img' : 'span', 'lamp');
      if (drawn) { n.alt = ''; n.dataset.first = e.resource; }
      place(n, e);
    } else if (e.type === SLIDER) {
      n = {slider: true};  // the lit face: tints the gauge while shown
    }
    if (n) {
      if (n.nodeType) node.appendChild(n);
      elementNodes[g.name][e.index] = n;
    }
  }
  for (const a of g.areas) {
    const n = el('div', 'area', drawn ? undefined : a.name);
    n.dataset.area = a.name;
    n.dataset.name = a.name ? `${a.name} · ${g.name}` : g.name;
    n.title = `${a.name || '(unnamed area)'} of ${g.name}: left click, right click`;
    Object.assign(n.style, {left: `${a.x}px`, top: `${a.y}px`, width: `${a.w}px`, height: `${a.h}px`});
    const send = (button) => post('/api/click', a.name ? {gauge: g.name, area: a.name, button}
                                                       : {gauge: g.name, x: a.x + 1, y: a.y + 1, button});
    n.addEventListener('mousedown', (ev) => {
      if (ev.button !== 0) return;
      n.classList.add('pressed');
      send('left');
    });
    n.addEventListener('mouseup', (ev) => {
      if (ev.button !== 0) return;
      n.classList.remove('pressed');
      send('release');
    });
    n.addEventListener('contextmenu', (ev) => { ev.preventDefault(); send('right'); });
    node.appendChild(n);
  }
  gaugeNodes[g.name] = node;
  parent.appendChild(node);
}

function drawPanel() {
  const panels = $('#panels');
  panels.textContent = '';
  const byWindow = new Map();
  for (const g of layout.gauges) {
    const key = g.main ? 'main' : g.window;
    if (key === null || key === undefined) continue;
    if (!byWindow.has(key)) byWindow.set(key, []);
    byWindow.get(key).push(g);
  }
  for (const w of layout.windows) {
    const key = w.main ? 'main' : w.ident;
    const gauges = byWindow.get(key) || [];
    if (w.main && gauges.length === 0) continue;
    const node = el('div', 'window');
    node.dataset.window = w.main ? 'main' : String(w.ident);
    const title = el('div', 'title');
    title.appendChild(el('span', '', w.main ? `${w.title} (background gauges)` : `${w.title} · ${w.ident}`));
    if (!w.main) {
      const toggle = el('button', '', 'open');
      toggle.addEventListener('click', () => post('/api/window', {ident: w.ident, open: node.classList.contains('closed')}));
      title.appendChild(toggle);
      node.toggle = toggle;
    }
    node.appendChild(title);
    const body = el('div', 'body');
    if (!gauges.length) {
      // A window of the panel that holds none of the crew's gauges is one of the aircraft add-on's.
      body.appendChild(el('p', 'foreign', `The aircraft add-on's own window: what it shows is the add-on's, not the ` +
                                          `crew's. The crew opens and closes it; so does its button here.`));
      node.appendChild(body);
      node.fit = () => {};
      panels.appendChild(node);
      windowNodes[key] = node;
      continue;
    }
    let h = 0, wd = 0;
    for (const g of gauges) { const s = extent(g); h = Math.max(h, g.y + s.h); wd = Math.max(wd, g.x + s.w); }
    // Drawn at design size, scaled down to the column when wider (clicks go by area, not by pixel).
    const inner = el('div', 'inner');
    const width = Math.max(wd, w.width || 0), height = Math.max(h, 30);
    Object.assign(inner.style, {width: `${width}px`, height: `${height}px`});
    for (const g of gauges) drawGauge(g, inner);
    body.appendChild(inner);
    node.appendChild(body);
    node.fit = () => {
      const room = Math.max(panels.clientWidth - 20, 200);
      const scale = Math.min(1, room / width);
      inner.style.transform = `scale(${scale})`;
      body.style.height = `${height * scale + 12}px`;
    };
    panels.appendChild(node);
    windowNodes[key] = node;
    node.fit();
  }
  window.addEventListener('resize', () => { for (const n of Object.values(windowNodes)) n.fit(); });
  drawAddons();
}

// The add-on's panels, as plates of the switches the aircraft has at the crew's design points:
// each at its place with its position, and by name below the plate.
const switchNodes = {};
function drawAddons() {
  const addons = $('#addons');
  addons.textContent = '';
  for (const a of layout.addons) {
    const scale = Math.min(1, 340 / Math.max(a.width, 1));
    const box = el('div', 'addon-box');
    const node = el('div', 'addon');
    node.dataset.title = a.title;
    node.style.width = `${a.width * scale}px`;
    node.style.height = `${Math.max(a.height * scale, 18)}px`;
    node.scale = scale;
    box.appendChild(el('div', 'label', `${a.title}${a.ident ? ' · ' + a.ident : ''}${a.docked ? ' (docked)' : ''}`));
    box.appendChild(node);
    const list = el('ul', 'switches');
    for (const s of layout.switches.filter((x) => x.window === a.title)) {
      const key = `${s.window}/${s.name}`;
      const plate = el('span', `plate ${s.kind}`);
      Object.assign(plate.style, {left: `${s.x * scale}px`, top: `${s.y * scale}px`,
                                  width: `${Math.max(s.w * scale, 8)}px`, height: `${Math.max(s.h * scale, 8)}px`});
      plate.title = `${s.name} (${s.kind}, ${s.positions} positions)`;
      node.appendChild(plate);
      const item = el('li');
      item.appendChild(el('span', 'name', s.name));
      const pos = el('b', 'pos');
      item.appendChild(pos);
      item.addEventListener('mouseenter', () => plate.classList.add('near'));
      item.addEventListener('mouseleave', () => plate.classList.remove('near'));
      list.appendChild(item);
      switchNodes[key] = {plate, pos, item, s};
    }
    if (list.childElementCount) box.appendChild(list);
    addons.appendChild(box);
    addonNodes[a.title] = node;
  }
}

const switchWords = {toggle: ['OFF', 'ON'], push: ['', 'PRESSED'], guarded: ['OFF', 'ON']};
function drawSwitches(positions) {
  for (const [key, position] of Object.entries(positions || {})) {
    const n = switchNodes[key];
    if (!n) continue;
    const word = (switchWords[n.s.kind] || [])[position];
    n.pos.textContent = word !== undefined ? (word || `${position}`) : `${position} of 0–${n.s.positions - 1}`;
    n.plate.textContent = n.s.kind === 'selector' ? String(position) : '';
    n.plate.classList.toggle('on', position > 0);
  }
}

// ---- The aircraft at a glance, and the flight drawn as it grows -----------------------------------

const stripItems = [
  ['PHASE', (f) => f.phase],
  ['ALT', (f, a) => `${a.altitude_ft.toLocaleString('en')} ft`],
  ['IAS', (f, a) => `${a.ias_kt} kt`],
  ['GS', (f, a) => `${a.gs_kt} kt`],
  ['V/S', (f, a) => `${a.vs_fpm > 0 ? '+' : ''}${a.vs_fpm} fpm`],
  ['HDG', (f, a) => `${String(Math.round(a.heading_deg) % 360).padStart(3, '0')}°`],
  ['GEAR', (f, a) => a.gear, (a) => a.gear === 'DOWN' ? 'on' : a.gear === 'UP' ? '' : 'warn'],
  ['FLAPS', (f, a) => a.flaps],
  ['SPOILERS', (f, a) => a.spoilers, (a) => a.spoilers === 'ARMED' ? 'on' : ''],
  ['LIGHTS', (f, a) => [a.landing_lights && 'LDG', a.strobe_lights && 'STROBE'].filter(Boolean).join(' ') || 'OFF',
   (a) => a.landing_lights ? 'on' : ''],
  ['AUTOBRAKE', (f, a) => a.autobrake],
  ['ENGINES', (f, a) => a.engines.map((e, i) => `${i + 1}:${e === 'RUN' ? 'RUN' : e === 'OFF' ? 'OFF' : e.replace('START ', '')}`).join(' '),
   (a) => a.engines.every((e) => e === 'RUN') ? 'on' : a.engines.some((e) => e !== 'OFF' && e !== 'RUN') ? 'warn' : ''],
];
const stripCells = {};

function drawStrip(f) {
  const glance = $('#glance');
  if (!f.aircraft) return;
  if (glance.hidden) {
    glance.hidden = false;
    for (const [name] of stripItems) {
      const box = el('div');
      box.appendChild(el('dt', '', name));
      stripCells[name] = el('dd');
      stripCells[name].dataset.item = name.toLowerCase().replace('/', '');
      box.appendChild(stripCells[name]);
      $('#strip').appendChild(box);
    }
    document.documentElement.style.setProperty('--glance', `${glance.offsetHeight}px`);
  }
  for (const [name, text, cls] of stripItems) {
    stripCells[name].textContent = text(f, f.aircraft);
    stripCells[name].className = cls ? cls(f.aircraft) : '';
  }
}

const flight = {samples: [], phases: {}, drawn: 0, asking: false};
async function growTimeline(size) {
  if (flight.asking || size <= flight.samples.length) return;
  flight.asking = true;
  try {
    const t = await (await fetch(`/api/timeline?from=${flight.samples.length}`)).json();
    flight.phases = t.phases;
    flight.samples.push(...t.samples);
  } finally {
    flight.asking = false;
  }
  drawTimeline();
}

const SVG = 'http://www.w3.org/2000/svg';
function svg(tag, attrs, text) {
  const n = document.createElementNS(SVG, tag);
  for (const [k, v] of Object.entries(attrs)) n.setAttribute(k, v);
  if (text !== undefined) n.textContent = text;
  return n;
}

// Altitude (blue) and speed (orange) over the whole flight so far, each scaled to its own highest
// value, with the crew's phases as bands behind them.
function drawTimeline() {
  const s = flight.samples;
  const chart = $('#timeline');
  if (!s.length || flight.drawn === s.length) return;
  flight.drawn = s.length;
  const W = Math.max(chart.clientWidth, 200), H = Math.max(chart.clientHeight, 60);
  chart.setAttribute('viewBox', `0 0 ${W} ${H}`);
  chart.textContent = '';
  const end = Math.max(s[s.length - 1][0], 60);
  const maxAlt = Math.max(1000, ...s.map((p) => p[1])), maxSpd = Math.max(50, ...s.map((p) => p[2]));
  const x = (t) => (t / end) * W, y = (v, m) => H - 4 - (v / m) * (H - 16);
  const colours = ['#2d4a6a', '#3d5a3a', '#5a4a2d', '#4a2d5a'];
  for (let i = 0, band = 0; i < s.length; ++band) {
    let j = i;
    while (j < s.length && s[j][3] === s[i][3]) ++j;
    const x0 = x(s[i][0]), x1 = x(j < s.length ? s[j][0] : s[s.length - 1][0]);
    const rect = svg('rect', {x: x0, y: 0, width: Math.max(x1 - x0, 1), height: H, fill: colours[band % 4], class: 'band'});
    rect.appendChild(svg('title', {}, flight.phases[s[i][3]] || `phase ${s[i][3]}`));
    chart.appendChild(rect);
    const name = flight.phases[s[i][3]] || '';
    if (x1 - x0 > name.length * 6 + 6) chart.appendChild(svg('text', {x: x0 + 3, y: 11}, name));
    i = j;
  }
  const line = (k, m) => s.map((p) => `${x(p[0]).toFixed(1)},${y(p[k], m).toFixed(1)}`).join(' ');
  chart.appendChild(svg('polyline', {points: line(1, maxAlt), class: 'alt'}));
  chart.appendChild(svg('polyline', {points: line(2, maxSpd), class: 'spd'}));
  chart.appendChild(svg('text', {x: W - 4, y: H - 6, 'text-anchor': 'end'},
                        `altitude to ${Math.round(maxAlt).toLocaleString('en')} ft · speed to ${Math.round(maxSpd)} kt · ${time(end)}`));
}
window.addEventListener('resize', () => { flight.drawn = 0; drawTimeline(); });

function applyState(f) {
  drawStrip(f);
  drawSwitches(f.switches);
  if (f.aircraft) growTimeline(f.timeline);
  $('#time').textContent = `update ${f.update} · ${time(f.time)}`;
  $('#run').classList.toggle('on', f.clock.running);
  $('#pause').classList.toggle('on', !f.clock.running);
  $('#speed').value = String(f.clock.speed);
  for (const [ident, open] of Object.entries(f.windows)) {
    const node = windowNodes[ident];
    if (!node) continue;
    node.classList.toggle('closed', !open);
    if (node.toggle) node.toggle.textContent = open ? 'close' : 'open';
  }
  for (const [title, open] of Object.entries(f.addons)) {
    const node = addonNodes[title];
    if (node) node.classList.toggle('closed', !open);
  }
  for (const [gauge, els] of Object.entries(f.gauges)) {
    const nodes = elementNodes[gauge] || {};
    let lit = false;
    for (const [index, hidden, bright, image, text] of els) {
      const n = nodes[index];
      if (!n) continue;
      if (n.slider) {
        lit = lit || !hidden;
        if (n.nodeType) n.hidden = hidden;
        continue;
      }
      n.classList.toggle('bright', bright);
      if (n.dataset && n.dataset.first !== undefined) {
        // A lamp shows the image its callback gives: the first image's id plus its index.
        n.hidden = hidden || image < 0;
        if (image >= 0) showPicture(n, gauge, Number(n.dataset.first) + image);
      } else if (n.classList.contains('lamp')) {
        n.hidden = hidden;
        n.className = `lamp i${image}`;
        n.title = `image ${image}`;
      } else if (!n.classList.contains('face')) {
        n.hidden = hidden;
        n.textContent = text;
      }
    }
    if (gaugeNodes[gauge]) gaugeNodes[gauge].classList.toggle('lit', lit);
  }
  drawVars(f.vars);
  drawTokens(f.tokens);
}

function drawVars(vars) {
  const body = $('#vars tbody');
  for (const [name, value] of Object.entries(vars)) {
    let cell = varCells[name];
    if (!cell) {
      const row = el('tr');
      row.appendChild(el('td', '', name));
      const td = el('td');
      const input = el('input');
      input.dataset.var = name;
      input.addEventListener('change', () => {
        const v = Number(input.value);
        if (Number.isInteger(v)) post('/api/var', {name, value: v});
        else status(`${name}: a whole number, please`);
      });
      td.appendChild(input);
      row.appendChild(td);
      body.appendChild(row);
      cell = varCells[name] = {td, input, value: null};
    }
    if (cell.value !== value) {
      if (document.activeElement !== cell.input) cell.input.value = value;
      cell.td.classList.toggle('changed', cell.value !== null);
      cell.value = value;
    }
  }
}

function drawTokens(tokens) {
  const body = $('#readings tbody');
  body.textContent = '';
  for (const [id, value] of Object.entries(tokens)) {
    const row = el('tr');
    row.appendChild(el('td', '', `token ${id}`));
    row.appendChild(el('td', '', String(value)));
    body.appendChild(row);
  }
}

// ---- The transcript: the whole history, paged from the server ---------------------------------

const isCrew = (r) => r.kind === 'sound.play' || (r.kind === 'group.play' && r.files && r.files.length) || r.kind === 'click';

function recordNode(r) {
  const n = el('div', `line k-${r.kind.replace('.', '-')}`);
  n.dataset.i = r.i;
  n.dataset.key = r.line.slice(r.line.indexOf(' '));  // the line without its time
  if (r.voice && r.voice.length) {
    n.classList.add('voice');
    n.appendChild(el('span', 'when', r.line.slice(0, r.line.indexOf(' '))));
    for (const v of r.voice) {
      n.appendChild(el('b', 'speaker', v.speaker));
      n.appendChild(el('span', 'words', v.words));
    }
    n.appendChild(el('span', 'file', r.line.slice(r.line.indexOf(' ') + 1)));
  } else {
    n.textContent = r.line;
  }
  return n;
}

// One view of the trace: all of it, the crew's part, or what a search finds. It holds a stretch of
// records, reaches back a page at a time when scrolled to its top, and takes new records as they
// come when they pass its filter.
class LogView {
  constructor(node, filter) {
    this.node = node;
    this.filter = filter;  // {crew, q}
    this.first = 0;
    this.loading = false;
    this.pinned = true;  // follows the newest line until the user scrolls up
    node.addEventListener('scroll', () => {
      if (!node.clientHeight) return;
      this.pinned = node.scrollTop + node.clientHeight >= node.scrollHeight - 8;
      if (node.scrollTop < 60) this.older();
    });
  }
  shown() { if (this.pinned) this.node.scrollTop = this.node.scrollHeight; }
  params() {
    let p = '';
    if (this.filter.crew) p += '&crew=1';
    if (this.filter.q) p += '&q=' + encodeURIComponent(this.filter.q);
    return p;
  }
  passes(r) {
    if (this.filter.crew && !isCrew(r)) return false;
    return !this.filter.q || r.line.toLowerCase().includes(this.filter.q.toLowerCase()) ||
      (r.voice || []).some((v) => `${v.speaker} ${v.words}`.toLowerCase().includes(this.filter.q.toLowerCase()));
  }
  async reset(total) {
    this.node.textContent = '';
    this.first = total;
    this.node.dataset.empty = '';
    await this.older(true);
    this.node.scrollTop = this.node.scrollHeight;
  }
  // A run of the same line (a captain's thirty presses of one button) shows once, with its count.
  static fold(records, last) {
    const frag = document.createDocumentFragment();
    for (const r of records) {
      const n = recordNode(r);
      if (last && last.dataset.key === n.dataset.key && !r.voice) {
        last.count = (last.count || 1) + 1;
        let badge = last.querySelector('.count');
        if (!badge) badge = last.appendChild(el('span', 'count'));
        badge.textContent = ` ×${last.count}`;
        continue;
      }
      frag.appendChild(n);
      last = n;
    }
    return frag;
  }
  async older(initial = false) {
    if (this.loading || this.first <= 0) return;
    this.loading = true;
    try {
      const page = await (await fetch(`/api/records?before=${this.first}&count=400${this.params()}`)).json();
      const height = this.node.scrollHeight;
      this.node.prepend(LogView.fold(page.records, null));
      this.first = page.from;
      if (!initial) this.node.scrollTop += this.node.scrollHeight - height;
      // A filter that found little in this stretch looks further back at once.
      if (this.first > 0 && this.node.scrollHeight <= this.node.clientHeight + 60) {
        this.loading = false;
        return this.older(initial);
      }
    } finally {
      this.loading = false;
    }
  }
  add(records) {
    this.node.appendChild(LogView.fold(records.filter((r) => this.passes(r)), this.node.lastElementChild));
    if (this.pinned) this.node.scrollTop = this.node.scrollHeight;
  }
}

let fullView, crewView;
let followed = 0;  // records the page has taken in
let total = 0;

// ---- What the crew says: captions, and the recordings played when the page may ----------------

const playing = new Set();
function caption(r) {
  const box = el('div', 'caption');
  const parts = r.voice && r.voice.length ? r.voice
    : [{speaker: r.module, words: r.files.map((f) => f.split('\\').pop()).join(' → ')}];
  for (const v of parts) {
    const line = el('div');
    line.appendChild(el('b', 'speaker', v.speaker));
    line.appendChild(el('span', 'words', v.words));
    box.appendChild(line);
  }
  box.title = r.files.join('\n');
  $('#captions').prepend(box);
  while ($('#captions').childElementCount > 4) $('#captions').lastElementChild.remove();
  const log = box.cloneNode(true);
  log.prepend(el('span', 'when', r.line.slice(0, r.line.indexOf(' '))));
  $('#voices').prepend(log);
  const done = () => { box.classList.add('done'); setTimeout(() => box.remove(), 1200); };
  if (soundOn && layout.sounds) {
    let i = 0;
    const next = () => {
      if (i >= r.files.length) { done(); return; }
      const audio = new Audio('/sounds/' + r.files[i++].replaceAll('\\', '/'));
      playing.add(audio);
      audio.addEventListener('ended', () => { playing.delete(audio); next(); });
      audio.addEventListener('error', () => { playing.delete(audio); next(); });
      audio.play().catch(() => next());
    };
    next();
  } else {
    const seconds = r.files.length * layout.sound_ticks / layout.rate;
    setTimeout(done, Math.max(seconds, 2) * 1000);
  }
}

function flash(e) {
  const node = addonNodes[e.title];
  if (!node) return;
  const f = el('span', e.message === 0x204 || e.message === 0x205 ? 'flash right' : 'flash');
  f.style.left = `${e.x * node.scale}px`;
  f.style.top = `${e.y * node.scale}px`;
  f.title = `message 0x${e.message.toString(16)} at (${e.x}, ${e.y})`;
  node.appendChild(f);
  setTimeout(() => f.remove(), 1700);
  for (const n of Object.values(switchNodes)) {
    const s = n.s;
    if (s.window === e.title && e.x >= s.x && e.x < s.x + s.w && e.y >= s.y && e.y < s.y + s.h) {
      n.plate.classList.add('hit');
      n.item.classList.add('hit');
      setTimeout(() => { n.plate.classList.remove('hit'); n.item.classList.remove('hit'); }, 1700);
    }
  }
}

function applyEvents(records) {
  for (const r of records) {
    if (r.files && r.files.length) caption(r);
    else if (r.kind === 'sound.terminate') { for (const a of playing) a.pause(); playing.clear(); }
    else if (r.kind === 'mouse') flash(r);
    else if (r.kind === 'keystroke') $('#keys').prepend(el('li', '', `${r.module}: ${r.text}`));
  }
}

async function follow() {
  while (followed < total) {
    const page = await (await fetch(`/api/records?from=${followed}&count=2000`)).json();
    if (!page.records.length && page.to <= followed) break;
    followed = page.to;
    fullView.add(page.records);
    crewView.add(page.records);
    applyEvents(page.records);
  }
}

// ---- Banners: what the user must not miss ------------------------------------------------------

function banner(id, kind, title, detail, dismissable = true) {
  let b = document.getElementById(id);
  if (!b) {
    b = el('div', `banner ${kind}`);
    b.id = id;
    $('#banners').appendChild(b);
  }
  b.className = `banner ${kind}`;
  b.textContent = '';
  b.appendChild(el('strong', '', title));
  if (detail) b.appendChild(el('pre', '', detail));
  if (dismissable) {
    const x = el('button', 'dismiss', '×');
    x.title = 'Dismiss';
    x.addEventListener('click', () => b.remove());
    b.appendChild(x);
  }
}

function startBanner(start) {
  if (start.failed) {
    const first = start.failure.split('\n')[0];
    banner('ended', 'fail', `The scenario failed: ${first}. The panel is live as the step left it;` +
           ' crewsim exits 1 when stopped.', start.failure.split('\n').slice(1).join('\n'));
  } else if (start.steps > 0) {
    banner('ended', 'pass', `The scenario's ${start.steps} steps passed; the panel is live now.`);
  }
}

function setOnline(on) {
  if (on === online) return;
  online = on;
  document.body.classList.toggle('offline', !on);
  for (const c of document.querySelectorAll('header button, header select, aside input, aside form button'))
    c.disabled = !on;
  if (on) document.getElementById('offline')?.remove();
  else banner('offline', 'fail', 'The server has stopped or does not answer: the controls are off until it is back.',
              '', false);
}

// ---- Following the host ------------------------------------------------------------------------

let seq = -1, session = null;

async function poll() {
  try {
    const f = await (await fetch(`/api/frame?after=${seq}`, {cache: 'no-store'})).json();
    if (session && f.session && f.session !== session) { location.reload(); return; }  // a new server
    setOnline(true);
    if (!f.same) {
      seq = f.seq;
      total = f.records;
      applyState(f);
    }
    await follow();
  } catch (e) {
    setOnline(false);
  }
  setTimeout(poll, online ? 100 : 1000);
}

async function start() {
  layout = await (await fetch('/api/layout')).json();
  token = layout.token;
  tokenKnown();
  drawPanel();
  if (layout.sounds) $('#sound').hidden = false;
  const f = await (await fetch('/api/frame')).json();
  session = f.session;
  seq = f.seq;
  total = followed = f.records;
  applyState(f);
  startBanner(f.start);
  fullView = new LogView($('#transcript'), {});
  crewView = new LogView($('#crew'), {crew: true});
  await Promise.all([fullView.reset(total), crewView.reset(total)]);
  document.body.dataset.ready = '1';  // the session's token is known: commands and shortcuts work
  poll();
}

// A search shows what it finds in place of the full transcript, from the whole history.
let searchTimer = null;
$('#search').addEventListener('input', () => {
  clearTimeout(searchTimer);
  searchTimer = setTimeout(() => {
    fullView.filter.q = $('#search').value.trim();
    fullView.reset(followed);
  }, 250);
});

const clock = {
  run: () => post('/api/clock', {action: $('#run').classList.contains('on') ? 'pause' : 'run', speed: Number($('#speed').value)}),
  step: () => post('/api/clock', {action: 'step', count: 1}),
  second: () => post('/api/clock', {action: 'step', count: 18}),
};
$('#run').addEventListener('click', () => post('/api/clock', {action: 'run', speed: Number($('#speed').value)}));
$('#pause').addEventListener('click', () => post('/api/clock', {action: 'pause'}));
$('#step').addEventListener('click', clock.step);
$('#second').addEventListener('click', clock.second);
$('#speed').addEventListener('change', () => post('/api/clock', {speed: Number($('#speed').value)}));
// Space runs or pauses the clock, N steps one update, M one second; not while typing.
document.addEventListener('keydown', (ev) => {
  if (ev.ctrlKey || ev.metaKey || ev.altKey || !online || !document.body.dataset.ready) return;
  if (ev.target.closest('input, select, textarea')) return;
  const act = {' ': clock.run, 'n': clock.step, 'm': clock.second}[ev.key.toLowerCase()];
  if (!act) return;
  ev.preventDefault();
  act();
});
$('#save').addEventListener('click', async () => {
  const res = await fetch('/api/scenario');
  if (!res.ok) { status(`save: ${(await res.json().catch(() => ({}))).error || res.status}`); return; }
  const link = el('a');
  link.href = URL.createObjectURL(await res.blob());
  link.download = 'session.toml';
  document.body.appendChild(link);
  link.click();
  link.remove();
});
$('#sound').addEventListener('click', () => { soundOn = !soundOn; $('#sound').classList.toggle('on', soundOn); });
$('#newtoken').addEventListener('submit', (ev) => {
  ev.preventDefault();
  const form = ev.target;
  const id = Number(form.id.value), value = Number(form.value.value);
  if (Number.isInteger(id) && Number.isFinite(value)) post('/api/token', {id, value});
  else status('a token id and a number, please');
});
for (const b of document.querySelectorAll('aside nav button')) {
  b.addEventListener('click', () => {
    for (const x of document.querySelectorAll('aside nav button, .tab')) x.classList.remove('on');
    b.classList.add('on');
    $('#' + b.dataset.tab).classList.add('on');
    for (const v of [fullView, crewView]) if (v) v.shown();
  });
}
start().catch((e) => { status(String(e)); setOnline(false); setTimeout(() => location.reload(), 2000); });
