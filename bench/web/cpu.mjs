// cpu.mjs -- the browser build's CPU while flying, against a floor page that only repaints one still
// canvas at the same rate: `node bench/web/cpu.mjs [WEB_DIR] [SECONDS]`.
//
// Two Chromium instances run side by side, one flying the program (full throttle, a gentle climb),
// one showing the floor page (floor.html). Each one's CPU is the user and system time of its whole
// process tree (browser, renderer, GPU and utility processes) from /proc over the same stretch of
// time. Prints both, the pages per second of each, and the ratio; exits 1 when the ratio exceeds
// AEROVANT_CPU_LIMIT (default 1.5; `none`: a report only, as scripts/test-web.sh runs it, since the CPU
// two browsers take on a machine busy with other work is that machine's and not the program's).
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

const checkout = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const require = createRequire(join(checkout, 'tests/web/package.json'));
const { chromium } = require('playwright-core');
const { serveFolder } = await import(join(checkout, 'scripts/serve-web.mjs'));

const buildDir = resolve(process.argv[2] || join(checkout, 'build-web'));
const webDir = join(buildDir, 'site');
const seconds = Number(process.argv[3] || 10);
const limit = process.env.AEROVANT_CPU_LIMIT === 'none' ? Infinity : Number(process.env.AEROVANT_CPU_LIMIT || 1.5);
const ticksPerSecond = 100;   // the kernel's clock ticks (USER_HZ)

// utime + stime of the process and all its descendants, in seconds.
function treeCpu(rootPid) {
    const parent = new Map(), cpu = new Map();
    for (const name of readdirSync('/proc')) {
        if (!/^\d+$/.test(name)) continue;
        try {
            const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
            const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
            parent.set(Number(name), Number(fields[1]));
            cpu.set(Number(name), (Number(fields[11]) + Number(fields[12])) / ticksPerSecond);
        } catch { /* the process ended meanwhile */ }
    }
    let total = 0;
    for (const [pid, seconds] of cpu) {
        for (let p = pid; p > 1; p = parent.get(p) ?? 0)
            if (p === rootPid) { total += seconds; break; }
    }
    return total;
}

const server = await serveFolder(webDir);
const base = `http://127.0.0.1:${server.address().port}/`;
// The floor page is no part of the site: a server of its own.
const floorServer = await serveFolder(join(buildDir, 'bench'));
const floorBase = `http://127.0.0.1:${floorServer.address().port}/`;
// A browser server: its process is the root of the tree that is measured.
const launch = async () => {
    const browserServer = await chromium.launchServer({
        executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
        args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
            '--disable-component-update', '--disable-sync'],
    });
    const browser = await chromium.connect(browserServer.wsEndpoint());
    return { browserServer, newPage: options => browser.newPage(options), pid: browserServer.process().pid,
        close: () => browserServer.close() };
};
const [flying, floor] = await Promise.all([launch(), launch()]);
const flyPage = await flying.newPage({ viewport: { width: 1024, height: 800 } });
const floorPage = await floor.newPage({ viewport: { width: 1024, height: 800 } });
await flyPage.goto(base + '?plane=default');
await floorPage.goto(floorBase + 'floor.html');
await flyPage.waitForFunction(() => window.aerovantStats.pages >= 2);
await flyPage.keyboard.press('Enter');
await flyPage.keyboard.press('s');
await flyPage.waitForTimeout(1500);
for (let i = 0; i < 4; ++i) await flyPage.keyboard.press('2');
await flyPage.waitForTimeout(500);

const pages = page => page.evaluate(() => window.aerovantStats.pages);
const before = { fly: treeCpu(flying.pid), floor: treeCpu(floor.pid),
    flyPages: await pages(flyPage), floorPages: await pages(floorPage), at: performance.now() };
await new Promise(done => setTimeout(done, seconds * 1000));
const after = { fly: treeCpu(flying.pid), floor: treeCpu(floor.pid),
    flyPages: await pages(flyPage), floorPages: await pages(floorPage), at: performance.now() };
const wall = (after.at - before.at) / 1000;
const fly = (after.fly - before.fly) / wall, still = (after.floor - before.floor) / wall;
await Promise.all([flying.close(), floor.close()]);
server.close();
floorServer.close();

const percent = x => (100 * x).toFixed(1) + ' %';
console.log(`over ${wall.toFixed(1)} s: flying ${percent(fly)} of a core at ${((after.flyPages - before.flyPages) / wall).toFixed(1)} pages/s, ` +
    `floor ${percent(still)} at ${((after.floorPages - before.floorPages) / wall).toFixed(1)} pages/s, ratio ${(fly / still).toFixed(2)}`);
process.exit(fly / still <= limit ? 0 : 1);
